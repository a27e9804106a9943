/*
 * Drives the drawing tools as a user would: a test sets the format bar, triggers a tool's action,
 * picks points on the active chart and reads the resulting object back. The window, the chart and
 * the picking helpers come from DrawingWindowFixture, opened before and closed after every test,
 * so nothing carries over between tests. The order matters: the bar and the tool have to be set
 * before the points are picked, as the new drawing takes its state from them. Other tests go the
 * opposite way, from a selected drawing back to the bar, or look at the rubber band while a drag
 * is under way.
 */
#include "common/TestMain.h"

#include "DrawingWindowFixture.h"

#include "app/FormatBarSync.h"
#include "app/MainWindowCharts.h"
#include "app/MainWindowToolBars.h"
#include "app/VantorelMainWindow.h"
#include "app/VantorelMainWindowForm.h"
#include "chart/IndicatorPlot.h"
#include "chart/PlotMarker.h"
#include "chart/QTAChartPlot.h"
#include "chart/drawings/AbstractDrawing.h"
#include "chart/drawings/ElliottWave.h"
#include "chart/interaction/ChartPaneToolSet.h"
#include "chart/interaction/PlotPicker.h"
#include "chartwindow/QTAChartChart.h"
#include "chartwindow/TextToolDialog.h"
#include "studies/BrushToolSet.h"
#include "studies/PenToolSet.h"
#include "studies/SymbolToolSet.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>
#include <QSpinBox>
#include <qwt_symbol.h>

using drawingobjects::AbstractDrawing;

