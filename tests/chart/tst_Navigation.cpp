/*
 * Checks how the user moves and scales the view: dragging with the hand tool, the wheel, the zoom
 * keys and dragging on the axes. Each test starts on a fresh pane showing bars 100 to 150 and
 * prices 1.0 to 1.2, sends input to the canvas or an axis widget, and compares the bounds of the
 * scales before and after. Expected values are worked out from the scale as it was before the
 * input, because the input changes the very mapping they depend on.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "DrawingFixture.h"
#include "chart/CandlePlot.h"
#include "chart/interaction/ChartPaneToolSet.h"
#include "chart/interaction/PlotAxisScaler.h"
#include "chart/interaction/PlotPanner.h"

#include <QSignalSpy>
#include <QTest>
#include <qwt_scale_widget.h>

using namespace drawingtest;

class tst_Navigation : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChartHost> host;
    CandlePlot *pane = nullptr;
    ChartPaneToolSet *tools = nullptr;

    // Reads the current scale division each time, so a value needed from before an action must be
    // stored first.
    double lower(int axis) const { return pane->axisScaleDiv(axis).lowerBound(); }
    double upper(int axis) const { return pane->axisScaleDiv(axis).upperBound(); }
    double barPixels() const
    {
        // The length of the canvas in pixels divided by the number of bars in view, which gives
        // the width of one bar.
        return pane->canvasMap(QwtPlot::xBottom).pDist() / (upper(QwtPlot::xBottom) - lower(QwtPlot::xBottom));
    }

private slots:
    void init()
    {
        pane = walkPane(host, 100, 150);
        tools = ChartPaneToolSet::of(pane);
    }
    void cleanup() { host.reset(); }

    void pannerStopsAtTheBars_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("limitLower");
        // Both limits keep the width of 50 bars: -40 to 10 at the old end, 189 to 239 at the new
        // one, where the last bar is 199 and 199 - 10 = 189.
        QTest::addColumn<double>("limitUpper");
        // Dragging right shows older bars; the view never ends before bar 10.
        QTest::newRow("towards older bars") << 1 << -40.0 << 10.0;
        // Dragging left shows newer bars; the view never starts after the last bar less 10.
        QTest::newRow("towards newer bars") << -1 << 189.0 << 239.0;
    }
    void pannerStopsAtTheBars()
    {
        QFETCH(int, direction);
        QFETCH(double, limitLower);
        QFETCH(double, limitUpper);
        host->setTool(Vantorel::HandTool, 0);
        QWidget *canvas = pane->canvas();
        QSignalSpy activated(tools->panner(), &PlotPanner::activated);
        const QPoint start = canvas->rect().center();
        press(canvas, start);
        // One signal comes with the press and the second with the release, none from the moves
        // between them.
        QCOMPARE(activated.count(), 1);
        QPoint p = start;
        // 40 moves of 200 pixels make 8000 pixels, far more than needed to reach either limit. The
        // small vertical part shows that a slanted drag is held to the same time limits.
        for (int i = 0; i < 40; ++i) {
            p += QPoint(direction * 200, 3);
            moveTo(canvas, p, Qt::LeftButton);
        }
        release(canvas, p);
        QCOMPARE(activated.count(), 2);
        QCOMPARE(upper(QwtPlot::xBottom) - lower(QwtPlot::xBottom), 50.0);
        QCOMPARE(lower(QwtPlot::xBottom), limitLower);
        QCOMPARE(upper(QwtPlot::xBottom), limitUpper);
    }

    void wheelScrolls_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("overCanvas");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("time axis, any tool") << int(Vantorel::DrawingTool) << false << true;
        QTest::newRow("canvas, hand tool") << int(Vantorel::HandTool) << true << true;
        QTest::newRow("canvas, other tool") << int(Vantorel::SelectionTool) << true << false;
    }
    void wheelScrolls()
    {
        QFETCH(int, tool);
        QFETCH(bool, overCanvas);
        QFETCH(bool, scrolls);
        host->setTool(Vantorel::ChartAction(tool), 0);
        const double before = lower(QwtPlot::xBottom);
        // A wheel delta of 120 scrolls by 120 pixels, so the number of bars depends on the width
        // of one bar.
        const double bars = 120 / barPixels();
        QWidget *w = overCanvas ? pane->canvas() : pane->axisWidget(QwtPlot::xBottom);
        // A positive delta goes to older bars, so the lower bound falls by that number of bars.
        wheel(w, w->rect().center(), 120);
        if (scrolls)
            QVERIFY2(std::abs(lower(QwtPlot::xBottom) - (before - bars)) < 1e-6,
                     qPrintable(QString::number(lower(QwtPlot::xBottom))));
        else
            QCOMPARE(lower(QwtPlot::xBottom), before);
        // Scrolling shifts the view and must never change its width.
        QCOMPARE(upper(QwtPlot::xBottom) - lower(QwtPlot::xBottom), 50.0);
    }

    void zoomKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("+") << int(Qt::Key_Plus);
        QTest::newRow("=") << int(Qt::Key_Equal);
    }
    void zoomKeys()
    {
        QFETCH(int, key);
        // Qualified because the local variable key hides the helper function of the same name.
        drawingtest::key(pane->canvas(), key);
        // In about the right end: the newest bars stay in place.
        QCOMPARE(upper(QwtPlot::xBottom), 150.0);
        QVERIFY(lower(QwtPlot::xBottom) > 100.0);
        // The zoom keys act on time alone; the price scale keeps its bounds.
        QCOMPARE(lower(QwtPlot::yRight), 1.0);
        QCOMPARE(upper(QwtPlot::yRight), 1.2);
    }

    void ctrlWheelZoomsTimeOnly()
    {
        // A step of -120 widens the view by the factor 1.1 with the right end held: 50 becomes 55
        // bars and the lower bound 95.
        wheel(pane->canvas(), pane->canvas()->rect().center(), -120, Qt::ControlModifier);
        QCOMPARE(upper(QwtPlot::xBottom), 150.0);
        QVERIFY(std::abs(lower(QwtPlot::xBottom) - (150 - 50 * 1.1)) < 1e-9);
        QCOMPARE(lower(QwtPlot::yRight), 1.0);
        // The opposite step divides by the same factor, so the view returns to exactly 100 and the
        // next step starts from the original width.
        wheel(pane->canvas(), pane->canvas()->rect().center(), 120, Qt::ControlModifier);
        QVERIFY(std::abs(lower(QwtPlot::xBottom) - 100) < 1e-9);
        // Half a wheel step zooms by the square root.
        wheel(pane->canvas(), pane->canvas()->rect().center(), -60, Qt::ControlModifier);
        QVERIFY(std::abs(lower(QwtPlot::xBottom) - (150 - 50 * std::sqrt(1.1))) < 1e-9);
    }

    void axisDrags_data()
    {
        QTest::addColumn<int>("axis");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("pixels"); // along the axis: right for the time axis, up for prices
        QTest::newRow("time axis right one bar") << int(QwtPlot::xBottom) << int(Qt::LeftButton) << 1;
        QTest::newRow("price axis up") << int(QwtPlot::yRight) << int(Qt::LeftButton) << 30;
        QTest::newRow("right button") << int(QwtPlot::xBottom) << int(Qt::RightButton) << 1;
    }
    void axisDrags()
    {
        QFETCH(int, axis);
        QFETCH(int, button);
        QFETCH(int, pixels);
        QWidget *w = pane->axisWidget(axis);
        const bool time = axis == QwtPlot::xBottom;
        // For the time axis the column counts bars, turned here into whole pixels. For the price
        // axis it is already in pixels.
        const int step = time ? qRound(barPixels()) * pixels : pixels;
        const QPoint from = w->rect().center();
        const QPoint to = from + (time ? QPoint(step, 0) : QPoint(0, -step));
        // Taken before the drag, because afterwards the same pixels stand for other values. It is
        // positive in both directions used here, right and up.
        const double delta = time ? pane->invTransform(axis, to.x()) - pane->invTransform(axis, from.x())
                                  : pane->invTransform(axis, to.y()) - pane->invTransform(axis, from.y());
        QSignalSpy scaled(tools->axisScaler(), &PlotAxisScaler::axisScaled);
        const double lo = lower(axis), hi = upper(axis);
        press(w, from, Qt::MouseButton(button));
        moveTo(w, to, Qt::MouseButton(button));
        release(w, to, Qt::MouseButton(button));
        // Other buttons must neither scale nor signal, so the remaining checks apply to the left
        // button only.
        if (button != Qt::LeftButton) {
            QCOMPARE(scaled.count(), 0);
            QCOMPARE(lower(axis), lo);
            return;
        }
        QCOMPARE(scaled.count(), 1);
        if (time) {
            // Anchored left: the lower end moves by twice the drag.
            QVERIFY(std::abs(lower(axis) - (lo + 2 * delta)) < 1e-9);
            QCOMPARE(upper(axis), hi);
        } else {
            // Both ends move towards each other by the dragged price distance, so the middle of
            // the range stays where it is.
            QVERIFY(std::abs(lower(axis) - (lo + delta)) < 1e-9);
            QVERIFY(std::abs(upper(axis) - (hi - delta)) < 1e-9);
            // The price pane stops fitting its prices.
            QVERIFY(!pane->autoScale());
        }
    }

    void axisNeverInvertsOrCollapses_data()
    {
        QTest::addColumn<int>("axis");
        QTest::newRow("time axis") << int(QwtPlot::xBottom);
        QTest::newRow("price axis") << int(QwtPlot::yRight);
    }
    void axisNeverInvertsOrCollapses()
    {
        QFETCH(int, axis);
        QWidget *w = pane->axisWidget(axis);
        const bool time = axis == QwtPlot::xBottom;
        QPoint p = w->rect().center();
        press(w, p);
        // 60 moves of 40 pixels are 2400 pixels in the narrowing direction, enough to push the
        // ends past each other if nothing stopped them.
        for (int i = 0; i < 60; ++i) {
            p += time ? QPoint(40, 0) : QPoint(0, -40);
            moveTo(w, p, Qt::LeftButton);
        }
        release(w, p);
        QVERIFY(upper(axis) > lower(axis));
        // The time axis keeps at least two bars in view; for prices the check asks only for a
        // range above zero.
        if (time)
            QVERIFY(upper(axis) - lower(axis) >= 2.0);
        else
            QVERIFY(upper(axis) - lower(axis) > 0);
        // A drag back widens it again.
        const double width = upper(axis) - lower(axis);
        // A new drag at the narrowest state makes sure the limit does not leave the axis stuck.
        press(w, p);
        moveTo(w, p - (time ? QPoint(40, 0) : QPoint(0, -40)), Qt::LeftButton);
        release(w, p);
        QVERIFY(upper(axis) - lower(axis) > width);
    }
};

VANTOREL_TEST_CLASS(tst_Navigation)
#include "tst_Navigation.moc"
