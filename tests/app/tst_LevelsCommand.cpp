/*
 * Tests the format bar on a real main window, which init opens and cleanup closes around every
 * test. drawSelected makes a drawing and loads it into the bar, editLevels clicks the Levels
 * button and works on the editor it opens, and levelsOf reads back what the drawing holds
 * afterwards. Dialogs are handled by a zero timer that is armed before the command which opens
 * them, because the test's own code waits while a dialog runs. The last test uses the same timer
 * pattern for saving a style preset, then reads the file and loads it again.
 */
#include "common/TestMain.h"

#include "DrawingWindowFixture.h"

#include "app/FormatBarSync.h"
#include "app/MainWindowCharts.h"
#include "app/MainWindowToolBars.h"
#include "app/VantorelMainWindow.h"
#include "app/VantorelMainWindowForm.h"
#include "chart/QTAChartPlot.h"
#include "chart/drawings/AbstractDrawing.h"
#include "chart/drawings/Fib.h"
#include "chart/drawings/FibExtension.h"
#include "chart/interaction/ChartPaneToolSet.h"
#include "chart/interaction/PlotPicker.h"
#include "chartwindow/QTAChartChart.h"
#include "studies/LevelPreset.h"
#include "studies/PenToolSet.h"
#include "studies/SaveStylePresetDialog.h"
#include "studies/StylePreset.h"
#include "studies/StyledLevelListEditDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <functional>

using drawingobjects::AbstractDrawing;

Q_DECLARE_METATYPE(QAction *)

// The format bar's Levels button edits the selected Fibonacci drawing in the level editor;
// the Styles commands save presets in either file form.
class tst_LevelsCommand : public QObject, protected DrawingWindowFixture
{
    Q_OBJECT

    FormatBarSync *formatBar() const { return window->charts()->formatBar(); }

    // Draws and, as the chart's selection signal would, loads the new drawing into the bar.
    AbstractDrawing *drawSelected(QAction *tool, int pointCount)
    {
        AbstractDrawing *drawing = draw(tool, pointCount);
        // Nothing here waits for a signal, so the bar is refreshed by hand; the button's state is
        // stale until this call.
        formatBar()->updateControlPanelDisplay(chart);
        return drawing;
    }

    // The two Fibonacci kinds are tried in turn. Another kind of drawing, or null, gives an empty
    // list, so a test that compares levels first checks that there are some.
    static QVector<StyledLevel> levelsOf(AbstractDrawing *drawing)
    {
        if (auto *fib = dynamic_cast<drawingobjects::Fib *>(drawing))
            return fib->levels();
        if (auto *extension = dynamic_cast<drawingobjects::FibExtension *>(drawing))
            return extension->levels();
        return {};
    }

    // Clicks Levels and lets `edit` work on the editor while it runs; false when none opened.
    bool editLevels(const std::function<void(StyledLevelListEditDialog *)> &edit)
    {
        bool opened = false;
        // The lambda holds references to `opened` and `edit`, so it has to run before this method
        // returns.
        QTimer::singleShot(0, window, [&] {
            auto *dialog = window->findChild<StyledLevelListEditDialog *>();
            if (!dialog)
                return;
            // Set before `edit` runs: a QVERIFY that fails in there leaves only that lambda, and
            // the editor still counts as opened.
            opened = true;
            edit(dialog);
        });
        bars()->levelsButton()->click();
        // The single shot must not outlive a click that opened nothing.
        QCoreApplication::processEvents();
        return opened;
    }

private slots:
    void init()
    {
        // Presets left by an earlier test or run would show up in the editor's menu, where
        // presetCarriesLevelsToAnotherDrawing expects its own as the first entry.
        QDir folder(LevelPreset::folder());
        for (const QString &name : folder.entryList(QDir::Files))
            folder.remove(name);
        QVERIFY(openWindow());
    }

    void cleanup() { closeWindow(); }

    void buttonOffersOnlyDrawingsWithLevels()
    {
        QVERIFY(!bars()->levelsButton()->isEnabled());
        QVERIFY(drawSelected(ui->actionLineTool, 2));
        QVERIFY(!bars()->levelsAction()->isVisible());
        QVERIFY(!bars()->levelsButton()->isEnabled());
        // click() does nothing on a disabled button, so no editor is found and the result is
        // false.
        QVERIFY(!editLevels([](StyledLevelListEditDialog *) {}));
        QVERIFY(drawSelected(ui->actionFibTool, 2));
        QVERIFY(bars()->levelsAction()->isVisible());
        QVERIFY(bars()->levelsButton()->isEnabled());
        chart->clearSelection();
        formatBar()->updateControlPanelDisplay(chart);
        QVERIFY(!bars()->levelsAction()->isVisible());
        QVERIFY(!bars()->levelsButton()->isEnabled());
    }

