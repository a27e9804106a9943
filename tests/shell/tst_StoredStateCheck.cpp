/*
 * Builds layout states by saving real Qt splitters, headers and windows, then checks what
 * StoredStateCheck says of them, both untouched and with bytes changed or cut off. Untouched
 * states have to give an empty problem and an empty notice, while damaged ones have to give a
 * problem with an expected phrase in it. The last test goes through cuts and single-byte changes
 * and hands whatever the check lets through to a real widget, so a crash there fails the run. The
 * damage is placed by fixed byte offsets into Qt's saved format, so the helpers and the test rows
 * depend on the same field order.
 */
#include "common/TestMain.h"

#include "shell/StoredStateCheck.h"

#include <QDataStream>
#include <QHeaderView>
#include <QMainWindow>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

#include <memory>

// Lets the enum be a test data column, which addColumn and QFETCH need for a type Qt does not know
// itself.
Q_DECLARE_METATYPE(StoredStateCheck::Kind)

namespace {

// Saves a real splitter of the given number of panes. A single pane stays visible; with more, the
// last one is hidden, so the state also covers a hidden pane, which still has its own entry among
// the sizes.
QByteArray splitterState(Qt::Orientation orientation, int panes)
{
    QSplitter splitter(orientation);
    for (int i = 0; i < panes; ++i)
        splitter.addWidget(new QTextEdit);
    splitter.resize(600, 400);
    splitter.show();
    // The sizes differ from pane to pane, 50, 60 and 70 for three, so the panes are not all asked
    // to be alike. There must be one entry for each pane.
    QList<int> sizes;
    for (int i = 0; i < panes; ++i)
        sizes.append(50 + 10 * i);
    splitter.setSizes(sizes);
    if (panes > 1)
        splitter.widget(panes - 1)->hide();
    return splitter.saveState();
}

// Filled by position in the test rows, so the order of the fields matters: {3, false, true, true}
// means three columns, not moved, hidden and sorted.
struct HeaderSetUp {
    int columns = 5;
    bool moved = false;
    bool hidden = false;
    bool sorted = false;
};

QByteArray headerState(const HeaderSetUp &setUp)
{
    // The model is declared before the view so that it outlives it, and it is set before any
    // section is touched because a header without a model has no sections to resize, move or hide.
    QStandardItemModel model(3, setUp.columns);
    QTableView view;
    view.setModel(&model);
    QHeaderView *header = view.horizontalHeader();
    // Widths are 40, 41, 42 and so on, so a column can be told from its neighbours by its width.
    for (int i = 0; i < setUp.columns; ++i)
        header->resizeSection(i, 40 + i);
    // Moving needs a second column: with one column the request is ignored. With three, column 0
    // goes to the last place and the stored places become 2, 0, 1.
    if (setUp.moved && setUp.columns > 1)
        header->moveSection(0, setUp.columns - 1);
    // Sections are hidden by their column number, not by their place, so this is column 0 even
    // after it has been moved to the end.
    if (setUp.hidden)
        header->hideSection(0);
    // Sorts by the last column, so the stored sort column is a valid index for the column count,
    // such as 2 for three columns.
    if (setUp.sorted) {
        header->setSortIndicatorShown(true);
        header->setSortIndicator(setUp.columns - 1, Qt::DescendingOrder);
    }
    return header->saveState();
}

QByteArray geometryState(bool maximized)
{
    // Size and position are given before the window is shown, so a maximized window also has an
    // ordinary rectangle to go back to.
    QMainWindow window;
    window.resize(500, 300);
    window.move(40, 30);
    if (maximized)
        window.showMaximized();
    else
        window.show();
    return window.saveGeometry();
}

// A shown window whose own rectangle, without its frame, is `place`.
QByteArray placedWindowState(const QRect &place)
{
    // setGeometry places the inside of the window, whereas move in geometryState places it with
    // its frame. The saved outer rectangle can therefore reach beyond `place`.
    QMainWindow window;
    window.setGeometry(place);
    window.show();
    return window.saveGeometry();
}

QByteArray be32(quint32 value)
{
    // QDataStream writes big-endian unless told otherwise, the same order Qt's states use: 5
    // becomes 00 00 00 05.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << value;
    return bytes;
}

// The state with four bytes at `at` replaced by `value`.
QByteArray with32(QByteArray state, int at, quint32 value)
{
    // Four bytes replace four, so the length and all later offsets stay as they were. `at` must
    // leave four bytes before the end. The state is taken by value, so the caller's copy is
    // unchanged.
    state.replace(at, 4, be32(value));
    return state;
}

// Byte offsets in a header state: marker, version, orientation, order, sort section, shown.
constexpr int kHeaderVisualCount = 21;

// Where the column items of a header state with a model begin: they are followed by an int, a
// bool and an int.
int headerItemsAt(const QByteArray &state, int columns)
{
    // Counts back from the end, since the part before the items varies in length. Each item takes
    // 12 bytes and the last 4 are for the item count, so three columns give size - 49. The result
    // is the offset of the count; the first item starts 4 bytes later.
    return state.size() - 9 - 12 * columns - 4;
}

} // namespace

