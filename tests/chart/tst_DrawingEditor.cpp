/*
 * Drives the drawing editor of a chart pane with simulated mouse presses, moves and releases, then
 * reads back the edited drawing, its handle index and its points. The helper segment() puts a
 * two-point drawing on the pane, and at() turns a bar and price into the canvas pixel to aim at.
 * The slots share one host, rebuilt around each of them, and the pen tool is switched on before
 * each begins. Slots that depend on exact positions also fix the magnet's state first, because
 * snapping would move the dragged point.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "DrawingFixture.h"
#include "chart/CandleColumns.h"
#include "chart/CandlePlot.h"
#include "chart/drawings/AbstractDrawing.h"
#include "chart/interaction/ChartPaneToolSet.h"
#include "chart/interaction/DrawingEditor.h"
#include "chart/interaction/Magnet.h"
#include "chart/interaction/PlotItemEditor.h"

#include <QTest>

using namespace drawingtest;
using drawingobjects::AbstractDrawing;

class tst_DrawingEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChartHost> host;
    // Both pointers are reached through the host and are set again by init(); they must not be
    // used once cleanup() has reset it.
    CandlePlot *pane = nullptr;
    DrawingEditor *editor = nullptr;

    AbstractDrawing *segment(const QPointF &a, const QPointF &b)
    {
        return drawAs<AbstractDrawing>(*host, pane, 0, {a, b}, QPen(), QBrush(), 0);
    }
    QPoint at(double x, double y) const { return canvasPoint(pane, x, y); }

private slots:
    void init()
    {
        pane = walkPane(host);
        editor = ChartPaneToolSet::of(pane)->drawingEditor();
        host->setTool(Vantorel::PenTool, 0);
    }
    void cleanup() { host.reset(); }

    void onlyWithThePenTool()
    {
        QVERIFY(editor->isEnabled());
        // Leaving the pen tool disables this editor and hands the pane to the plot item editor,
        // which takes the selection mode.
        host->setTool(Vantorel::SelectionTool, 0);
        QVERIFY(!editor->isEnabled());
        QCOMPARE(ChartPaneToolSet::of(pane)->plotItemEditor()->mode(), Vantorel::SelectionTool);
        QVERIFY(ChartPaneToolSet::of(pane)->plotItemEditor()->isEnabled());
    }

    void dragsTheNearestHandle()
    {
        MagnetGuard magnet(false);
        AbstractDrawing *d = segment({120, 1.05}, {140, 1.15});
        // The press lands about 3.6 pixels off the second point, near enough to grab it. The
        // release at 160.3 is rounded to bar 160, while the price may differ a little because a
        // pixel stands for a small price range.
        drag(pane->canvas(), at(140, 1.15) + QPoint(3, 2), at(160.3, 1.10));
        QCOMPARE(editor->editedDrawing(), d);
        QCOMPARE(editor->handleIndex(), 1);
        QCOMPARE(d->p1(), QPointF(120, 1.05));
        // Re-anchored on its bar at the release.
        QCOMPARE(d->p2().x(), 160.0);
        QVERIFY(std::abs(d->p2().y() - 1.10) < 0.001);
        QVERIFY(d->isSelected());
        QVERIFY(d->isVisible());
    }

    void missedPressDeselects()
    {
        AbstractDrawing *d = segment({120, 1.05}, {140, 1.15});
        click(pane->canvas(), at(120, 1.05));
        QCOMPARE(editor->editedDrawing(), d);
        QVERIFY(d->isSelected());
        // 12 pixels from every handle.
        press(pane->canvas(), at(120, 1.05) + QPoint(-12, 0));
        QCOMPARE(editor->editedDrawing(), nullptr);
        QCOMPARE(editor->handleIndex(), -1);
        QVERIFY(!d->isSelected());
        release(pane->canvas(), at(120, 1.05) + QPoint(-12, 0));
    }

    void higherDrawingWinsATie()
    {
        AbstractDrawing *lower = segment({120, 1.05}, {140, 1.15});
        AbstractDrawing *higher = segment({140, 1.15}, {160, 1.05});
        // Both drawings have a handle at the same pixel: index 1 of the lower one and index 0 of
        // the higher one. The index therefore confirms which was taken.
        higher->setZ(lower->z() + 1);
        press(pane->canvas(), at(140, 1.15));
        QCOMPARE(editor->editedDrawing(), higher);
        QCOMPARE(editor->handleIndex(), 0);
        release(pane->canvas(), at(140, 1.15));
    }

    void magnetPullsTheHandle()
    {
        MagnetGuard magnet(true);
        AbstractDrawing *d = segment({120, 1.05}, {140, 1.15});
        const TACandles &bars = *pane->samples();
        const double high = candleHighs(bars)[150];
        // The target is 0.3 bars left of bar 150 and 5 pixels below its high, so an unsnapped
        // point would match neither the bar nor, in general, one of its prices.
        const QPoint target = at(149.7, high) + QPoint(0, 5);
        press(pane->canvas(), at(140, 1.15));
        moveTo(pane->canvas(), target, Qt::LeftButton);
        QCOMPARE(d->p2().x(), 150.0);
        const QList<double> prices{candleOpens(bars)[150], high, candleLows(bars)[150], candleCloses(bars)[150]};
        QVERIFY(prices.contains(d->p2().y()));
        // Checked before the release: the snap already applies while the handle moves, and gives
        // what snapToCandle gives for the same pixel.
        QCOMPARE(d->p2(), snapToCandle(plotPoint(pane, target), pane));
        release(pane->canvas(), target);
    }

    void handleDragPaintsOnTheOverlay()
    {
        MagnetGuard magnet(false);
        segment({120, 1.05}, {140, 1.15});
        auto *probe = new PaintProbe;
        probe->attach(pane);
        renderCanvas(pane);
        press(pane->canvas(), at(140, 1.15));
        QApplication::processEvents();
        // The press may repaint the plot, so the count is taken after its pending events have run.
        // Events are processed after each of the 20 moves as well, or a queued repaint could go
        // uncounted.
        const int afterPress = probe->paints;
        for (int i = 1; i <= 20; ++i) {
            moveTo(pane->canvas(), at(140 + i, 1.15), Qt::LeftButton);
            QApplication::processEvents();
        }
        QCOMPARE(probe->paints, afterPress);
        release(pane->canvas(), at(160, 1.15));
    }

    void switchingToolsDeselects()
    {
        AbstractDrawing *d = segment({120, 1.05}, {140, 1.15});
        click(pane->canvas(), at(120, 1.05));
        QVERIFY(d->isSelected());
        host->setTool(Vantorel::DrawingTool, 101);
        QVERIFY(!d->isSelected());
        QCOMPARE(editor->editedDrawing(), nullptr);
    }

    void fixedDrawingsStayFixed()
    {
        MagnetGuard magnet(false);
        AbstractDrawing *d = segment({120, 1.05}, {140, 1.15});
        // A drawing that is not movable is not picked up at all, so its point keeps the exact
        // original value with no conversion through pixels.
        d->setDrawingAttribute(AbstractDrawing::Movable, false);
        drag(pane->canvas(), at(140, 1.15), at(160, 1.10));
        QCOMPARE(editor->editedDrawing(), nullptr);
        QCOMPARE(d->p2(), QPointF(140, 1.15));
    }
};

VANTOREL_TEST_CLASS(tst_DrawingEditor)
#include "tst_DrawingEditor.moc"