// Picking with a drawing tool of the main window creates the drawing on the active chart with
// the format bar's style and options.
class tst_MainWindowDrawingTools : public QObject, protected DrawingWindowFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and before each data row, so every row starts
    // with a window of its own. A failure here keeps the test body from running on a missing
    // window.
    void init() { QVERIFY(openWindow()); }
    void cleanup() { closeWindow(); }

    // The last column is what remains of the options after masking with 0xA, when both extend
    // boxes are ticked. The trend line takes both bits (8 + 2 = 10), the Fibonacci tool only bit 2
    // and the rectangle neither.
    void extendBoxesReachTheNewDrawing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("pointCount");
        QTest::addColumn<int>("drawingOptions");
        QTest::newRow("trend line") << QStringLiteral("actionLineTool") << 0 << 2 << 10;
        QTest::newRow("fibonacci") << QStringLiteral("actionFibTool") << 3 << 2 << 2;
        QTest::newRow("rectangle") << QStringLiteral("actionRectangleTool") << 4 << 2 << 0;
    }

    void extendBoxesReachTheNewDrawing()
    {
        QFETCH(QString, action);
        QFETCH(int, type);
        QFETCH(int, pointCount);
        QFETCH(int, drawingOptions);
        MainWindowToolBars *bars = window->findChild<MainWindowToolBars *>();
        QVERIFY(bars);
        // The boxes count even while hidden.
        bars->extendLeftCheckBox()->setChecked(true);
        // Both boxes are ticked in every row, so a tool that supports fewer options has to drop
        // the others itself. They are set before the tool is triggered and the points are picked.
        bars->extendRightCheckBox()->setChecked(true);
        window->findChild<QAction *>(action)->trigger();
        pick(points(pointCount));
        QCOMPARE(drawings().size(), 1);
        AbstractDrawing *drawing = drawings().first();
        QCOMPARE(drawing->drawingType(), type);
        // The mask keeps only bits 2 and 8, so any other option a drawing starts with does not
        // disturb the comparison.
        QCOMPARE(drawing->drawingOptions() & 0xA, drawingOptions);
        QVERIFY(drawing->isSelected());
    }

    // Degree 0 is a valid choice and must not be taken for a dismissal, which is -1. The other row
    // uses 8, along with the second wave type and its four points instead of six.
    void wavesGetTheChosenDegree_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("pointCount");
        QTest::addColumn<int>("degree");
        QTest::newRow("impulse, grand supercycle") << QStringLiteral("actionElliottImpulseWave") << 6 << 0;
        QTest::newRow("corrective, subminuette") << QStringLiteral("actionElliottCorrectiveWave") << 4 << 8;
    }

    void wavesGetTheChosenDegree()
    {
        QFETCH(QString, action);
        QFETCH(int, pointCount);
        QFETCH(int, degree);
        // The start value -1 shows up in the later comparison with the drawing's type if the
        // chooser is never called.
        int askedFor = -1;
        // The chooser receives the drawing type and returns the degree. Setting it here lets the
        // picks run through without anyone answering a question.
        window->charts()->setWaveDegreeChooser([&](int type) {
            askedFor = type;
            return degree;
        });
        window->findChild<QAction *>(action)->trigger();
        pick(points(pointCount));
        QCOMPARE(drawings().size(), 1);
        // The cast gives null if the tool made some other kind of drawing, which the next check
        // turns into a failure instead of a crash.
        auto *wave = dynamic_cast<drawingobjects::ElliottWave *>(drawings().first());
        QVERIFY(wave);
        QCOMPARE(askedFor, wave->drawingType());
        QCOMPARE(wave->waveSize(), degree);
    }

    void dismissedWaveLeavesNothing()
    {
        // A chooser result of -1 stands for a dismissed choice, and the wave must then be dropped
        // even though all six points were picked.
        window->charts()->setWaveDegreeChooser([](int) { return -1; });
        ui->actionElliottImpulseWave->trigger();
        pick(points(6));
        QVERIFY(drawings().isEmpty());
        // The pane is asked as well as the helper's list, so a wave that was attached to the pane
        // but is missing from that list is also noticed.
        QVERIFY(chart->pricePane()->drawings().isEmpty());
        // The chart stays usable: the next trend line is drawn and selected.
        ui->actionLineTool->trigger();
        pick(points(2));
        QCOMPARE(drawings().size(), 1);
    }

    void toolsWithoutDrawingsCreateNothing()
    {
        // The measure tool makes no drawing, and neither an empty list of points nor a direct call
        // to createLineStudy may put one on the pane.
        ui->actionMeasureTool->trigger();
        chart->createDrawing({}); // nothing picked yet: no item
        window->charts()->createLineStudy();
        QVERIFY(chart->pricePane()->drawings().isEmpty());
        // Either tool may be checked at the end; the test only demands that it is one of the two.
        QVERIFY(ui->actionHandTool->isChecked() || ui->actionMeasureTool->isChecked());
    }

    // One pick opens the dialog without blocking, so the test can go on while it is visible. The
    // marker exists only after the dialog is accepted.
    void textToolOpensItsDialogAndKeepsTheTool()
    {
        ui->actionTypeTool->trigger();
        pick(points(1));
        auto *dialog = chart->findChild<TextToolDialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(ui->actionTypeTool->isChecked());
        // The tool's own key must not turn up among the text options that the dialog hands out.
        QVERIFY(!dialog->options().contains(QStringLiteral("drawingTool")));
        dialog->setText(QStringLiteral("Breakout"));
        // Accepting creates the marker during the call, which is why the pane can be read on the
        // next line without waiting.
        dialog->accept();
        QCOMPARE(chart->pricePane()->drawings().size(), 1);
        auto *marker = dynamic_cast<PlotMarker *>(chart->pricePane()->drawings().first());
        QVERIFY(marker);
        QCOMPARE(marker->label().text(), QStringLiteral("Breakout"));
    }

    void newDrawingsTakeTheBarsStyle()
    {
        // Pen and brush get different colours and different opacities (180 and 90), so a mix-up of
        // the two or a lost alpha value is seen.
        bars()->penToolSet()->setColor(QColor(200, 10, 10, 180));
        bars()->brushToolSet()->setColor(QColor(10, 200, 10, 90));
        AbstractDrawing *rectangle = draw(ui->actionRectangleTool, 2);
        QVERIFY(rectangle);
        QCOMPARE(rectangle->pen().color(), QColor(200, 10, 10, 180));
        // The width was not set by the test, so it is compared with whatever the bar currently
        // holds.
        QCOMPARE(rectangle->pen().width(), bars()->penToolSet()->pen().width());
        QCOMPARE(rectangle->brush().color(), QColor(10, 200, 10, 90));
        // The retracement never fills.
        AbstractDrawing *fib = draw(ui->actionFibTool, 2);
        QVERIFY(fib);
        QCOMPARE(fib->pen().color(), QColor(200, 10, 10, 180));
    }

    // A new drawing is selected at once, so the bar acts on it without a further click. The same
    // change also becomes the style for the drawings that follow.
    void barChangesRestyleTheSelection()
    {
        AbstractDrawing *rectangle = draw(ui->actionRectangleTool, 2);
        QVERIFY(rectangle);
        QVERIFY(rectangle->isSelected());
        bars()->penToolSet()->setColor(QColor(1, 2, 3));
        QCOMPARE(rectangle->pen().color(), QColor(1, 2, 3));
        // The default colours go to the selected rectangle and to the bar together: the pen gets
        // opacity 200 and the brush opacity 100.
        ui->actionDefaultColorsTool->trigger();
        QCOMPARE(rectangle->pen().color(), QColor(0x00, 0x84, 0xD1, 200));
        QCOMPARE(rectangle->brush().color(), QColor(0x83, 0xCA, 0xFF, 100));
        // The next trend line is drawn in the same stroke.
        AbstractDrawing *line = draw(ui->actionLineTool, 2);
        QVERIFY(line);
        QCOMPARE(line->pen().color(), QColor(0x00, 0x84, 0xD1, 200));
    }

    // Only the red, green and blue values change sides. The pen goes from (255,0,0,255) to
    // (0,0,255,255) and the brush from (0,0,255,100) to (255,0,0,100), so a translucent fill stays
    // translucent.
    void swapColorsKeepsEachSidesOpacity()
    {
        bars()->penToolSet()->setColor(QColor(255, 0, 0, 255));
        bars()->brushToolSet()->setColor(QColor(0, 0, 255, 100));
        ui->actionSwapColorsTool->trigger();
        QCOMPARE(bars()->penToolSet()->pen().color(), QColor(0, 0, 255, 255));
        QCOMPARE(bars()->brushToolSet()->brush().color(), QColor(255, 0, 0, 100));
    }

    void selectionLoadsTheBar()
    {
        AbstractDrawing *fib = draw(ui->actionFibTool, 2);
        QVERIFY(fib);
        // The drawing is changed directly here, not through the bar, so the bar's old values
        // cannot satisfy the checks below. They pass only if the bar reads the selected drawing.
        fib->setDrawingOption(AbstractDrawing::ExtendRight, true);
        fib->setPen(QPen(QColor(9, 99, 199), 2, Qt::DashLine));
        ui->actionHandTool->trigger();
        window->charts()->formatBar()->updateControlPanelDisplay(chart);
        QVERIFY(bars()->levelsAction()->isVisible());
        QVERIFY(bars()->extendRightAction()->isVisible());
        QVERIFY(bars()->extendRightCheckBox()->isChecked());
        // The retracement offers Extend Right but not Extend Left, so the left box has to stay
        // hidden while the right one shows.
        QVERIFY(!bars()->extendLeftAction()->isVisible());
        QCOMPARE(bars()->penToolSet()->pen().color(), QColor(9, 99, 199));
        QCOMPARE(bars()->penToolSet()->pen().style(), Qt::DashLine);

        // Cycle lines show Extend Left although their tool never does.
        AbstractDrawing *cycles = draw(ui->actionCycleLinesTool, 2);
        QVERIFY(cycles);
        window->charts()->formatBar()->updateControlPanelDisplay(chart);
        QVERIFY(bars()->extendLeftAction()->isVisible());
        QVERIFY(!bars()->levelsAction()->isVisible());
    }

    void extendClickChangesTheLastSelectedDrawing()
    {
        AbstractDrawing *line = draw(ui->actionLineTool, 2);
        QVERIFY(line);
        QCOMPARE(line->drawingOptions() & AbstractDrawing::ExtendLeft, 0);
        // The line tool is chosen again, so the click comes while a drawing tool was the last
        // thing triggered. The finished line must change all the same.
        ui->actionLineTool->trigger();
        // A click toggles the box and emits clicked, as a user's would. The first sets the option
        // on the line and the second clears it again.
        bars()->extendLeftCheckBox()->click();
        QVERIFY(line->drawingOptions() & AbstractDrawing::ExtendLeft);
        bars()->extendLeftCheckBox()->click();
        QCOMPARE(line->drawingOptions() & AbstractDrawing::ExtendLeft, 0);
        // Set by code (following a selection) the box changes no drawing.
        bars()->extendLeftCheckBox()->setChecked(true);
        QCOMPARE(line->drawingOptions() & AbstractDrawing::ExtendLeft, 0);
    }

    void symbolToolUsesTheSymbolSet()
    {
        // The size is chosen before the tool is triggered and the single point picked. A spin box
        // value of 12 becomes a symbol of 12 by 12.
        bars()->symbolToolSet()->sizeSpinBox()->setValue(12);
        ui->actionSymbolTool->trigger();
        QVERIFY(bars()->symbolToolSetAction()->isVisible());
        pick(points(1));
        QCOMPARE(chart->pricePane()->drawings().size(), 1);
        auto *marker = dynamic_cast<PlotMarker *>(chart->pricePane()->drawings().first());
        QVERIFY(marker);
        // The symbol is held by pointer, so its presence is checked before its size and style are
        // read.
        QVERIFY(marker->symbol());
        QCOMPARE(marker->symbol()->size(), QSize(12, 12));
        QCOMPARE(int(marker->symbol()->style()), 7);
    }

    // The preview of a drawing under way is drawn in the Stroke's pen: on the panes of a chart
    // made before the choice, on a study pane added after it and on a chart made after it.
    void drawingPreviewFollowsTheStroke()
    {
        // The colour is opaque and is set before the drag, so both the picker's pen and the pixels
        // on the canvas can be compared with it.
        const QColor chosen(200, 30, 60);
        bars()->penToolSet()->setColor(chosen);
        ui->actionLineTool->trigger();
        PlotPicker *picker = ChartPaneToolSet::of(chart->pricePane())->picker();
        QWidget *canvas = chart->pricePane()->canvas();
        const QPoint from(100, 80), to(300, 200);
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
        // The move is built by hand to carry the held left button: a move has no button of its
        // own, so the first button argument is NoButton and the second, the state, is LeftButton.
        // sendEvent delivers it before returning.
        QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        QVERIFY(picker->isActive());
        QCOMPARE(picker->rubberBandPen().color(), chosen);
        QCOMPARE(picker->rubberBandPen().width(), bars()->penToolSet()->pen().width());
        // The line under way is seen in that colour half way along.
        const QImage shown = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
        bool seen = false;
        // The middle of (100,80) and (300,200) is (200,140), a point the straight line passes
        // through. The loops search the 5 by 5 pixels around it, so rounding of the line by a
        // pixel does no harm, and stop at the first match.
        const QPoint middle = (from + to) / 2;
        for (int dy = -2; dy <= 2 && !seen; ++dy)
            for (int dx = -2; dx <= 2 && !seen; ++dx)
                seen = QColor(shown.pixel(middle + QPoint(dx, dy))).rgb() == chosen.rgb();
        QVERIFY(seen);
        // The button was never released, so Escape is sent to leave the drag before a study pane
        // is added.
        QTest::keyClick(canvas, Qt::Key_Escape);

        ui->actionRelativeStrengthIndex->trigger();
        QVERIFY(!chart->indicatorPanes().isEmpty());
        QCOMPARE(ChartPaneToolSet::of(chart->indicatorPanes().last())->picker()->rubberBandPen().color(), chosen);

        // The new chart becomes the active one, and it has to start with the stroke chosen before
        // it existed.
        ui->actionNewChart->trigger();
        QTAChartChart *second = window->charts()->activeChart();
        QVERIFY(second && second != chart);
        QCOMPARE(ChartPaneToolSet::of(second->pricePane())->picker()->rubberBandPen().color(), chosen);
        // A fully transparent stroke leaves the preview as it was.
        bars()->penToolSet()->setColor(QColor(0, 0, 0, 0));
        QCOMPARE(ChartPaneToolSet::of(second->pricePane())->picker()->rubberBandPen().color(), chosen);
    }
};

// The moc file has to be included after the class because Q_OBJECT stands in a source file, not in
// a header.
VANTOREL_TEST_CLASS(tst_MainWindowDrawingTools)
#include "tst_MainWindowDrawingTools.moc"