// Each test slot is paired with a slot of the same name ending in _data, which Qt Test calls first
// to fill the rows. restoreInto is outside the slots, so it is not run as a test.
class tst_StoredStateCheck : public QObject
{
    Q_OBJECT

private:
    // Restores a state the check let through into a widget of its kind, as the program does.
    static void restoreInto(StoredStateCheck::Kind kind, const QByteArray &state)
    {
        // The results of the restore calls are not looked at: Qt may accept or decline the state,
        // as long as the program survives. The widgets have two panes and five columns, while
        // everyDamageIsRefusedOrRead saves three and four, so states that do not match the widget
        // are tried too.
        switch (kind) {
        case StoredStateCheck::Splitter: {
            QSplitter splitter;
            splitter.addWidget(new QTextEdit);
            splitter.addWidget(new QTextEdit);
            splitter.restoreState(state);
            break;
        }
        case StoredStateCheck::Header: {
            QStandardItemModel model(2, 5);
            QTableView view;
            view.setModel(&model);
            view.horizontalHeader()->restoreState(state);
            break;
        }
        case StoredStateCheck::Geometry: {
            QMainWindow window;
            window.restoreGeometry(state);
            break;
        }
        }
    }

private slots:
    void statesQtWroteAreTaken_data()
    {
        QTest::addColumn<StoredStateCheck::Kind>("kind");
        QTest::addColumn<QByteArray>("state");
        QTest::newRow("splitter, one pane") << StoredStateCheck::Splitter << splitterState(Qt::Vertical, 1);
        QTest::newRow("splitter, two panes") << StoredStateCheck::Splitter << splitterState(Qt::Horizontal, 2);
        QTest::newRow("splitter, three panes") << StoredStateCheck::Splitter << splitterState(Qt::Vertical, 3);
        // A splitter without panes stores a size count of zero, which is a valid layout.
        QTest::newRow("splitter, empty") << StoredStateCheck::Splitter << QSplitter().saveState();
        // Sizes are made sane where they are used: a file's huge or negative heights stay a layout.
        QTest::newRow("splitter, sizes beyond a widget")
            << StoredStateCheck::Splitter
            << with32(with32(splitterState(Qt::Vertical, 2), 12, 0x7fffffff), 16, quint32(-5));
        QTest::newRow("header, one column") << StoredStateCheck::Header << headerState({1, false, false, false});
        QTest::newRow("header, two columns moved") << StoredStateCheck::Header << headerState({2, true, false, false});
        QTest::newRow("header, three columns hidden and sorted")
            << StoredStateCheck::Header << headerState({3, false, true, true});
        QTest::newRow("header, moved, hidden, sorted") << StoredStateCheck::Header << headerState({7, true, true, true});
        // Without a model the header has no sections, so this covers a state with no columns in
        // it.
        QTest::newRow("header, no model") << StoredStateCheck::Header << QHeaderView(Qt::Horizontal).saveState();
        QTest::newRow("window") << StoredStateCheck::Geometry << geometryState(false);
        QTest::newRow("window, maximized") << StoredStateCheck::Geometry << geometryState(true);
        // A shown window's frame is larger than the window by its margins.
        QTest::newRow("window as tall as a widget can be")
            << StoredStateCheck::Geometry << placedWindowState(QRect(40, 30, 500, QWIDGETSIZE_MAX));
        QTest::newRow("window as far left as a widget can be")
            << StoredStateCheck::Geometry << placedWindowState(QRect(-StoredStateCheck::maximumSize, 30, 500, 300));
    }

