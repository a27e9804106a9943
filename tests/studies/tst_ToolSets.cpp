/*
 * Drives the pen, brush and symbol tool sets, their combo boxes, the colour dialog action and the
 * swatch files through their public calls, and judges them by returned values, emitted signals,
 * painted pixels and written bytes. A tool set can be loaded silently or changed by a user's
 * choice, and signal spies tell the two apart. Custom colours belong to QColorDialog as a whole,
 * so the slots are copied before a test and put back after it. Tests that open a modal dialog arm
 * the answer first, because the call that opens it returns only once the dialog has closed.
 */
#include "common/FileBytes.h"
#include "common/FileSizeLimit.h"
#include "common/ModalAnswer.h"
#include "common/TestMain.h"
#include "shell/Folders.h"

#include "studies/BrushStyleComboBox.h"
#include "studies/BrushStyleItemDelegate.h"
#include "studies/BrushToolSet.h"
#include "studies/ColorDialogWidgetAction.h"
#include "studies/ColorToolButton.h"
#include "studies/DefaultSwatches.h"
#include "studies/PenStyleComboBox.h"
#include "studies/PenStyleItemDelegate.h"
#include "studies/PenToolSet.h"
#include "studies/PenWidthComboBox.h"
#include "studies/PenWidthItemDelegate.h"
#include "studies/SymbolToolSet.h"
#include "studies/Swatches.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QClipboard>
#include <QColorDialog>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// The stroke, fill and symbol tool sets of the format bar, their pickers and the swatches.
class tst_ToolSets : public QObject
{
    Q_OBJECT

    QList<QColor> savedSlots;

