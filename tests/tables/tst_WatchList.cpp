/*
 * Checks watch lists from the file up to the pane. The earlier tests work mostly on WatchListFiles
 * in a temporary folder: which names are taken, how much of a file is read, what a failed write
 * leaves behind and which links are refused. The later ones build a WatchListWidget on a Fixture
 * with a fake session and a list folder. The pane opens its first list while it is constructed, so
 * a test writes its files before it makes the widget. Edits from outside reach the pane through
 * the event loop and are awaited with QTRY_COMPARE.
 */
#include "common/FileBytes.h"
#include "common/FileSizeLimit.h"
#include "common/TestMain.h"
#include "common/TextRecorder.h"

#include "FakeTableSession.h"
#include "shell/LinkSymbol.h"
#include "tables/DecimalPrecisionItemDelegate.h"
#include "tables/OfferTableProxyModel.h"
#include "tables/TableView.h"
#include "tables/WatchListFiles.h"
#include "tables/WatchListWidget.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Gives a marker for a file that cannot be opened, so that a missing file is not mistaken for an
// empty list, which is a valid file of no bytes.
QByteArray fileContent(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// A failed QVERIFY in here marks the test as failed but returns from this helper alone; the
// calling test goes on. The bytes are flushed when the QFile is closed at the end of the function,
// so the content is complete once the call returns.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Reads the instrument column through the proxy, so it gives what passes the filter and not what
// the list names. Sorting makes the result independent of the order of rows in the table.
QStringList shownInstruments(const WatchListWidget &widget)
{
    QStringList shown;
    for (int row = 0; row < widget.proxy()->rowCount(); ++row)
        shown << widget.proxy()->index(row, 1).data().toString();
    shown.sort();
    return shown;
}

// A device that does not tell how much it holds and gives it in small pieces, as a pipe does.
class Pipe : public QIODevice
{
public:
    explicit Pipe(const QByteArray &bytes) : m_bytes(bytes) { open(QIODevice::ReadOnly); }
    // For a sequential device size() tells no more than what is available at the moment, so a
    // reader has to go on until nothing more comes.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Hands out at most 1000 bytes a call: 2500 bytes come as 1000, 1000 and 500. After that
        // the middle term is 0, and so is the result.
        const qint64 size = qMin(qMin<qint64>(maxSize, m_bytes.size() - m_at), qint64(1000));
        memcpy(data, m_bytes.constData() + m_at, size_t(size));
        m_at += size;
        return size;
    }
    // writeData is pure virtual in QIODevice and has to be defined; -1 reports an error.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    // Number of bytes already handed out, from 0 up to the size of m_bytes.
    qint64 m_at = 0;
};

// The list folder lies one level below the temporary one, so a test can put files outside the list
// folder and still have them removed with the fixture. The session is declared last and is
// destroyed first.
struct Fixture {
    QTemporaryDir dir;
    QString folder;
    FakeTableSession session;
    Fixture()
    {
        folder = dir.path() + QStringLiteral("/watchlists");
        QDir().mkpath(folder);
        // The ids matter to later tests, which update "1" as EUR/USD and "4" as USD/JPY. The first
        // entry names std::pair and the others take their type from it.
        for (auto [id, name] : {std::pair{"1", "EUR/USD"}, {"2", "GBP/USD"}, {"3", "EUR/JPY"}, {"4", "USD/JPY"},
                                {"5", "US30"}})
            session.offers->slotInsert(fixtures::offer(id, name, 1.1, 1.2));
        // Said after the offers are in, so a widget made on this session finds its tables filled.
        session.setTablesLoaded();
    }
    // Joins without any check, unlike WatchListFiles::pathOf, so that tests can address files and
    // links which the class itself refuses.
    QString path(const QString &name) const { return folder + QLatin1Char('/') + name; }
};

} // namespace