    void statesQtWroteAreTaken()
    {
        QFETCH(StoredStateCheck::Kind, kind);
        QFETCH(QByteArray, state);
        // An empty string means that the check found nothing wrong, and the notice for the user
        // must then be empty too.
        QCOMPARE(StoredStateCheck::problem(kind, state), QString());
        QCOMPARE(StoredStateCheck::notice(kind, QStringLiteral("x"), state), QString());
    }

    void damagedStatesAreRefused_data()
    {
        QTest::addColumn<StoredStateCheck::Kind>("kind");
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QString>("said");

        // With two panes the state is 31 bytes: marker at 0, version at 4, size count at 8, sizes
        // at 12 and 16, a flag at 20, handle width at 21, a flag at 25, orientation at 26 and a
        // last flag at 30. The offsets in the rows below hold for two panes only.
        const QByteArray splitter = splitterState(Qt::Vertical, 2);
        // The value found in a config.ini that ended every start: 2^31 - 1 sizes in twelve bytes.
        QTest::newRow("splitter claiming 2^31-1 sizes")
            << StoredStateCheck::Splitter << QByteArray::fromHex("000000ff000000007fffffff") << "2147483647 pane sizes";
        // After the count 31 - 12 = 19 bytes are left. Five sizes need 20, so 5 is the smallest
        // count that cannot fit.
        QTest::newRow("splitter claiming one size more")
            << StoredStateCheck::Splitter << with32(splitter, 8, 5) << "5 pane sizes in 19 bytes";
        // The 20000 bytes would not fit either, but the expected words are those for the limit on
        // the count itself.
        QTest::newRow("splitter claiming 5000 sizes")
            << StoredStateCheck::Splitter << with32(splitter, 8, 5000) << "more than any layout has";
        // 27 bytes remain, so the orientation, which starts at 26, has only one of its four bytes.
        QTest::newRow("splitter cut short") << StoredStateCheck::Splitter << splitter.left(splitter.size() - 4)
                                            << "ends before";
        QTest::newRow("splitter of another marker") << StoredStateCheck::Splitter << with32(splitter, 0, 0xfe)
                                                    << "no splitter layout";
        QTest::newRow("splitter of a later version") << StoredStateCheck::Splitter << with32(splitter, 4, 2)
                                                     << "no splitter layout";
        // The offset adds marker and version, count, two sizes, flag, handle width and flag,
        // giving 26. Qt's orientations are 1 and 2, so 7 is neither.
        QTest::newRow("splitter neither across nor down")
            << StoredStateCheck::Splitter << with32(splitter, 8 + 4 + 8 + 1 + 4 + 1, 7) << "neither across";
        QTest::newRow("splitter handle width huge")
            << StoredStateCheck::Splitter << with32(splitter, 8 + 4 + 8 + 1, 100000) << "handle width";
        QTest::newRow("splitter empty bytes") << StoredStateCheck::Splitter << QByteArray() << "ends before";

        // Moved, hidden and sorted together, so that the order, the hidden columns and the sort
        // column are all filled in and can be damaged.
        const QByteArray header = headerState({3, true, true, true});
        const int columns = 3;
        const int items = headerItemsAt(header, columns);
        // The pane file that ended the start: its columns claim 2^31 - 1 sections.
        QTest::newRow("header claiming 2^31-1 columns")
            << StoredStateCheck::Header << with32(header, items, 0x7fffffff) << "2147483647 columns";
        // Four items need 48 bytes, but only the 36 of the three items and the 9 closing bytes
        // follow the count.
        QTest::newRow("header claiming one column more")
            << StoredStateCheck::Header << with32(header, items, quint32(columns + 1)) << "columns in";
        // An item begins with its width, followed by the number of columns it stands for, hence 4
        // bytes past the count and 4 past the width.
        QTest::newRow("header column standing for 2^31-1 columns")
            << StoredStateCheck::Header << with32(header, items + 4 + 4, 0x7fffffff) << "stands for";
        QTest::newRow("header column of negative width")
            << StoredStateCheck::Header << with32(header, items + 4, quint32(-5)) << "width";
        // A negative default given to the columns a model adds later made a header of negative
        // length (found by the fuzz target); the fields before the items: default, least width,
        // alignment, resize mode.
        QTest::newRow("header default column width negative")
            << StoredStateCheck::Header << with32(header, items - 16, quint32(-1)) << "default column width of -1";
        QTest::newRow("header least width below the style's")
            << StoredStateCheck::Header << with32(header, items - 12, quint32(-3)) << "least width of -3";
        QTest::newRow("header default column width beyond Qt's")
            << StoredStateCheck::Header << with32(header, items - 16, 1 << 20) << "larger than a window";
        // 45 is a plausible width by itself, but no column was given it, so the widths no longer
        // add up to the stored length.
        QTest::newRow("header widths not its length")
            << StoredStateCheck::Header << with32(header, items + 4, 45) << "together";
        QTest::newRow("header claiming 2^31-1 column places")
            << StoredStateCheck::Header << with32(header, kHeaderVisualCount, 0x7fffffff) << "column places";
        // The places 2, 0, 1 become 1, 0, 1: two columns claim place 1 and none has place 2.
        QTest::newRow("header order repeating a column")
            << StoredStateCheck::Header << with32(header, kHeaderVisualCount + 4, 1) << "no order";
        QTest::newRow("header order beyond its columns")
            << StoredStateCheck::Header << with32(header, kHeaderVisualCount + 4, 9) << "no order";
        // Makes a well-formed list that is too short: the count becomes 1, the first place stays,
        // and the 8 bytes of the other two are taken out so that the fields after them still line
        // up.
        QByteArray shortOrder = with32(header, kHeaderVisualCount, 1);
        shortOrder.remove(kHeaderVisualCount + 8, 8);
        QTest::newRow("header order for other columns")
            << StoredStateCheck::Header << shortOrder << "1 column places for 3 columns";
        // Past the count of places come the places, a second count and a second list of the same
        // length. For three columns the hidden count is at 21 + 8 + 24 = 53.
        QTest::newRow("header claiming 2^31-1 hidden columns")
            << StoredStateCheck::Header << with32(header, kHeaderVisualCount + 8 + 8 * columns, 0x7fffffff)
            << "hidden columns";
        QTest::newRow("header sorted by a column of no layout")
            << StoredStateCheck::Header << with32(header, 16, 0x7fffffff) << "sorts by column";
        // Ends the state after the item count and the first item's width.
        QTest::newRow("header cut short") << StoredStateCheck::Header << header.left(items + 8) << "in";
        QTest::newRow("header of a later version") << StoredStateCheck::Header << with32(header, 4, 1)
                                                   << "no column layout";
        QTest::newRow("header empty bytes") << StoredStateCheck::Header << QByteArray() << "ends before";

        // A window state has 8 bytes of magic and versions, then two rectangles of 16 bytes each,
        // stored as left, top, right, bottom, then the screen number. So 8 + 8 is the right edge
        // of the first rectangle and 8 + 32 the screen.
        const QByteArray geometry = geometryState(false);
        QTest::newRow("window of another magic") << StoredStateCheck::Geometry << with32(geometry, 0, 1)
                                                 << "no window place";
        QTest::newRow("window cut short") << StoredStateCheck::Geometry << geometry.left(geometry.size() - 1)
                                          << "ends before";
        QTest::newRow("window wider than a widget") << StoredStateCheck::Geometry << with32(geometry, 8 + 8, 0x7ffffff0)
                                                    << "beyond any screen";
        QTest::newRow("window on screen 2^31-1") << StoredStateCheck::Geometry << with32(geometry, 8 + 32, 0x7fffffff)
                                                 << "screen";
    }