    // A user's choice of an item in a combo (activated fires even for the current item).
    static void choose(QComboBox *combo, int index)
    {
        // Setting the index from code does not fire activated, so the signal is emitted by hand.
        // With the index already current only the second line has an effect, just as when a user
        // picks the same item again.
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

private slots:
    void init()
    {
        // One test object serves all tests and data rows, so the copy from the previous run has to
        // go before the slots are appended again.
        savedSlots.clear();
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            savedSlots << QColorDialog::customColor(i);
    }

    // Qt Test calls this after a failed test too, so colours changed before the failure do not
    // reach the next one.
    void cleanup()
    {
        // The swatches are process-wide.
        for (int i = 0; i < savedSlots.size(); ++i)
            QColorDialog::setCustomColor(i, savedSlots.at(i));
    }

    void newToolSetsStartAsDocumented()
    {
        PenToolSet pen;
        QCOMPARE(pen.pen().width(), 3);
        QCOMPARE(pen.pen().style(), Qt::SolidLine);
        QCOMPARE(pen.pen().color(), QColor(Qt::white));
        BrushToolSet brush;
        QCOMPARE(brush.brush(), QBrush(Qt::white, Qt::SolidPattern));
        SymbolToolSet symbol;
        QCOMPARE(symbol.symbolStyle(), 7);
        QCOMPARE(symbol.symbolSize(), 16);
        QCOMPARE(symbol.symbolComboBox()->count(), 15);
        // The button shows the dialog's white, not its own initial red.
        QCOMPARE(pen.colorAction()->toolButton()->color(), QColor(Qt::white));
    }

    void loadingAnnouncesNothing()
    {
        PenToolSet tools;
        QSignalSpy spy(&tools, &PenToolSet::penSelected);
        tools.setPen(QPen(QColor(10, 20, 30, 40), 5, Qt::DotLine));
        QCOMPARE(spy.count(), 0);
        // The square cap and bevel join are the defaults of QPen's constructor. They are spelled
        // out because QPen's equality compares them as well, so a tool set that altered either
        // would fail here.
        QCOMPARE(tools.pen(), QPen(QBrush(QColor(10, 20, 30, 40)), 5, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
        // A width that is not offered keeps the previous one.
        tools.setPen(QPen(QColor(10, 20, 30, 40), 6, Qt::DotLine));
        // The pen asked for 6 px and still reads 5, the width loaded just before.
        QCOMPARE(tools.pen().width(), 5);
        QCOMPARE(spy.count(), 0);

        BrushToolSet fill;
        QSignalSpy fillSpy(&fill, &BrushToolSet::brushSelected);
        fill.setBrush(QBrush(QColor(1, 2, 3, 100), Qt::CrossPattern));
        QCOMPARE(fillSpy.count(), 0);
        QCOMPARE(fill.brush(), QBrush(QColor(1, 2, 3, 100), Qt::CrossPattern));
    }

    void setColorAnnouncesOnlyAChange()
    {
        PenToolSet tools;
        QSignalSpy spy(&tools, &PenToolSet::penSelected);
        // White is the colour a new set starts with, so setting it again is no change.
        tools.setColor(Qt::white);
        QCOMPARE(spy.count(), 0);
        // The alpha of 128 has to survive into the emitted pen, since QColor's equality includes
        // it.
        tools.setColor(QColor(255, 0, 0, 128));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QPen>().color(), QColor(255, 0, 0, 128));
        tools.setColor(QColor(255, 0, 0, 128));
        QCOMPARE(spy.count(), 1);

        BrushToolSet fill;
        QSignalSpy fillSpy(&fill, &BrushToolSet::brushSelected);
        fill.setColor(Qt::blue);
        QCOMPARE(fillSpy.count(), 1);
        fill.setColor(Qt::blue);
        QCOMPARE(fillSpy.count(), 1);
    }

    void userChoicesAnnounceEveryTime()
    {
        PenToolSet tools;
        QSignalSpy spy(&tools, &PenToolSet::penSelected);
        // This choice fires both currentIndexChanged and activated, yet exactly one penSelected
        // may come out of it. The repeat below fires activated alone and has to be announced as
        // well.
        choose(tools.widthComboBox(), 6); // 11 px
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QPen>().width(), 11);
        choose(tools.widthComboBox(), 6); // the same item again
        QCOMPARE(spy.count(), 2);
        choose(tools.styleComboBox(), 2);
        QCOMPARE(spy.last().at(0).value<QPen>().style(), Qt::DashLine);

        BrushToolSet fill;
        QSignalSpy fillSpy(&fill, &BrushToolSet::brushSelected);
        // Item 0 is no fill at all, while a new set starts solid, so the emitted brush must carry
        // the new style and not the one before the choice.
        choose(fill.fillComboBox(), 0);
        QCOMPARE(fillSpy.count(), 1);
        QCOMPARE(fillSpy.at(0).at(0).value<QBrush>().style(), Qt::NoBrush);
    }

    void combosSelectOnlyOfferedValues()
    {
        PenWidthComboBox widths;
        // A combo on its own starts at 4 px, while a PenToolSet starts its pen at 3, so the two
        // defaults are checked separately.
        QCOMPARE(widths.currentPenWidth(), 4);
        QSignalSpy spy(&widths, &PenWidthComboBox::currentPenWidthChanged);
        // Neither 6 nor 0 is among the widths offered. Both calls must leave the selection alone
        // and emit nothing, whereas 11 is offered and is announced once.
        widths.setCurrentPenWidth(6);
        widths.setCurrentPenWidth(0);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(widths.currentPenWidth(), 4);
        widths.setCurrentPenWidth(11);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 11);

        PenStyleComboBox styles;
        QCOMPARE(styles.currentPenStyle(), Qt::SolidLine);
        QCOMPARE(styles.count(), 6);
        BrushStyleComboBox fills;
        QCOMPARE(fills.currentBrushStyle(), Qt::SolidPattern);
        // Fifteen is the number of Qt styles from NoBrush to DiagCrossPattern. Gradient styles
        // fall outside that range, so asking for one below leaves the solid fill selected.
        QCOMPARE(fills.count(), 15);
        fills.setCurrentBrushStyle(Qt::LinearGradientPattern);
        QCOMPARE(fills.currentBrushStyle(), Qt::SolidPattern);
    }