class tst_WatchList : public QObject
{
    Q_OBJECT

private slots:
    void typedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "Majors" << true;
        QTest::newRow("blanks inside") << "My majors 2" << true;
        QTest::newRow("unicode") << QString::fromUtf8("Índices €") << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks") << "   " << false;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("relative path") << "../escape" << false;
        QTest::newRow("absolute path") << "/etc/passwd" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        // A typed name may not hold a dot, although names that duplicateName makes do, as in
        // "Majors from 2026-03-04 050607.089". The check for typed names is stricter than pathOf,
        // which accepts such a name.
        QTest::newRow("dot") << "list.txt" << false;
        QTest::newRow("colon") << "C:x" << false;
        QTest::newRow("wildcards") << "a*?" << false;
        QTest::newRow("brackets") << "[x]" << false;
        QTest::newRow("pipe") << "a|b" << false;
        QTest::newRow("newline") << "a\nb" << false;
    }

    void typedNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(WatchListFiles::isValidTypedName(name), valid);
    }

    // A list is read within its bounds: its first symbols up to the count, none longer than a
    // symbol can be, no more of the file than its bytes allow; what was left out is said.
    void readsWithinBounds_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("last");
        // Words that the notice has to contain; an empty list means that there must be no notice
        // at all.
        QTest::addColumn<QStringList>("said");
        // Builds S0 to S(n-1) with the separator after each one, the last included: symbols(3,
        // ",") is "S0,S1,S2,". The separator at the end must not count as one more, empty symbol.
        const auto symbols = [](int n, const char *separator) {
            QByteArray bytes;
            for (int i = 0; i < n; ++i)
                bytes += "S" + QByteArray::number(i) + separator;
            return bytes;
        };
        const int max = WatchListFiles::maxSymbols;
        const QByteArray longest(WatchListFiles::maxSymbolLength, 'L');
        QTest::newRow("one") << QByteArray("EUR/USD") << 1 << "EUR/USD" << QStringList();
        // A carriage return and a line feed together end one symbol and leave no empty one between
        // them.
        QTest::newRow("two") << QByteArray("EUR/USD\r\nGBP/USD\n") << 2 << "GBP/USD" << QStringList();
        // The comma and the tab stand side by side and still give three symbols, since nothing
        // lies between them.
        QTest::newRow("three, separators mixed") << QByteArray("A|B,\tC") << 3 << "C" << QStringList();
        // Exactly at the bound nothing is left out, so nothing is said; the next row, with a
        // single symbol more, brings the notice.
        QTest::newRow("as many as a list holds") << symbols(max, "\n") << max << QStringLiteral("S%1").arg(max - 1)
                                                 << QStringList();
        QTest::newRow("one more") << symbols(max + 1, "\n") << max << QStringLiteral("S%1").arg(max - 1)
                                  << QStringList{"first 5000"};
        QTest::newRow("200,000 symbols") << symbols(200000, "\n") << max << QStringLiteral("S%1").arg(max - 1)
                                         << QStringList{"first 5000"};
        QTest::newRow("200,000 symbols on one line") << symbols(200000, ",") << max << QStringLiteral("S%1").arg(max - 1)
                                                     << QStringList{"first 5000"};
        QTest::newRow("longest symbol") << longest + "\nX" << 2 << "X" << QStringList();
        // The entry in the middle has 65 characters and is left out whole, not shortened to 64. X
        // and Y around it stay, which makes 2.
        QTest::newRow("one character longer") << "X\n" + longest + "L\nY" << 2 << "Y"
                                              << QStringList{"1 entries", "64 characters"};
        // An entry of 1 MB is passed over like any other that is too long; the symbol behind it is
        // still read.
        QTest::newRow("a line of 1 MB") << "EUR/USD\n" + QByteArray(1024 * 1024, 'x') + "\nGBP/USD" << 2 << "GBP/USD"
                                       << QStringList{"1 entries"};
        // The entry left out takes none of the 5000 places, so the last symbol is S4999 here too,
        // and both reasons are said.
        QTest::newRow("a line of 1 MB and 200,000 symbols")
            << QByteArray(1024 * 1024, 'x') + "\n" + symbols(200000, "\n") << max << QStringLiteral("S%1").arg(max - 1)
            << QStringList{"first 5000", "1 entries"};
        // Past the bytes read the list is cut: the symbol the cut went through is not kept.
        QByteArray large = QByteArray(WatchListFiles::maxBytes - 3, '\n') + "ABCDEF";
        // Three bytes are left after the line breaks, so the read ends behind "ABC". That is only
        // the beginning of "ABCDEF", hence no symbol at all.
        QTest::newRow("larger than is read") << large << 0 << QString() << QStringList{"first 0"};
        // Now four bytes are left, "ABC" and its line break. The separator was read, so ABC is
        // known to be complete and stays; DEF lies past the bound.
        large = QByteArray(WatchListFiles::maxBytes - 4, '\n') + "ABC\nDEF";
        QTest::newRow("cut after a symbol") << large << 1 << "ABC" << QStringList{"first 1"};
    }
    void readsWithinBounds()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, count);
        QFETCH(QString, last);
        QFETCH(QStringList, said);
        QTemporaryDir dir;
        writeFile(dir.path() + QStringLiteral("/Big"), content);
        WatchListFiles files(dir.path());
        QStringList symbols;
        QString notice;
        QVERIFY(files.read(QStringLiteral("Big"), &symbols, &notice));
        QCOMPARE(symbols.size(), count);
        QCOMPARE(symbols.isEmpty() ? QString() : symbols.last(), last);
        for (const QString &symbol : qAsConst(symbols))
            QVERIFY(symbol.size() <= WatchListFiles::maxSymbolLength);
        // Checked both ways: a notice where nothing was left out is as wrong as silence where
        // something was.
        QCOMPARE(notice.isEmpty(), said.isEmpty());
        for (const QString &word : qAsConst(said))
            QVERIFY2(notice.contains(word), qPrintable(notice));
        if (!said.isEmpty())
            QVERIFY(notice.contains(QStringLiteral("\"Big\"")));

        // The pane shows the same list and says the same.
        Fixture f;
        // "Big" is the only file in the folder, so the pane opens it without being told to.
        writeFile(f.path(QStringLiteral("Big")), content);
        WatchListWidget widget(&f.session, nullptr, f.folder);
        QCOMPARE(widget.currentListName(), QStringLiteral("Big"));
        QCOMPARE(widget.symbols(), symbols);
        QCOMPARE(widget.notice(), notice);
    }

    // Dropped symbols join the list up to its bound, and the pane says when it is full.
    void droppedSymbolsStopAtTheBound_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("dropped");
        QTest::addColumn<bool>("full");
        const int max = WatchListFiles::maxSymbols;
        QTest::newRow("one into an empty list") << 0 << 1 << false;
        // 4998 and 2 make exactly 5000. Reaching the bound is no error; only a symbol turned away
        // is.
        QTest::newRow("up to the bound") << max - 2 << 2 << false;
        // Of the three, two still find a place and the third is turned away, which leaves the list
        // at 5000.
        QTest::newRow("one past the bound") << max - 2 << 3 << true;
        QTest::newRow("into a full list") << max << 1 << true;
        QTest::newRow("200,000 into an empty list") << 0 << 200000 << true;
    }
    void droppedSymbolsStopAtTheBound()
    {
        QFETCH(int, before);
        QFETCH(int, dropped);
        QFETCH(bool, full);
        Fixture f;
        QByteArray content;
        for (int i = 0; i < before; ++i)
            content += "B" + QByteArray::number(i) + "\n";
        // With nothing before, the file holds a lone line break, which reads as no symbol.
        writeFile(f.path(QStringLiteral("List")), content.isEmpty() ? QByteArray("\n") : content);
        WatchListWidget widget(&f.session, nullptr, f.folder);
        QCOMPARE(widget.symbols().size(), before);
        // Connected after the widget is made, so that it counts just the errors of the drop.
        QSignalSpy errors(&widget, &WatchListWidget::listError);
        QString text;
        for (int i = 0; i < dropped; ++i)
            text += QStringLiteral("D%1\n").arg(i);
        // The tail of 100,000 characters is longer than a symbol can be. It must not be added, and
        // by itself it must not raise an error either, as the rows that are not full show.
        widget.addDroppedText(text + QString(100000, QLatin1Char('y')));
        QCOMPARE(widget.symbols().size(), std::min(before + dropped, int(WatchListFiles::maxSymbols)));
        // One error for the whole drop, even where 195,000 of 200,000 symbols were turned away.
        QCOMPARE(errors.count(), full ? 1 : 0);
        QCOMPARE(widget.notice().contains(QStringLiteral("no more were added")), full);
    }

    // The disk fills while a list is written: the file is as it was, with no file beside it.
    void aListCutShortLeavesTheOldFile()
    {
        QTemporaryDir dir;
        WatchListFiles files(dir.path());
        const QStringList old{QStringLiteral("EUR/USD"), QStringLiteral("USD/JPY")};
        QVERIFY(files.write(QStringLiteral("Majors"), old));
        const QByteArray before = bytesOf(files.pathOf(QStringLiteral("Majors")));
        QStringList longer;
        for (int i = 0; i < 200; ++i)
            longer.append(QStringLiteral("SYM%1/USD").arg(i));
        // Starts as true, so that the check below passes only if write() itself reports the
        // failure.
        bool written = true;
        {
            // The old list takes 15 bytes, the longer one 2089, so the write runs into the limit
            // of 64 part of the way. The block ends the life of the limit before the files are
            // looked at.
            vantorel::test::FileSizeLimit limit(64);
            QVERIFY(limit.isActive());
            written = files.write(QStringLiteral("Majors"), longer);
        }
        QVERIFY(!written);
        QCOMPARE(bytesOf(files.pathOf(QStringLiteral("Majors"))), before);
        // Hidden files are listed too, as a temporary file left behind could have a name that
        // begins with a dot.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Majors")});
    }

    void pathsStayInTheFolder()
    {
        QTemporaryDir dir;
        WatchListFiles files(dir.path());
        QCOMPARE(files.pathOf(QStringLiteral("Majors")), QDir::cleanPath(dir.path() + "/Majors"));
        // A dot inside a name is accepted here; "." and ".." as whole names are not.
        QCOMPARE(files.pathOf(QStringLiteral("Majors from 2026-01-02 030405.678")),
                 QDir::cleanPath(dir.path() + "/Majors from 2026-01-02 030405.678"));
        // A refused name gives an empty path, which is how callers tell that they must not touch
        // the disk.
        for (const char *bad : {"..", ".", "../x", "/etc/passwd", "a/b", "a\\b", ""})
            QVERIFY2(files.pathOf(QString::fromUtf8(bad)).isEmpty(), bad);
        // The result alone would not prove enough, so the place the name points to, beside the
        // temporary folder, is looked at as well.
        QVERIFY(!files.write(QStringLiteral("../outside"), {QStringLiteral("EUR/USD")}));
        QVERIFY(!QFile::exists(dir.path() + "/../outside"));
    }

    // A list file may be a link, but only to a file in the folder: one that leads out (or
    // nowhere) is neither read, listed, written through nor removed.
    void linksOutOfTheFolderAreRefused()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/watchlists");
        QVERIFY(QDir().mkpath(folder));
        writeFile(dir.path() + QStringLiteral("/secret"), "EUR/USD");
        writeFile(folder + QStringLiteral("/Inside"), "GBP/USD");
        // QFile::link takes the target first and the name of the link second.
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/secret"), folder + QStringLiteral("/Out")));
        // Writing through a link to a missing file would create that file outside the folder,
        // which is checked further down.
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/missing"), folder + QStringLiteral("/Dangling")));
        QVERIFY(QFile::link(folder + QStringLiteral("/Inside"), folder + QStringLiteral("/Alias")));
        WatchListFiles files(folder);
        QStringList symbols;
        QVERIFY(files.pathOf(QStringLiteral("Out")).isEmpty());
        QVERIFY(!files.read(QStringLiteral("Out"), &symbols));
        QVERIFY(!files.write(QStringLiteral("Out"), {QStringLiteral("X")}));
        QVERIFY(!files.write(QStringLiteral("Dangling"), {QStringLiteral("X")}));
        QVERIFY(!files.remove(QStringLiteral("Out")).isValid());
        QCOMPARE(fileContent(dir.path() + QStringLiteral("/secret")), QByteArray("EUR/USD"));
        QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/missing")));
        // A link to a file of the same folder works like the file: Alias gives the symbols of
        // Inside.
        QVERIFY(files.read(QStringLiteral("Alias"), &symbols));
        QCOMPARE(symbols, QStringList{QStringLiteral("GBP/USD")});
        // Out and Dangling are missing from the names, so the pane cannot offer a list that read()
        // would then refuse.
        QCOMPARE(files.listNames(), (QStringList{QStringLiteral("Alias"), QStringLiteral("Inside")}));
    }

    // Each list read is guarded by its own path, the guard held until the read ends; lists the
    // start set aside after they ended a run are not offered, for one, two and three of them.
    void readsAreGuardedAndListsSetAsideAreNotOffered_data()
    {
        QTest::addColumn<QStringList>("aside");
        QTest::newRow("none") << QStringList{};
        QTest::newRow("one") << QStringList{QStringLiteral("A.unreadable-20261217-101010")};
        // The name set aside is the list's own with ".unreadable-", a date and a time; a further
        // one of the same second gets "-2" at its end.
        QTest::newRow("two") << QStringList{QStringLiteral("A.unreadable-20261217-101010"),
                                            QStringLiteral("A.unreadable-20261217-101010-2")};
        QTest::newRow("three") << QStringList{QStringLiteral("A.unreadable-20261217-101010"),
                                              QStringLiteral("A.unreadable-20261217-101010-2"),
                                              QStringLiteral("B.unreadable-20261217-101011")};
    }

    void readsAreGuardedAndListsSetAsideAreNotOffered()
    {
        QFETCH(QStringList, aside);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("A")), "EUR/USD");
        // Looks like a list set aside but has no date and time after the word, so it is a user's
        // name and stays on offer.
        writeFile(dir.filePath(QStringLiteral("B.unreadable-soon")), "GBP/USD");
        for (const QString &name : aside)
            writeFile(dir.filePath(name), "USD/JPY");
        WatchListFiles files(dir.path());
        QStringList guarded;
        // Its use count tells whether a guard is still held: 1 means that this variable is the
        // last owner. The lambda below captures it by reference and so holds no share of its own.
        auto held = std::make_shared<int>(0);
        files.setReadGuard([&](const QString &path) -> std::shared_ptr<void> {
            guarded << path;
            return held;
        });
        QCOMPARE(files.listNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B.unreadable-soon")}));
        QStringList symbols;
        QVERIFY(files.read(QStringLiteral("A"), &symbols));
        // One entry, although listNames() ran before with the guard set: naming the lists takes no
        // guard, reading one does.
        QCOMPARE(guarded, QStringList{files.pathOf(QStringLiteral("A"))});
        // Dropped once the read ended.
        QCOMPARE(held.use_count(), 1L);
        // A name that leads out is refused before the guard is asked, so the count of guarded
        // paths stays at 1.
        QVERIFY(!files.read(QStringLiteral("../A"), &symbols));
        QCOMPARE(guarded.size(), 1);
    }

    void uniqueAndDuplicateNames()
    {
        QTemporaryDir dir;
        WatchListFiles files(dir.path());
        // A free name comes back unchanged; the first number given to a taken one is 2.
        QCOMPARE(files.uniqueName(QStringLiteral("Majors")), QStringLiteral("Majors"));
        QVERIFY(files.write(QStringLiteral("Majors"), {}));
        QCOMPARE(files.uniqueName(QStringLiteral("Majors")), QStringLiteral("Majors (2)"));
        QVERIFY(files.write(QStringLiteral("Majors (2)"), {}));
        QCOMPARE(files.uniqueName(QStringLiteral("Majors")), QStringLiteral("Majors (3)"));
        // 89 is the milliseconds, written with three digits as ".089". The time has no colons in
        // the name.
        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
        QCOMPARE(files.duplicateName(QStringLiteral("Majors"), when), QStringLiteral("Majors from 2026-03-04 050607.089"));
        // Signs such as "%1" in a name are the user's text.
        QVERIFY(files.write(QStringLiteral("Rate %1 %2"), {}));
        // Put together with chained arg() calls, the number would land in the name's own "%1" and
        // give "Rate 2 %2 (%2)".
        QCOMPARE(files.uniqueName(QStringLiteral("Rate %1 %2")), QStringLiteral("Rate %1 %2 (2)"));
        QCOMPARE(files.duplicateName(QStringLiteral("Rate %2"), when), QStringLiteral("Rate %2 from 2026-03-04 050607.089"));
    }

    // A list's bytes read from memory, or from a device that gives them without telling their
    // size, are the list its file is.
    void readsFromADeviceAsFromAFile_data() { readsWithinBounds_data(); }
    // Takes just the content of each row: the expected symbols and notice are those the file
    // gives, so the readers are compared with each other.
    void readsFromADeviceAsFromAFile()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        writeFile(dir.path() + QStringLiteral("/Big"), content);
        QStringList fromFile;
        QString fileNotice;
        QVERIFY(WatchListFiles(dir.path()).read(QStringLiteral("Big"), &fromFile, &fileNotice));
        QBuffer buffer;
        // The data has to be set before the buffer is opened; QBuffer ignores it afterwards.
        buffer.setData(content);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        Pipe pipe(content);
        for (QIODevice *device : {static_cast<QIODevice *>(&buffer), static_cast<QIODevice *>(&pipe)}) {
            QStringList symbols;
            QString notice;
            // The name is given because there is no file to take it from, and the notice puts it
            // in quotes.
            QVERIFY(WatchListFiles::readFrom(*device, QStringLiteral("Big"), &symbols, &notice));
            QCOMPARE(symbols, fromFile);
            QCOMPARE(notice, fileNotice);
            // textOf writes what a file of the list holds: UTF-8, one line break between symbols
            // and none after the last.
            QCOMPARE(WatchListFiles::textOf(symbols), fromFile.join(QLatin1Char('\n')).toUtf8());
        }
    }

    void filesAreUtf8AndEmptyListsStayEmpty()
    {
        QTemporaryDir dir;
        WatchListFiles files(dir.path());
        const QStringList symbols{QString::fromUtf8("GER30€"), QStringLiteral("EUR/USD")};
        QVERIFY(files.write(QStringLiteral("Indices"), symbols));
        // The euro sign takes three bytes in UTF-8, e2 82 ac.
        QCOMPARE(fileContent(dir.path() + "/Indices"), QByteArray("GER30\xe2\x82\xac\nEUR/USD"));
        QStringList read;
        QVERIFY(files.read(QStringLiteral("Indices"), &read));
        QCOMPARE(read, symbols);
        QVERIFY(files.write(QStringLiteral("Empty"), {}));
        QCOMPARE(fileContent(dir.path() + "/Empty"), QByteArray());
        QVERIFY(files.read(QStringLiteral("Empty"), &read));
        // The variable still held the two symbols of Indices, so read() has to replace what it is
        // given and not append to it.
        QVERIFY(read.isEmpty());
        // A list without a file is a failure, an empty file is not.
        QVERIFY(!files.read(QStringLiteral("Missing"), &read));
    }

    void filterEscapesSymbols()
    {
        // Unescaped, "US30(" would open a group that is not closed and make the whole pattern
        // invalid, and "A+B" would match AAB.
        QRegExp pattern(WatchListFiles::filterPattern({QStringLiteral("EUR/USD"), QStringLiteral("US30("),
                                                       QStringLiteral("A+B")}),
                        Qt::CaseInsensitive);
        QVERIFY(pattern.isValid());
        QVERIFY(pattern.indexIn(QStringLiteral("eur/usd")) >= 0);
        QVERIFY(pattern.indexIn(QStringLiteral("US30(")) >= 0);
        QVERIFY(pattern.indexIn(QStringLiteral("AAB")) < 0);
        // An empty pattern would match every text. The one for no symbols has to be valid and
        // still match nothing, the empty text included, or an empty list would show all
        // instruments.
        QRegExp none(WatchListFiles::filterPattern({}));
        QVERIFY(none.isValid());
        for (const char *text : {"", "NULL", "EUR/USD", " "})
            QVERIFY(none.indexIn(QString::fromUtf8(text)) < 0);
    }

    // An empty folder is filled at once: the pane creates a list named Default with EUR/USD,
    // writes it and watches its file.
    void defaultListOnAnEmptyFolder()
    {
        Fixture f;
        WatchListWidget widget(&f.session, nullptr, f.folder);
        QCOMPARE(widget.currentListName(), QStringLiteral("Default"));
        QCOMPARE(fileContent(f.path("Default")), QByteArray("EUR/USD"));
        QCOMPARE(shownInstruments(widget), QStringList{"EUR/USD"});
        QVERIFY(widget.watchedFiles().contains(f.path("Default")));
        QCOMPARE(widget.windowTitle(), QStringLiteral("Watchlist - Default"));
    }

    // The first list that cannot be read is skipped; the view never shows every instrument.
    void unreadableFirstListIsSkipped()
    {
        Fixture f;
        writeFile(f.dir.path() + QStringLiteral("/outside"), "GBP/USD\nUSD/JPY\nUS30");
        // The name sorts before "B second", so this link out of the folder is the first candidate.
        // Reading it would show three other instruments.
        QVERIFY(QFile::link(f.dir.path() + QStringLiteral("/outside"), f.path("A first")));
        writeFile(f.path("B second"), "EUR/USD");
        WatchListWidget widget(&f.session, nullptr, f.folder);
        QCOMPARE(widget.currentListName(), QStringLiteral("B second"));
        QCOMPARE(shownInstruments(widget), QStringList{"EUR/USD"});
    }

    void onlyUnreadableListsShowTheDefaultSymbol()
    {
        Fixture f;
        writeFile(f.dir.path() + QStringLiteral("/outside"), "GBP/USD");
        QVERIFY(QFile::link(f.dir.path() + QStringLiteral("/outside"), f.path("Out")));
        WatchListWidget widget(&f.session, nullptr, f.folder);
        // With no list that can be read the pane still shows EUR/USD alone, and the file behind
        // the link stays as it was.
        QCOMPARE(shownInstruments(widget), QStringList{"EUR/USD"});
        QCOMPARE(fileContent(f.dir.path() + QStringLiteral("/outside")), QByteArray("GBP/USD"));
    }

    void listsLoadTheirSymbols()
    {
        Fixture f;
        // A symbol matches as a part of a name: EUR lets both EUR/JPY and EUR/USD through, and the
        // line break after it adds no second symbol.
        writeFile(f.path("Euro"), "EUR\n");
        WatchListWidget widget(&f.session, nullptr, f.folder);
        QCOMPARE(widget.currentListName(), QStringLiteral("Euro"));
        QCOMPARE(shownInstruments(widget), (QStringList{"EUR/JPY", "EUR/USD"}));
        // Hidden and moved columns: Instrument, Bid, Ask, Change, % Chg, Open come first.
        QVERIFY(widget.tableView()->isColumnHidden(0));
        // logicalIndex() turns a position in the header, counted from 0 and with hidden columns
        // included, into the model's column.
        QCOMPARE(widget.tableView()->horizontalHeader()->logicalIndex(5), 23);
    }

    void newListIsEmptyAndShowsNothing()
    {
        Fixture f;
        WatchListWidget widget(&f.session, nullptr, f.folder);
        widget.newList(QStringLiteral("Majors"));
        QCOMPARE(widget.currentListName(), QStringLiteral("Majors"));
        QCOMPARE(fileContent(f.path("Majors")), QByteArray()); // no "NULL" in the user's file
        QVERIFY(widget.symbols().isEmpty());
        QCOMPARE(widget.proxy()->rowCount(), 0);

        // Asking for a name that is taken does not open or overwrite that list but makes a new one
        // with a number.
        widget.newList(QStringLiteral("Majors"));
        QCOMPARE(widget.currentListName(), QStringLiteral("Majors (2)"));
    }

    void droppedSymbols()
    {
        Fixture f;
        WatchListWidget widget(&f.session, nullptr, f.folder);
        QVERIFY(!widget.addDroppedText(QStringLiteral("eur/usd")));
        // In a file a comma separates symbols; in dropped text it does not, so GBP/USD is not
        // picked out of this.
        QVERIFY(!widget.addDroppedText(QStringLiteral("EUR/USD,GBP/USD")));
        QCOMPARE(widget.symbols(), QStringList{"EUR/USD"});
        // Each line counts up to its first tab, so "x" is dropped, and the carriage return and the
        // empty line add nothing.
        QVERIFY(widget.addDroppedText(QStringLiteral("GBP/USD\tx\r\nUSD/JPY\n\n")));
        QCOMPARE(widget.symbols(), (QStringList{"EUR/USD", "GBP/USD", "USD/JPY"}));
        QCOMPARE(shownInstruments(widget), (QStringList{"EUR/USD", "GBP/USD", "USD/JPY"}));
        QCOMPARE(fileContent(f.path("Default")), QByteArray("EUR/USD\nGBP/USD\nUSD/JPY")); // autosaved
        // Symbols with pattern characters are taken literally.
        QVERIFY(widget.addDroppedText(QStringLiteral("US(")));
        // US30 contains "US" but not "US(", so the new symbol adds no row to the view.
        QCOMPARE(shownInstruments(widget), (QStringList{"EUR/USD", "GBP/USD", "USD/JPY"}));
    }

    void removeSelectedSymbols()
    {
        Fixture f;
        writeFile(f.path("Two"), "EUR/USD\nGBP/USD");
        WatchListWidget widget(&f.session, nullptr, f.folder);
        QCOMPARE(widget.proxy()->rowCount(), 2);
        widget.tableView()->selectRow(0);
        // Read before the removal, as the row will hold another instrument afterwards. Which one
        // comes first is left to the table's order.
        const QString first = widget.proxy()->index(0, 1).data().toString();
        // The menu belongs to the point it is asked for, given in the viewport's coordinates, and
        // to the selected row. The scoped pointer deletes it, since the caller gets it.
        QScopedPointer<QMenu> menu(widget.createContextMenu(widget.tableView()->visualRect(widget.proxy()->index(0, 1)).center()));
        QVERIFY(menu);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Remove"));
        menu->actions().first()->trigger();
        QVERIFY(!widget.symbols().contains(first));
        QCOMPARE(widget.proxy()->rowCount(), 1);
    }

    void outsideEditReloads()
    {
        Fixture f;
        WatchListWidget widget(&f.session, nullptr, f.folder);
        QCOMPARE(widget.symbols(), QStringList{"EUR/USD"});
        writeFile(f.path("Default"), "USD/JPY\nGBP/USD");
        // The change is reported through the event loop, hence the retry. symbols() keeps the
        // order of the file, while shownInstruments() sorts.
        QTRY_COMPARE(widget.symbols(), (QStringList{"USD/JPY", "GBP/USD"}));
        QCOMPARE(shownInstruments(widget), (QStringList{"GBP/USD", "USD/JPY"}));
        // Our own writes replace the file; later outside edits are still seen.
        widget.saveList();
        // The save watches the new file at once.
        QVERIFY(widget.watchedFiles().contains(f.path("Default")));
        writeFile(f.path("Default"), "EUR/JPY");
        // A watcher loses a file that is replaced by another of the same name. This edit is seen
        // only because the save put the path under watch again.
        QTRY_COMPARE(widget.symbols(), QStringList{"EUR/JPY"});
    }

    void renameDuplicateRemove()
    {
        Fixture f;
        WatchListWidget widget(&f.session, nullptr, f.folder);
        widget.renameList(QStringLiteral("Majors"));
        QCOMPARE(widget.currentListName(), QStringLiteral("Majors"));
        QVERIFY(!QFile::exists(f.path("Default")));
        QCOMPARE(fileContent(f.path("Majors")), QByteArray("EUR/USD"));
        // The watch has to move along with the name, or edits to the renamed file would go unseen.
        QVERIFY(widget.watchedFiles().contains(f.path("Majors")));

        widget.duplicateList();
        // The name holds the time of the copy, so it is taken from the widget and only its
        // beginning is compared.
        const QString copy = widget.currentListName();
        QVERIFY(copy.startsWith(QStringLiteral("Majors from ")));
        QCOMPARE(fileContent(f.path(copy)), QByteArray("EUR/USD"));
        QVERIFY(QFile::exists(f.path("Majors")));

        widget.removeList();
        QVERIFY(!QFile::exists(f.path(copy)));
        // Removing the current list does not open another one, though Majors is still there: name
        // and watch are empty afterwards.
        QVERIFY(widget.currentListName().isEmpty());
        QVERIFY(widget.watchedFiles().isEmpty());
        QCOMPARE(shownInstruments(widget), QStringList{"EUR/USD"}); // the filter stays
        widget.saveList(); // no current list: nothing is written
        QCOMPARE(QDir(f.folder).entryList(QDir::Files), QStringList{"Majors"});
    }

    void namesOutsideTheFolderAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "../escaped";
        QTest::newRow("absolute") << "/tmp/escaped";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("backslash") << "..\\escaped";
    }

    void namesOutsideTheFolderAreRefused()
    {
        QFETCH(QString, name);
        Fixture f;
        WatchListWidget widget(&f.session, nullptr, f.folder);
        QSignalSpy errors(&widget, &WatchListWidget::listError);
        // Taken after the widget is made, so that what its construction writes is not counted as a
        // change.
        const QStringList before = QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        widget.newList(name);
        widget.saveListAs(name);
        widget.renameList(name);
        // Each of the three calls reports its own error and leaves the current list as it is.
        QCOMPARE(errors.count(), 3);
        QCOMPARE(widget.currentListName(), QStringLiteral("Default"));
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        // The listing above does not look into subfolders, so the list folder is checked on its
        // own.
        QCOMPARE(QDir(f.folder).entryList(QDir::Files), QStringList{"Default"});
    }

    void failedSaveAsKeepsTheOldName()
    {
        Fixture f;
        WatchListWidget widget(&f.session, nullptr, f.folder);
        QVERIFY(QDir(f.folder).removeRecursively()); // nothing can be written any more
        QSignalSpy errors(&widget, &WatchListWidget::listError);
        widget.saveListAs(QStringLiteral("Other"));
        QCOMPARE(errors.count(), 1);
        // The name changes only after the file is written; otherwise the pane would claim a list
        // that does not exist.
        QCOMPARE(widget.currentListName(), QStringLiteral("Default"));
    }

    void workspaceFile()
    {
        Fixture f;
        writeFile(f.path("Euro"), "EUR");
        writeFile(f.path("Pound"), "GBP");
        WatchListWidget widget(&f.session, nullptr, f.folder);
        LinkSymbol *link = widget.linkSymbol();
        // Stays connected for the whole test and counts 1 at its end, so neither setting the
        // channel nor reading settings may send a symbol.
        QSignalSpy linked(link, &LinkSymbol::symbolChanged);
        QCOMPARE(widget.currentListName(), QStringLiteral("Euro"));
        link->setChannel(3);
        widget.autosaveAction()->setChecked(false);
        widget.writeToWorkspace(f.dir.path(), QStringLiteral("pane1"));

        QSettings written(f.dir.path() + "/pane1.watchlist", QSettings::IniFormat);
        QCOMPARE(written.value("watchlist/filename").toString(), QStringLiteral("Euro"));
        QCOMPARE(written.value("watchlist/symbolLink").toInt(), 3);
        QCOMPARE(written.value("autosave").toBool(), false);
        QCOMPARE(written.value("toolbar").toBool(), true);

        {
            // The block destroys the QSettings, which writes its values to the file before the
            // next object reads it.
            QSettings other(f.dir.path() + "/pane2.watchlist", QSettings::IniFormat);
            other.setValue("watchlist/filename", "Pound");
            other.setValue("watchlist/symbolLink", 2);
        }
        QSettings pound(f.dir.path() + "/pane2.watchlist", QSettings::IniFormat);
        widget.readSettings(pound);
        QCOMPARE(widget.currentListName(), QStringLiteral("Pound"));
        QCOMPARE(link->channel(), 2);
        // Autosave was switched off above and this file does not mention it: a missing key brings
        // back the default, on, and does not keep the pane's state.
        QVERIFY(widget.autosaveAction()->isChecked());

        // A workspace file naming a path outside the folder loads nothing.
        writeFile(f.dir.path() + "/secret", "EUR/JPY");
        {
            QSettings evil(f.dir.path() + "/pane3.watchlist", QSettings::IniFormat);
            evil.setValue("watchlist/filename", "../secret");
        }
        QSettings evil(f.dir.path() + "/pane3.watchlist", QSettings::IniFormat);
        widget.readSettings(evil);
        QCOMPARE(widget.currentListName(), QStringLiteral("Pound"));
        // The file outside exists and holds EUR/JPY, so GBP shows that it was refused and not
        // merely missing.
        QCOMPARE(widget.symbols(), QStringList{"GBP"});

        // The selected row goes to the link channel; a symbol outside the list changes nothing.
        widget.tableView()->setCurrentIndex(widget.proxy()->index(0, 1));
        QCOMPARE(linked.size(), 1);
        QCOMPARE(link->symbol().symbol, QStringLiteral("GBP/USD"));
        QCOMPARE(link->symbol().dataFeed, QStringLiteral("Haverlund"));
        const QModelIndex before = widget.tableView()->currentIndex();
        emit link->activate(fx::ChartSymbol(QStringLiteral("USD/JPY"), QStringLiteral("Haverlund")));
        QCOMPARE(widget.tableView()->currentIndex(), before);
    }

    void windowSettingsDefaults()
    {
        Fixture f;
        QWidget frame;
        // The frame is the parent and deletes the widget. It is declared after the fixture, so the
        // widget is gone before the session it uses.
        auto *widget = new WatchListWidget(&f.session, &frame, f.folder);
        // No such file exists, so each value read from it is a default.
        QSettings empty(f.dir.path() + "/none.watchlist", QSettings::IniFormat);
        widget->readSettings(empty);
        widget->readWindowSettings(empty);
        QCOMPARE(frame.pos(), QPoint(0, 0));
        QCOMPARE(frame.size(), QSize(640, 480));
        QVERIFY(widget->showToolbarAction()->isChecked());
        QVERIFY(widget->autosaveAction()->isChecked());
    }

    // Rates and the change show each instrument's digits, not raw doubles nor trimmed zeros.
    void ratesShowTheInstrumentsDigits()
    {
        Fixture f;
        writeFile(f.path("Both"), "EUR/USD\nUSD/JPY");
        // The last argument is the number of decimals, 3 for the yen, where EUR/USD shows five.
        f.session.offers->slotUpdate(fixtures::offer("4", "USD/JPY", 135.2, 135.226, 0.01, 3));
        WatchListWidget widget(&f.session, nullptr, f.folder);
        emit f.session.dailySource->dailyOpenUpdated(QStringLiteral("EUR/USD"), 1.09685);
        f.session.offers->slotUpdate(fixtures::offer("1", "EUR/USD", 1.1, 1.10012));
        emit f.session.dailySource->dailyOpenUpdated(QStringLiteral("USD/JPY"), 135.0);
        f.session.offers->slotUpdate(fixtures::offer("4", "USD/JPY", 135.25, 135.27, 0.01, 3));
        QStyleOptionViewItem option;
        option.locale = QLocale::c();
        // Finds the row by its instrument, as the order of rows is not fixed, and asks the
        // column's delegate for the text. The two marker texts tell in a failed comparison whether
        // the row or the delegate was missing.
        const auto text = [&](const QByteArray &instrument, int column) {
            QAbstractItemModel *proxy = widget.proxy();
            for (int row = 0; row < proxy->rowCount(); ++row) {
                const QModelIndex index = proxy->index(row, column);
                if (proxy->index(row, 1).data().toByteArray() != instrument)
                    continue;
                auto *delegate =
                    qobject_cast<DecimalPrecisionItemDelegate *>(widget.tableView()->itemDelegateForColumn(column));
                return delegate ? delegate->cellText(option, index) : QStringLiteral("no delegate");
            }
            return QStringLiteral("no row");
        };
        QCOMPARE(text("EUR/USD", 3), QStringLiteral("1.10000"));
        QCOMPARE(text("EUR/USD", 4), QStringLiteral("1.10012"));
        QCOMPARE(text("EUR/USD", 22), QStringLiteral("1.09685"));
        // The bid less the day's open: 1.10000 - 1.09685 = 0.00315.
        QCOMPARE(text("EUR/USD", 23), QStringLiteral("0.00315"));
        QCOMPARE(text("USD/JPY", 3), QStringLiteral("135.250"));
        // 135.25 - 135.0 = 0.25, filled up to the three decimals of the yen.
        QCOMPARE(text("USD/JPY", 23), QStringLiteral("0.250"));
        QCOMPARE(text("USD/JPY", 5), QStringLiteral("0.000"));
    }

    // The list sizes its columns when the offers arrive; a pip cost worked out from a rate
    // later (0.060110603510459236 where 0.1 was) is drawn in full in the column as it is, with
    // five significant digits, not cut to "0...." or run over seventeen digits. The printed
    // list draws it the same.
    void pipCostFitsTheColumnItWasGiven()
    {
        Fixture f;
        writeFile(f.path("Yen"), "USD/JPY\nEUR/USD");
        auto yen = fixtures::offer("4", "USD/JPY", 166.35, 166.37, 0.01, 3);
        yen.pipCost = 0.1;
        f.session.offers->slotUpdate(yen);
        WatchListWidget widget(&f.session, nullptr, f.folder);
        widget.resize(1600, 300);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        TableView *view = widget.tableView();
        QVERIFY(!view->isColumnHidden(21));
        // Measured while the pip cost is still 0.1; the later, longer text has to fit into this
        // width.
        const int width = view->columnWidth(21);
        yen.pipCost = 0.060110603510459236;
        f.session.offers->slotUpdate(yen);
        QCOMPARE(view->columnWidth(21), width);

        int row = -1;
        for (int r = 0; r < widget.proxy()->rowCount(); ++r)
            if (widget.proxy()->index(r, 1).data().toString() == QLatin1String("USD/JPY"))
                row = r;
        QVERIFY(row >= 0);
        const QModelIndex cell = widget.proxy()->index(row, 21);
        QCOMPARE(cell.data().toDouble(), 0.060110603510459236);
        view->scrollTo(cell);
        // Built with the view's locale, as the cell is drawn with it and the decimal sign may
        // differ between machines.
        const QString expected = view->locale().toString(0.060111, 'f', 6);
        // Picks the texts whose centre lies in the rectangle, so a neighbour that merely touches
        // the edge is left out.
        const auto textIn = [](const TextRecorder &drawn, const QRect &rect) {
            QStringList in;
            for (const TextRecorder::Text &t : drawn.texts)
                if (rect.contains(t.rect.center().toPoint()))
                    in << t.text;
            return in;
        };
        TextRecorder screen(view->viewport()->size());
        view->viewport()->render(&screen);
        // Exactly one text, and the whole of it: a number cut short with dots would be recorded
        // differently.
        QCOMPARE(textIn(screen, view->visualRect(cell)), QStringList{expected});

        // On a page: the print copy of the list, cells below a caption line.
        TextRecorder page(QSize(1600, 300));
        {
            // The painter ends with its block, before the recorded texts are looked at.
            QPainter painter(&page);
            view->renderPrint(&painter, QSize(1600, 300));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Where the cell lies on the page is not known here, so the text is looked for among all
        // that was drawn.
        QVERIFY2(std::any_of(page.texts.cbegin(), page.texts.cend(),
                             [&](const TextRecorder::Text &t) { return t.text == expected; }),
                 qPrintable(TextRecorder::describe(page.texts)));
        for (const TextRecorder::Text &t : qAsConst(page.texts))
            QVERIFY2(!t.text.startsWith(QStringLiteral("0.0601106")), qPrintable(t.text));
    }

    // Before the folder is read the chooser shows the list's name, not the file system's root.
    void chooserShowsTheListNameAtOnce()
    {
        Fixture f;
        writeFile(f.path("Majors"), "EUR/USD");
        WatchListWidget widget(&f.session, nullptr, f.folder);
        QComboBox *chooser = widget.listChooser();
        QCOMPARE(widget.currentListName(), QStringLiteral("Majors"));
        // Two states are right at this moment: the folder is already read and the name is chosen,
        // or nothing is chosen yet and the placeholder shows the name.
        QVERIFY(chooser->currentText() == QLatin1String("Majors")
                || (chooser->currentIndex() == -1 && chooser->placeholderText() == QLatin1String("Majors")));
        QVERIFY(chooser->currentText() != QLatin1String("/"));
        QTRY_COMPARE(chooser->currentText(), QStringLiteral("Majors"));
    }

    void offlineTitle()
    {
        Fixture f;
        f.session.connectedState = false;
        WatchListWidget widget(&f.session, nullptr, f.folder);
        QCOMPARE(widget.windowTitle(), QStringLiteral("Watchlist - Default (Offline)"));
        f.session.connectedState = true;
        // Changing the flag in the fake session tells nobody; the title is made anew when the
        // signal arrives.
        emit f.session.updateSessionStatusChanged(hvdata::session::Connected);
        QCOMPARE(widget.windowTitle(), QStringLiteral("Watchlist - Default"));
    }
};

VANTOREL_TEST_CLASS(tst_WatchList)
#include "tst_WatchList.moc"