    void damagedStatesAreRefused()
    {
        QFETCH(StoredStateCheck::Kind, kind);
        QFETCH(QByteArray, state);
        QFETCH(QString, said);
        // No column count is passed here, so the header rows have to be refused for what their own
        // bytes say.
        const QString problem = StoredStateCheck::problem(kind, state);
        QVERIFY2(problem.contains(said), qPrintable(problem));
        // The notice must carry the problem, the name of the place the state came from and the
        // word that the default layout is used. The check above has already ruled out an empty
        // problem, which any notice would contain.
        const QString notice = StoredStateCheck::notice(kind, QStringLiteral("\"splitters\\markets\" of config.ini"), state);
        QVERIFY2(notice.contains(problem) && notice.contains(QLatin1String("config.ini"))
                     && notice.contains(QLatin1String("default layout")),
                 qPrintable(notice));
    }

    // Qt reads a header state of another column count, then keeps and saves column places for
    // the old count only, which it cannot read again: with the view's count known, it is refused.
    void headerForAnotherColumnCountIsRefused_data()
    {
        QTest::addColumn<int>("saved");
        QTest::addColumn<int>("view");
        QTest::addColumn<bool>("taken");
        QTest::newRow("1 for 1") << 1 << 1 << true;
        QTest::newRow("2 for 2") << 2 << 2 << true;
        QTest::newRow("3 for 3") << 3 << 3 << true;
        QTest::newRow("3 for 2") << 3 << 2 << false;
        QTest::newRow("2 for 3") << 2 << 3 << false;
        // -1 stands for a count the caller does not know; the state is then judged without
        // comparing counts.
        QTest::newRow("3, count unknown") << 3 << -1 << true;
    }