    // Each combo paints its popup through its own delegate class.
    void combosOwnTheirNamedDelegates()
    {
        PenWidthComboBox widths;
        PenStyleComboBox styles;
        BrushStyleComboBox fills;
        // qobject_cast gives null for a delegate of another class, so a combo left with Qt's
        // default delegate fails here.
        QVERIFY(qobject_cast<PenWidthItemDelegate *>(widths.itemDelegate()));
        QVERIFY(qobject_cast<PenStyleItemDelegate *>(styles.itemDelegate()));
        QVERIFY(qobject_cast<BrushStyleItemDelegate *>(fills.itemDelegate()));
        // The casts give the braced list one element type; three different pointer types would not
        // deduce.
        for (QComboBox *combo : {static_cast<QComboBox *>(&widths), static_cast<QComboBox *>(&styles),
                                 static_cast<QComboBox *>(&fills)}) {
            // The combo as parent means the delegate is destroyed with it. The size is that of the
            // cell the painting test below uses.
            QCOMPARE(combo->itemDelegate()->parent(), combo);
            QCOMPARE(combo->itemDelegate()->sizeHint(QStyleOptionViewItem(), combo->model()->index(0, 0)),
                     QSize(90, 35));
        }
    }

    // An item painted into a 90 x 35 cell on white with black text: the sample sits across the
    // middle row, 10 px in from each side, inside a one-pixel frame.
    void delegatesPaintTheirSamples_data()
    {
        QTest::addColumn<int>("combo"); // 0 width, 1 style, 2 fill
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("selected");
        // Points (x, y) expected black, white or red.
        QTest::addColumn<QVector<QPoint>>("black");
        QTest::addColumn<QVector<QPoint>>("white");
        QTest::addColumn<QVector<QPoint>>("red");
        // Two points on the unselected frame, one near the left edge at mid height and one near
        // the top edge at mid width.
        const QPoint frameLeft(1, 17), frameTop(45, 1);
        // The stroke runs along y 17, so points 3 px above and below it stay white. So does x 5,
        // which lies between the frame and the start of the sample at x 10.
        QTest::newRow("width 1") << 0 << 0 << false << QVector<QPoint>{{45, 17}, frameLeft, frameTop}
                                 << QVector<QPoint>{{45, 14}, {45, 20}, {5, 17}} << QVector<QPoint>{};
        // An 11 px stroke centred on y 17 covers y 12 to 22, so 13 and 21 are black while 10 and
        // 24 are white. Square caps would add about 5 px at each end and blacken x 6 and x 84;
        // those points being white shows the stroke stops at the inset.
        QTest::newRow("width 11") << 0 << 6 << false << QVector<QPoint>{{45, 17}, {45, 13}, {45, 21}, {10, 17}, {78, 17}}
                                  << QVector<QPoint>{{45, 10}, {45, 24}, {6, 17}, {84, 17}} << QVector<QPoint>{};
        QTest::newRow("no pen") << 1 << 0 << false << QVector<QPoint>{frameLeft}
                                << QVector<QPoint>{{30, 17}, {45, 17}, {60, 17}} << QVector<QPoint>{};
        // Three pixels around y 17 are rows 16 to 18, and each is sampled at a different x to show
        // an unbroken line.
        QTest::newRow("solid, 3 px") << 1 << 1 << false << QVector<QPoint>{{30, 16}, {45, 17}, {60, 18}}
                                     << QVector<QPoint>{{45, 14}, {45, 20}} << QVector<QPoint>{};
        QTest::newRow("no brush") << 2 << 0 << false << QVector<QPoint>{frameLeft, frameTop}
                                  << QVector<QPoint>{{45, 17}, {20, 8}} << QVector<QPoint>{};
        // The fill covers the cell and not just a strip in the middle: (3, 30) is close to the
        // bottom left corner.
        QTest::newRow("solid fill") << 2 << 1 << false << QVector<QPoint>{{45, 17}, {20, 8}, {3, 30}}
                                    << QVector<QPoint>{} << QVector<QPoint>{};
        // Selection shows as a red frame that reaches the third pixel from the edge. The inside is
        // not highlighted, so the sample stays black and the space above it white.
        QTest::newRow("selected") << 0 << 0 << true << QVector<QPoint>{{45, 17}} << QVector<QPoint>{{45, 14}}
                                  << QVector<QPoint>{{2, 17}, {45, 2}, {87, 17}};
    }