    // The tool is given by object name and looked up in the window. A retracement takes 2 points
    // and an extension 3; each is run once with Ok and once with Cancel.
    void editorWritesBackOnlyWhenAccepted_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("accept");
        QTest::newRow("retracement, Ok") << "actionFibTool" << 2 << true;
        QTest::newRow("retracement, Cancel") << "actionFibTool" << 2 << false;
        QTest::newRow("extension, Ok") << "actionFibExtensionTool" << 3 << true;
        QTest::newRow("extension, Cancel") << "actionFibExtensionTool" << 3 << false;
    }

    void editorWritesBackOnlyWhenAccepted()
    {
        QFETCH(QString, tool);
        QFETCH(int, points);
        QFETCH(bool, accept);
        AbstractDrawing *drawing = drawSelected(window->findChild<QAction *>(tool), points);
        QVERIFY(drawing);
        // Turned on so that both the box's first state and its change can be seen: the box is the
        // opposite of this option.
        drawing->setDrawingOption(AbstractDrawing::PerLineColors, true);
        const QVector<StyledLevel> before = levelsOf(drawing);
        QVERIFY(!before.isEmpty());
        QVector<StyledLevel> shown;
        // Starts as the wrong answer, so the check below passes only if the dialog really reported
        // false.
        bool useStrokeShown = true;
        QVector<StyledLevel> edited = styledLevels({0.5, 1.618});
        edited[0].color = QColor(200, 10, 10, 180);
        edited[1].width = 3;
        QVERIFY(editLevels([&](StyledLevelListEditDialog *dialog) {
            QVERIFY(dialog->isModal() || dialog->windowModality() == Qt::WindowModal);
            shown = dialog->levels();
            useStrokeShown = dialog->useStrokeColor();
            // Both changes are made before the dialog closes either way, so the Cancel rows show
            // that they are dropped.
            dialog->setLevels(edited);
            dialog->setUseStrokeColor(true);
            accept ? dialog->accept() : dialog->reject();
        }));
        QCOMPARE(shown, before);
        QVERIFY(!useStrokeShown); // own colours per line: the box starts unchecked
        QCOMPARE(levelsOf(drawing), accept ? edited : before);
        // The edit checks the box: Ok therefore clears the option, while Cancel leaves it on as
        // set above.
        QCOMPARE(bool(drawing->drawingOptions() & AbstractDrawing::PerLineColors), !accept);
        QVERIFY(!window->findChild<StyledLevelListEditDialog *>()); // destroyed either way
    }

    void removingTheDrawingClosesTheEditorUnchanged()
    {
        AbstractDrawing *fib = drawSelected(ui->actionFibTool, 2);
        QVERIFY(fib);
        bool closed = false;
        QVERIFY(editLevels([&](StyledLevelListEditDialog *dialog) {
            // Gives the editor a pending change before its drawing goes away.
            dialog->setLevels(styledLevels({0.25}));
            chart->pricePane()->removeDrawing(fib);
            // Read straight after the removal, with no events processed between: the editor has to
            // be closed by the time removeDrawing returns.
            closed = !dialog->isVisible() && dialog->result() == QDialog::Rejected;
            if (!closed)
                dialog->accept(); // let the test end
        }));
        QVERIFY(closed);
        // Only the pointer's value is compared; the removed drawing is not read again.
        QVERIFY(!chart->pricePane()->drawings().contains(fib));
    }

    // Levels edited on one drawing, saved as a preset and loaded onto another.
    void presetCarriesLevelsToAnotherDrawing()
    {
        AbstractDrawing *first = drawSelected(ui->actionFibTool, 2);
        QVector<StyledLevel> mine = styledLevels({0, 0.382, 0.5, 0.618, 1, 1.272});
        // Index 3 is the level 0.618 and index 4 the level 1. Colour, width and the enabled flag
        // each differ somewhere, so the preset has to carry more than the ratios.
        mine[3].color = QColor(Qt::darkYellow);
        mine[3].width = 2;
        mine[4].enabled = false;
        QVERIFY(editLevels([&](StyledLevelListEditDialog *dialog) {
            dialog->setLevels(mine);
            // The preset is saved from the open editor, before its levels are accepted into the
            // drawing.
            QVERIFY(dialog->saveLevelsPreset(QStringLiteral("My levels")));
            dialog->accept();
        }));
        QCOMPARE(levelsOf(first), mine);

        AbstractDrawing *second = drawSelected(ui->actionFibTool, 2);
        QVERIFY(second != first);
        // If the new drawing already had these levels, the last comparison would prove nothing.
        QVERIFY(levelsOf(second) != mine);
        QVERIFY(editLevels([&](StyledLevelListEditDialog *dialog) {
            // The menu is never opened on screen, so the signal that opening it would send is sent
            // by hand before its entries are read.
            emit dialog->presetsMenu()->aboutToShow();
            // value(0) gives null for an empty menu, which the next check reports.
            QAction *entry = dialog->presetsMenu()->actions().value(0);
            QVERIFY(entry);
            QCOMPARE(entry->text(), QStringLiteral("My levels"));
            entry->trigger();
            dialog->accept();
        }));
        QCOMPARE(levelsOf(second), mine);
    }

    // The INI form's save command: same dialog and values, an .ini file read back by the loader.
    void iniSaveCommandRoundTrips()
    {
        AbstractDrawing *line = drawSelected(ui->actionLineTool, 2);
        QVERIFY(line);
        const QPen pen(QBrush(QColor(0x00, 0x84, 0xd1, 200)), 3, Qt::DashDotLine, Qt::SquareCap, Qt::BevelJoin);
        bars()->penToolSet()->setPen(pen);
        bars()->extendLeftCheckBox()->setChecked(true);
        const QString path = QDir(FormatBarSync::stylePresetFolder()).filePath(QStringLiteral("Blue dash.ini"));
        // Removed first, so that finding the file later proves this save wrote it. The path
        // matches the name typed into the dialog, with .ini added.
        QFile::remove(path);
        bool asked = false;
        QTimer::singleShot(0, window, [&] {
            auto *dialog = window->findChild<SaveStylePresetDialog *>();
            if (!dialog)
                return;
            asked = true;
            // The box checked in the bar above has reached the dialog.
            QVERIFY(dialog->isExtendLeftEnabled());
            dialog->findChild<QCheckBox *>(QStringLiteral("includeFill"))->setChecked(false);
            dialog->findChild<QCheckBox *>(QStringLiteral("includeExtendLeft"))->setChecked(true);
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("saveAsName")), QStringLiteral("Blue dash"));
            dialog->accept();
        });
        formatBar()->saveStylePreset();
        QVERIFY(asked);
        QVERIFY(QFile::exists(path));
        {
            // The block ends this QSettings before the loader opens the same file.
            QSettings ini(path, QSettings::IniFormat);
            QCOMPARE(ini.value(QStringLiteral("stylePreset/version")).toInt(), 1);
            // The text form has no alpha; the comparison with pen.color() further down still
            // expects the 200, so it has to survive the round trip as well.
            QCOMPARE(ini.value(QStringLiteral("stylePreset/line/color")).toString(), QStringLiteral("#0084d1"));
            QCOMPARE(ini.value(QStringLiteral("stylePreset/line/style")).toInt(), int(Qt::DashDotLine));
            QCOMPARE(ini.value(QStringLiteral("stylePreset/extend/extendL")).toInt(), 1);
            // A part that is not included has no key at all, rather than a zero, and the loader
            // returns it as an unset optional.
            QVERIFY(!ini.contains(QStringLiteral("stylePreset/fill/color")));
            QVERIFY(!ini.contains(QStringLiteral("stylePreset/extend/extendR")));
        }
        const std::optional<StylePreset> read = StylePreset::readFile(path);
        QVERIFY(read && read->pen && !read->brush);
        QCOMPARE(read->pen->color(), pen.color());
        QCOMPARE(read->pen->widthF(), 3.0);
        QCOMPARE(*read->extendLeft, true);
        QVERIFY(!read->extendRight);

        // Loading it through the Styles menu restyles the selected line.
        bars()->penToolSet()->setPen(QPen(Qt::black, 1));
        // The pen and this box now differ from the preset, so the values checked on the line can
        // only come from loading it.
        bars()->extendLeftCheckBox()->setChecked(false);
        QVERIFY(formatBar()->loadStylePreset(path));
        QCOMPARE(line->pen().color(), pen.color());
        QCOMPARE(line->pen().style(), Qt::DashDotLine);
        QVERIFY(line->drawingOptions() & AbstractDrawing::ExtendLeft);
        QCOMPARE(formatBar()->lastStylePresetName(), QStringLiteral("Blue dash"));
        // init empties only the level preset folder, so this test clears away its own file.
        QFile::remove(path);
    }
};

VANTOREL_TEST_CLASS(tst_LevelsCommand)
#include "tst_LevelsCommand.moc"