    void headerForAnotherColumnCountIsRefused()
    {
        QFETCH(int, saved);
        QFETCH(int, view);
        QFETCH(bool, taken);
        // The columns are moved so that the state holds column places, except for a single column,
        // which headerState cannot move.
        const QByteArray state = headerState({saved, true, false, false});
        const QString problem = StoredStateCheck::problem(StoredStateCheck::Header, state, view);
        QCOMPARE(problem.isEmpty(), taken);
        if (!taken)
            QVERIFY2(problem.contains(QStringLiteral("it has %1 columns, the list %2").arg(saved).arg(view)),
                     qPrintable(problem));
    }

    // Every state one damaged byte or a cut makes of a state Qt wrote is refused, or Qt reads
    // it and lives.
    void everyDamageIsRefusedOrRead_data()
    {
        QTest::addColumn<StoredStateCheck::Kind>("kind");
        QTest::addColumn<QByteArray>("state");
        QTest::newRow("splitter") << StoredStateCheck::Splitter << splitterState(Qt::Vertical, 3);
        QTest::newRow("header") << StoredStateCheck::Header << headerState({4, true, true, true});
        QTest::newRow("window") << StoredStateCheck::Geometry << geometryState(false);
    }

    void everyDamageIsRefusedOrRead()
    {
        QFETCH(StoredStateCheck::Kind, kind);
        QFETCH(QByteArray, state);
        int refused = 0;
        // Starts with the empty state and ends with the whole one, because `at` may equal the
        // size.
        for (int at = 0; at <= state.size(); ++at) {
            const QByteArray cut = state.left(at);
            if (!StoredStateCheck::problem(kind, cut).isEmpty())
                ++refused;
            else
                restoreInto(kind, cut);
        }
        // Guards against a check that lets everything through, with which the loop would only
        // prove that Qt survives.
        QVERIFY(refused > 0);
        for (int at = 0; at < state.size(); ++at) {
            // The values are the extremes of a byte and its sign boundary. In the top byte of a
            // count of 3, 0x7f gives 2130706435 and 0xff gives -16777213 when read as signed. A
            // value equal to the byte already there leaves the state undamaged, which does no harm
            // since nothing here demands a refusal.
            for (const char value : {'\x00', '\x01', '\x7f', '\xff'}) {
                QByteArray damaged = state;
                damaged[at] = value;
                if (StoredStateCheck::problem(kind, damaged).isEmpty())
                    restoreInto(kind, damaged);
            }
        }
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output has to be included here, after the
// class is defined.
VANTOREL_TEST_CLASS(tst_StoredStateCheck)
#include "tst_StoredStateCheck.moc"