    void delegatesPaintTheirSamples()
    {
        QFETCH(int, combo);
        QFETCH(int, item);
        QFETCH(bool, selected);
        QFETCH(QVector<QPoint>, black);
        QFETCH(QVector<QPoint>, white);
        QFETCH(QVector<QPoint>, red);
        PenWidthComboBox widths;
        PenStyleComboBox styles;
        BrushStyleComboBox fills;
        QComboBox *const combos[] = {&widths, &styles, &fills};
        QComboBox *box = combos[combo];
        QImage image(90, 35, QImage::Format_ARGB32);
        // Pixels the delegate leaves untouched have to read as white, because the data rows count
        // them as background.
        image.fill(Qt::white);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 90, 35);
        // Fixed palette colours keep the expected pixels independent of the desktop's theme.
        option.palette.setColor(QPalette::Base, Qt::white);
        option.palette.setColor(QPalette::Text, Qt::black);
        option.palette.setColor(QPalette::Highlight, Qt::red);
        option.state = selected ? QStyle::State_Selected : QStyle::State_None;
        {
            // The block ends the painter before the image is read.
            QPainter painter(&image);
            box->itemDelegate()->paint(&painter, option, box->model()->index(item, 0));
        }
        // A failing QVERIFY2 returns from the lambda only, so the other colours are still checked.
        // The comparison is exact, so a blended edge pixel would fail too.
        auto check = [&image](const QVector<QPoint> &points, const QColor &color) {
            for (const QPoint &p : points)
                QVERIFY2(image.pixelColor(p) == color,
                         qPrintable(QStringLiteral("(%1, %2) is %3, not %4")
                                        .arg(p.x()).arg(p.y()).arg(image.pixelColor(p).name(), color.name())));
        };
        check(black, Qt::black);
        check(white, Qt::white);
        check(red, Qt::red);
        if (combo == 1 && item == 1) {
            // A dotted line leaves gaps where a solid one has none.
            QPainter painter(&image);
            // The solid stroke from the first painting is still in the image and would hide the
            // gaps.
            image.fill(Qt::white);
            box->itemDelegate()->paint(&painter, option, box->model()->index(3, 0));
            painter.end();
            int gaps = 0;
            // Columns 11 to 78 lie within the sample, 68 pixels in all. A solid line would count 0
            // gaps, so more than 10 proves a broken one.
            for (int x = 11; x < 79; ++x)
                gaps += image.pixelColor(x, 17) == Qt::white;
            QVERIFY(gaps > 10);
        }
    }

    void buttonAndDialogStayEqual()
    {
        QWidget host;
        ColorDialogWidgetAction action(&host);
        QSignalSpy spy(&action, &ColorDialogWidgetAction::colorSelected);
        // The button passes its colour to the action, alpha included, and the two keeping each
        // other equal must not produce a second announcement.
        action.toolButton()->setColor(QColor(0, 128, 0, 77));
        QCOMPARE(action.color(), QColor(0, 128, 0, 77));
        QCOMPARE(spy.count(), 1);
        // A change inside the dialog (the user) is announced and shown on the button.
        action.colorDialog()->setCurrentColor(Qt::magenta);
        QCOMPARE(action.toolButton()->color(), QColor(Qt::magenta));
        // How many signals a change in the dialog causes is left open; only the last one has to
        // carry the final colour.
        QVERIFY(spy.count() >= 2);
        QCOMPARE(spy.last().at(0).value<QColor>(), QColor(Qt::magenta));
    }

    void oneSeparateDialogPerButton()
    {
        QWidget host;
        ColorToolButton button(&host);
        button.showColorDialog();
        QColorDialog *first = button.colorDialog();
        QVERIFY(first);
        // A second call while the dialog is open must return the same one instead of stacking
        // another. Neither call blocks, since the test goes on without an answer.
        button.showColorDialog();
        QCOMPARE(button.colorDialog(), first);
        first->setCurrentColor(Qt::cyan);
        first->accept();
        QCOMPARE(button.color(), QColor(Qt::cyan));
        // Once accepted, the dialog is no longer held by the button, while its colour has been
        // taken over.
        QVERIFY(!button.colorDialog());
    }

    void swatchesRoundTrip()
    {
        applySwatches();
        QCOMPARE(QColorDialog::customColor(0), QColor(QStringLiteral("#0094ff")));
        QCOMPARE(QColorDialog::customColor(14), QColor(QStringLiteral("#0084d1")));
        QCOMPARE(QColorDialog::customColor(15), QColor(Qt::white));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("palette.ini"));
        saveSwatches(path);
        {
            QSettings file(path, QSettings::IniFormat);
            file.beginGroup(QStringLiteral("swatches"));
            // Every slot is written, not just the default colours. Three-digit keys keep text
            // order equal to slot order, which loading relies on.
            QCOMPARE(file.childKeys().size(), QColorDialog::customCount());
            QCOMPARE(file.value(QStringLiteral("000")).toString(), QStringLiteral("#0094ff"));
            QCOMPARE(file.value(QStringLiteral("015")).toString(), QStringLiteral("#ffffff"));
        }
        // Without this change the slots would already match and loading could do nothing
        // unnoticed.
        QColorDialog::setCustomColor(0, Qt::black);
        loadSwatches(path);
        for (int i = 0; i < defaultSwatches().size(); ++i)
            QCOMPARE(QColorDialog::customColor(i), QColor(defaultSwatches().at(i)));
    }

    void swatchFileFillsSlotsInKeyOrder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("two.ini"));
        {
            // Closing the block destroys the QSettings object, which writes its values to disk
            // before loadSwatches reads them.
            QSettings file(path, QSettings::IniFormat);
            // Keys only give an order: 003 sorts before 010, so red goes to slot 0 and green to
            // slot 1, although green is stored first. The key in the other group must be ignored.
            file.setValue(QStringLiteral("swatches/010"), QStringLiteral("#00ff00"));
            file.setValue(QStringLiteral("swatches/003"), QStringLiteral("red"));
            file.setValue(QStringLiteral("other/000"), QStringLiteral("#123456"));
        }
        loadSwatches(path);
        QCOMPARE(QColorDialog::customColor(0), QColor(Qt::red));
        QCOMPARE(QColorDialog::customColor(1), QColor(Qt::green));
        for (int i = 2; i < QColorDialog::customCount(); ++i)
            QCOMPARE(QColorDialog::customColor(i), QColor(Qt::white));

        {
            QSettings file(path, QSettings::IniFormat);
            // Key 000 now sorts ahead of 003 and takes slot 0. Its text names no colour, and the
            // invalid QColor it yields is stored as black.
            file.setValue(QStringLiteral("swatches/000"), QStringLiteral("no colour"));
        }
        loadSwatches(path);
        QCOMPARE(QColorDialog::customColor(0), QColor(Qt::black));

        // A missing file acts like an empty one: slot 0 turns white instead of keeping the black
        // from the load before.
        loadSwatches(dir.filePath(QStringLiteral("missing.ini")));
        QCOMPARE(QColorDialog::customColor(0), QColor(Qt::white));
    }

    // Save Swatches names the file it writes, ".ini" and all, before it replaces one: a name
    // typed without the suffix is asked about as the file it becomes.
    void saveSwatchesAsksBeforeReplacing_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("kept") << false;
        QTest::newRow("replaced") << true;
    }
    void saveSwatchesAsksBeforeReplacing()
    {
        QFETCH(bool, replace);
        const QString path = dataDir(QStringLiteral("swatches")) + QStringLiteral("/mine.ini");
        // The first colour differs from the default #0094ff, so the bytes show whether the old
        // file or the new one is on disk.
        const QByteArray mine("[swatches]\n000=#123456\n");
        writeBytes(path, mine);
        applySwatches();
        QWidget host;
        ColorDialogWidgetAction action(&host);
        // The action is found by its visible text without the mnemonic mark. text() returns a
        // copy, so removing the mark leaves the menu entry as it is.
        QAction *save = nullptr;
        for (QAction *candidate : host.findChildren<QAction *>())
            if (candidate->text().remove(QLatin1Char('&')) == QLatin1String("Save Swatches..."))
                save = candidate;
        QVERIFY(save);
        QString asked;
        // Has to be armed before the trigger, which does not return until the save dialog is
        // closed.
        vantorel::test::answerSaveDialog(QStringLiteral("mine"), replace, &asked);
        save->trigger();
        QVERIFY2(asked.contains(QStringLiteral("mine.ini")), qPrintable(asked));
        // Declining must leave the file identical to the byte, and accepting must change it; one
        // comparison covers both rows.
        QCOMPARE(bytesOf(path) == mine, !replace);
        if (replace)
            QVERIFY(bytesOf(path).contains("000=#0094ff"));
        QVERIFY(!QFileInfo::exists(dataDir(QStringLiteral("swatches")) + QStringLiteral("/mine")));
        QFile::remove(path);
    }

    // A write that fails (here a full disk) says so with the reason; the file stays as it was.
    void saveSwatchesThatFailsSaysWhy_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new file") << false;
        QTest::newRow("replacing a file") << true;
    }
    void saveSwatchesThatFailsSaysWhy()
    {
        QFETCH(bool, existing);
        const QString path = dataDir(QStringLiteral("swatches")) + QStringLiteral("/full.ini");
        const QByteArray mine("[swatches]\n000=#123456\n");
        // The "new file" row needs the file absent, even if an earlier run stopped before its own
        // removal.
        QFile::remove(path);
        if (existing)
            writeBytes(path, mine);
        applySwatches();
        QWidget host;
        ColorDialogWidgetAction action(&host);
        QAction *save = nullptr;
        for (QAction *candidate : host.findChildren<QAction *>())
            if (candidate->text().remove(QLatin1Char('&')) == QLatin1String("Save Swatches..."))
                save = candidate;
        QVERIFY(save);
        QString told;
        QString title;
        // A std::function and not a plain lambda, because the handler passes itself on for the
        // next box and a lambda cannot name itself.
        std::function<void(QMessageBox *)> respond = [&](QMessageBox *box) {
            // The question whether to replace the file comes first when there is one.
            if (QAbstractButton *yes = box->button(QMessageBox::Yes)) {
                // Armed before the click, so that a handler is already waiting when the failure
                // message follows the question.
                vantorel::test::answerNextModal<QMessageBox>(respond);
                yes->click();
                return;
            }
            told = box->text();
            title = box->windowTitle();
            box->accept();
        };
        vantorel::test::answerNextModal<QFileDialog>([&](QFileDialog *dialog) {
            // Accepting the file dialog can open the replace question at once, so the message
            // handler must be in place first.
            vantorel::test::answerNextModal<QMessageBox>(respond);
            dialog->selectFile(QStringLiteral("full"));
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog *>(dialog)->accept();
            // A dialog that refuses the name stays open and would block the trigger for good;
            // rejecting it lets the test go on and fail in its checks.
            if (dialog->isVisible())
                dialog->reject();
        });
        {
            // The block ties the limit to the trigger alone. If the limit could not be set, the
            // save would succeed and the test would show nothing, hence the check.
            vantorel::test::FileSizeLimit full(0);
            QVERIFY(full.isActive());
            save->trigger();
        }
        QCOMPARE(title, QStringLiteral("Save Swatches"));
        QVERIFY2(told.startsWith(QStringLiteral("The swatches were not saved to %1: ").arg(QDir::toNativeSeparators(path))),
                 qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("is full")), qPrintable(told));
        // A failed save must not leave a partial new file behind, nor remove the one that was
        // there.
        QCOMPARE(QFileInfo::exists(path), existing);
        if (existing)
            QCOMPARE(bytesOf(path), mine);
        QFile::remove(path);
    }
};

VANTOREL_TEST_CLASS(tst_ToolSets)
#include "tst_ToolSets.moc"
