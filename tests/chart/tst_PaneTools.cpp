/*
 * Checks how a pane and its set of tools work together: which tools each chart action turns on,
 * how one tool pauses another while it is in use, and how pane settings reach the tools. Each test
 * starts on a fresh pane showing bars 100 to 150, then switches tools or sends events to the
 * canvas and the axis widgets. Results are read from the tools' enabled and active states, from
 * signals and scale bounds, and once from the screen itself. Several tests depend on order, since
 * a signal spy counts only what happens after it is created.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "DrawingFixture.h"
#include "chart/CandlePlot.h"
#include "chart/ScaleDraw.h"
#include "chart/drawings/DrawingFactory.h"
#include "chart/interaction/ChartPaneToolSet.h"
#include "chart/interaction/CrossHairPlotPicker.h"
#include "chart/interaction/DrawingEditor.h"
#include "chart/interaction/MeasurePlotPicker.h"
#include "chart/interaction/PlotDraftingScale.h"
#include "chart/interaction/PlotItemEditor.h"
#include "chart/interaction/PlotMagnifier.h"
#include "chart/interaction/PlotPanner.h"
#include "chart/interaction/PlotPicker.h"

#include <QAction>
#include <QEnterEvent>
#include <QActionGroup>
#include <QSignalSpy>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_widget.h>
#include <algorithm>
#include <limits>

using namespace drawingtest;

namespace {
// Sees the events the pane's filter lets through on a widget (it sits behind that filter).
class PassedEvents : public QObject
{
public:
    // The widget and the filter must outlive this object; both are used through plain pointers.
    // The filter must already be installed on the widget, as it is put back here.
    PassedEvents(QWidget *widget, QObject *paneFilter) : m_widget(widget), m_pane(paneFilter)
    {
        // Qt runs the filter installed last first. Taking the pane's filter out and adding it
        // again after this one puts it in front, so only events it lets through arrive here.
        widget->removeEventFilter(paneFilter);
        widget->installEventFilter(this);
        widget->installEventFilter(paneFilter);
    }
    // Removes this object only; the pane's filter stays on the widget for the rest of the test.
    ~PassedEvents() override { m_widget->removeEventFilter(this); }
    int wheels = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Wheel)
            ++wheels;
        // Counts without consuming, so the widget still gets the event as it would without this
        // filter.
        return false;
    }

private:
    QWidget *m_widget;
    QObject *m_pane;
};
} // namespace


class tst_PaneTools : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChartHost> host;
    CandlePlot *pane = nullptr;
    ChartPaneToolSet *tools = nullptr;

    double lower(int axis) const { return pane->axisScaleDiv(axis).lowerBound(); }
    double upper(int axis) const { return pane->axisScaleDiv(axis).upperBound(); }
    // The lowest low of the bars the time scale shows.
    double visibleLow() const
    {
        const QSharedPointer<TACandles> bars = host->bars();
        // The view may start before the first bar, so a negative bound is raised to index 0.
        const int from = std::max(int(lower(QwtPlot::xBottom)), 0);
        // The end is exclusive: an upper bound of 150 takes in bar 149 as the last one. It is
        // capped at the number of bars, as the view may reach beyond them.
        const int to = std::min(qRound(upper(QwtPlot::xBottom)), bars->size());
        double low = std::numeric_limits<double>::max();
        for (int i = from; i < to; ++i)
            low = std::min(low, bars->low.at(i));
        return low;
    }

private slots:
    void init()
    {
        pane = walkPane(host, 100, 150);
        tools = ChartPaneToolSet::of(pane);
        // If this fails, Qt Test skips the test function, so the tests can use tools without
        // checking it.
        QVERIFY(tools);
    }
    void cleanup() { host.reset(); }

    // A pane gets tools only from its holder, and they take up the state the pane had by then.
    void toolsHandedOverTakeThePaneState()
    {
        CandlePlot loose;
        QVERIFY(!loose.tools());
        // Both settings are made before attach(), so the tools can know them only by reading the
        // pane's state.
        loose.setAutoScale(false);
        loose.setDisplayDigits(3);
        ChartPaneToolSet *t = ChartPaneToolSet::attach(&loose);
        QVERIFY(t);
        // The cast gives both sides the same type, which QCOMPARE needs.
        QCOMPARE(loose.tools(), static_cast<ChartPaneTools *>(t));
        // Vertical panning is allowed only while the pane does not fit the price scale itself; the
        // last two lines check the same link after the tools are attached.
        QVERIFY(t->panner()->isAxisEnabled(QwtPlot::yRight));
        QCOMPARE(t->picker()->displayDigits(), 3);
        // Attaching again returns the existing set and does not build a second one.
        QCOMPARE(ChartPaneToolSet::attach(&loose), t);
        loose.setAutoScale(true);
        QVERIFY(!t->panner()->isAxisEnabled(QwtPlot::yRight));
    }

    void newPaneTools()
    {
        // Uses its own host instead of the one from init(), so the state seen is that of a pane
        // nothing has touched.
        ChartHost fresh;
        ChartPaneToolSet *t = ChartPaneToolSet::of(fresh.pricePane());
        QCOMPARE(t->checkedTool(), Vantorel::DrawingTool);
        QVERIFY(t->chartAction(Vantorel::DrawingTool)->isChecked());
        QVERIFY(!t->plotItemEditor()->isEnabled());
        QVERIFY(!t->drawingEditor()->isEnabled());
        QVERIFY(!t->panner()->isEnabled());
        QVERIFY(!t->zoomer()->isEnabled());
        QVERIFY(t->magnifier()->isEnabled());
        QVERIFY(t->picker()->isEnabled());
        QVERIFY(t->measurePicker()->isEnabled());
        QVERIFY(t->crossHairPicker()->isEnabled());
        QVERIFY(!t->draftingScale()->isVisible());
        QCOMPARE(t->drawingFactory(), DrawingFactory::of(fresh.pricePane()));
        QStringList names;
        const auto actions = t->chartActionGroup()->actions();
        for (QAction *a : actions)
            names << a->objectName();
        // The order is checked as well as the names, and it is not the order of the action ids:
        // measure (4) and hand (5) come before zoom (3). The last action has an empty object name.
        QCOMPARE(names, QStringList({"actionSelectionTool", "actionMoveTool", "actionEraserTool", "actionMeasureTool",
                                     "actionHandTool", "actionZoomTool", "actionPenTool", ""}));
        QVERIFY(t->chartActionGroup()->isExclusive());
    }

    void switching_data()
    {
        // The action ids are enabled one after the other; the remaining columns give the state
        // after the last one.
        QTest::addColumn<QList<int>>("sequence");
        QTest::addColumn<bool>("itemEditor");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("drawingEditor");
        QTest::addColumn<bool>("panner");
        QTest::addColumn<bool>("zoomer");
        QTest::addColumn<bool>("picker");
        QTest::newRow("move then select") << QList<int>{1, 0} << true << 0 << false << false << false << true;
        // Mode 1 is also what an untouched pane has, so the pen comes first to make the change to
        // move visible.
        QTest::newRow("pen then move") << QList<int>{6, 1} << true << 1 << false << false << false << true;
        // The pen is the one tool here that runs the item editor and the drawing editor together.
        QTest::newRow("select then pen") << QList<int>{0, 6} << true << 6 << true << false << false << true;
        // Leaving the item editor turns it off but keeps its last mode, here the eraser's 2.
        QTest::newRow("eraser then drawing") << QList<int>{2, 8} << false << 2 << false << false << false << true;
        // The hand tool does not set a mode, so the editor still holds its initial 1.
        QTest::newRow("hand") << QList<int>{5} << false << 1 << false << true << false << true;
        QTest::newRow("zoom") << QList<int>{3} << false << 1 << false << false << true << true;
        QTest::newRow("measure") << QList<int>{4} << false << 1 << false << false << false << false;
        QTest::newRow("measure then drawing") << QList<int>{4, 8} << false << 1 << false << false << false << true;
        // Ids without an action are ignored: after 0, the ids 7 and 9 leave the selection tool as
        // it was.
        QTest::newRow("no action 7 or 9") << QList<int>{0, 7, 9} << true << 0 << false << false << false << true;
    }
    void switching()
    {
        QFETCH(QList<int>, sequence);
        QFETCH(bool, itemEditor);
        QFETCH(int, mode);
        QFETCH(bool, drawingEditor);
        QFETCH(bool, panner);
        QFETCH(bool, zoomer);
        QFETCH(bool, picker);
        for (int id : sequence)
            pane->enableChartAction(Vantorel::ChartAction(id));
        QCOMPARE(tools->plotItemEditor()->isEnabled(), itemEditor);
        QCOMPARE(int(tools->plotItemEditor()->mode()), mode);
        QCOMPARE(tools->drawingEditor()->isEnabled(), drawingEditor);
        QCOMPARE(tools->panner()->isEnabled(), panner);
        QCOMPARE(tools->zoomer()->isEnabled(), zoomer);
        QCOMPARE(tools->picker()->isEnabled(), picker);
    }

    void measureButtonFollowsTheTool()
    {
        // Reads the pattern anew on each call, so the same lambda shows the button before and
        // after a switch.
        auto button = [&] {
            return tools->measurePicker()->mousePattern().at(QwtEventPattern::MouseSelect1).button;
        };
        QCOMPARE(button(), Qt::MiddleButton);
        pane->enableChartAction(Vantorel::MeasureTool);
        QCOMPARE(button(), Qt::LeftButton);
        // Leaving the measure tool has to give the left button back, or the next tool's clicks
        // would start measuring.
        pane->enableChartAction(Vantorel::SelectionTool);
        QCOMPARE(button(), Qt::MiddleButton);
    }

    void wheelOverTheAxes_data()
    {
        QTest::addColumn<int>("axis");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("timeScrolls");
        QTest::addColumn<bool>("pricesScroll");
        QTest::addColumn<bool>("consumed");
        QTest::newRow("time axis") << int(QwtPlot::xBottom) << int(Qt::NoModifier) << true << false << true;
        // Without a modifier, the wheel over the price axis scrolls time just as it does over the
        // time axis.
        QTest::newRow("price axis") << int(QwtPlot::yRight) << int(Qt::NoModifier) << true << false << true;
        QTest::newRow("price axis, Ctrl") << int(QwtPlot::yRight) << int(Qt::ControlModifier) << false << true << true;
        QTest::newRow("price axis, Ctrl+Shift") << int(QwtPlot::yRight) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                                << false << true << true;
        // Shift alone is not handled: nothing scrolls and the event goes on to the widget.
        QTest::newRow("price axis, Shift") << int(QwtPlot::yRight) << int(Qt::ShiftModifier) << false << false << false;
    }
    void wheelOverTheAxes()
    {
        QFETCH(int, axis);
        QFETCH(int, modifiers);
        QFETCH(bool, timeScrolls);
        QFETCH(bool, pricesScroll);
        QFETCH(bool, consumed);
        pane->setAutoScale(true);
        pane->setAxisScale(QwtPlot::yRight, 1.0, 1.2);
        pane->replot();
        // Created after the setup, so that switching auto scale on above is not counted.
        QSignalSpy autoScale(pane, &QTAChartPlot::autoScaleChanged);
        const double x0 = lower(QwtPlot::xBottom), y0 = lower(QwtPlot::yRight);
        QWidget *w = pane->axisWidget(axis);
        // Created here so that it sits behind the pane's filter when the wheel event is sent.
        PassedEvents passed(w, pane);
        wheel(w, w->rect().center(), 120, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(lower(QwtPlot::xBottom) != x0, timeScrolls);
        if (pricesScroll)
            QVERIFY(lower(QwtPlot::yRight) != y0);
        else if (timeScrolls)
            // The price scale fits the bars now in view, in the same frame.
            QCOMPARE(lower(QwtPlot::yRight), visibleLow());
        else
            QCOMPARE(lower(QwtPlot::yRight), y0);
        // Scrolling prices by hand ends the fit, with exactly one signal; otherwise the next fit
        // would undo the scroll.
        QCOMPARE(pane->autoScale(), !pricesScroll);
        QCOMPARE(autoScale.count(), pricesScroll ? 1 : 0);
        QCOMPARE(passed.wheels == 0, consumed);
    }

    void doubleClickOnThePriceAxis()
    {
        QWidget *axis = pane->axisWidget(QwtPlot::yRight);
        pane->setAutoScale(true);
        QSignalSpy autoScale(pane, &QTAChartPlot::autoScaleChanged);
        mouse(axis, QEvent::MouseButtonDblClick, axis->rect().center());
        // With auto scale already on, the double click changes nothing and must not signal.
        QCOMPARE(autoScale.count(), 0);
        pane->setAutoScale(false);
        mouse(axis, QEvent::MouseButtonDblClick, axis->rect().center());
        // One signal comes from switching auto scale off above, the second from the double click
        // switching it on.
        QCOMPARE(autoScale.count(), 2);
        QVERIFY(pane->autoScale());
    }

    void pageKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        // A page is the full width of the view: from 100 to 150, Page Up goes on to 150 to 200,
        // towards newer bars, and Page Down back to 50 to 100.
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 150.0 << 200.0;
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 50.0 << 100.0;
    }
    void pageKeys()
    {
        QFETCH(int, key);
        QFETCH(double, from);
        QFETCH(double, to);
        pane->setAutoScale(true);
        fixView(pane, 100, 150, 1.0, 1.2);
        // Set again after fixView() so that the key is handled with auto scale on.
        pane->setAutoScale(true);
        drawingtest::key(pane->canvas(), key);
        QCOMPARE(lower(QwtPlot::xBottom), from);
        QCOMPARE(upper(QwtPlot::xBottom), to);
    }

    void cursorLocation()
    {
        QSignalSpy cursor(pane, &QTAChartPlot::cursorLocationChanged);
        QWidget *timeAxis = pane->axisWidget(QwtPlot::xBottom);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(timeAxis, &enter);
        moveTo(timeAxis, QPoint(100, 5));
        QCOMPARE(cursor.count(), 1);
        // The view starts at bar 100, so a point 100 pixels along the axis lies beyond it. The
        // time axis has no price to report and sends 0.
        QVERIFY(cursor.at(0).at(0).toDouble() > 100);
        QCOMPARE(cursor.at(0).at(1).toDouble(), 0.0);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(pane->canvas(), &leave);
        // Leaving the canvas adds two signals to the first one, and both carry zeros to clear the
        // shown position.
        QCOMPARE(cursor.count(), 3);
        QCOMPARE(cursor.at(1), (QList<QVariant>{0.0, 0.0}));
        QCOMPARE(cursor.at(2), (QList<QVariant>{0.0, 0.0}));
    }

    void cursorBoxesLeaveNoTrace()
    {
        host->applyScheme(ColorScheme(2));
        QWidget *canvas = pane->canvas();
        QWidget *priceAxis = pane->axisWidget(QwtPlot::yRight);
        QWidget *timeAxis = pane->axisWidget(QwtPlot::xBottom);
        // Grabs what is on the screen instead of rendering the widgets anew, because a fresh
        // rendering would not show old pixels left behind. Pending paint events are processed
        // first. Each image is a snapshot, so it must be taken again after every move.
        auto screen = [&] {
            QApplication::processEvents();
            return QGuiApplication::primaryScreen()->grabWindow(host->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        };
        const QColor box = pane->priceScaleDraw()->boxBrush().color();
        // The points differ in both directions, so the boxes on both axes move well clear of their
        // old places.
        const QPoint first(200, 100), second(600, 500);
        moveTo(canvas, first);
        QImage img = screen();
        // Carries the row over from the canvas to the price axis by way of global coordinates,
        // takes the middle of the axis, and maps the result to the host, whose window the image
        // shows. inTime does the same with the column.
        auto inPrice = [&](const QPoint &canvasPos) {
            const int y = priceAxis->mapFromGlobal(canvas->mapToGlobal(canvasPos)).y();
            return priceAxis->mapTo(host.get(), QPoint(priceAxis->width() / 2, y));
        };
        auto inTime = [&](const QPoint &canvasPos) {
            const int x = timeAxis->mapFromGlobal(canvas->mapToGlobal(canvasPos)).x();
            return timeAxis->mapTo(host.get(), QPoint(x, timeAxis->height() / 2));
        };
        QVERIFY(hasColorNear(img, inPrice(first), box, 3));
        QVERIFY(hasColorNear(img, inTime(first), box, 3));
        moveTo(canvas, second);
        img = screen();
        QVERIFY(hasColorNear(img, inPrice(second), box, 3));
        QVERIFY(hasColorNear(img, inTime(second), box, 3));
        // Once the boxes have moved, their colour must be gone from the old places; finding it
        // there would mean those parts were not repainted.
        QVERIFY(!hasColorNear(img, inPrice(first), box, 3));
        QVERIFY(!hasColorNear(img, inTime(first), box, 3));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(canvas, &leave);
        img = screen();
        QVERIFY(!hasColorNear(img, inPrice(second), box, 3));
        QVERIFY(!hasColorNear(img, inTime(second), box, 3));
    }

    void middleButtonMeasuresWithTheDrawingTool()
    {
        host->setTool(Vantorel::DrawingTool, 101);
        QSignalSpy measuring(tools->measurePicker(), &QwtPicker::activated);
        play(pane, "M 110,1.05");
        QCOMPARE(measuring.count(), 1);
        QVERIFY(tools->measurePicker()->isActive());
        // The drawing picker is paused while measuring, so the same movement cannot also draw. It
        // is on again after the release.
        QVERIFY(!tools->picker()->isEnabled());
        play(pane, "h 120,1.1 N 120,1.1");
        QVERIFY(!tools->measurePicker()->isActive());
        QVERIFY(tools->picker()->isEnabled());
    }

    void measuringPausesTheHandTool()
    {
        host->setTool(Vantorel::HandTool, 0);
        QVERIFY(tools->panner()->isEnabled());
        play(pane, "M 110,1.05 h 120,1.1");
        QVERIFY(!tools->panner()->isEnabled());
        play(pane, "N 120,1.1");
        // The panner comes back because the hand tool is still the chosen one; measuring
        // interrupts it and does not replace it.
        QVERIFY(tools->panner()->isEnabled());
    }

    void crosshairHidesWhilePicking()
    {
        host->setTool(Vantorel::DrawingTool, 101);
        play(pane, "h 105,1.1");
        QVERIFY(tools->crossHairPicker()->isEnabled());
        play(pane, "p 110,1.05 m 120,1.1");
        // The cross is switched off between press and release, not merely hidden, so it does not
        // follow the pointer during the pick.
        QVERIFY(!tools->crossHairPicker()->isEnabled());
        play(pane, "r 120,1.1");
        QVERIFY(tools->crossHairPicker()->isEnabled());
    }

    // Re-enabled after a pick, the cross must not come back at the press point where it was left.
    void noStaleCrosshairAfterPicking()
    {
        host->setTool(Vantorel::DrawingTool, 101);
        CrossHairPlotPicker *cross = tools->crossHairPicker();
        // Overloads exist for points, rectangles and polygons, so the wanted signal is named by
        // its argument.
        QSignalSpy ends(cross, qOverload<const QPointF &>(&QwtPlotPicker::selected));
        play(pane, "h 105,1.1");
        QVERIFY(cross->isActive());
        play(pane, "p 110,1.05 m 120,1.1 r 120,1.1");
        QVERIFY(cross->isEnabled());
        // Enabled but not active: the cross waits for the next move instead of showing a position
        // from before the pick.
        QVERIFY(!cross->isActive());
        QCOMPARE(ends.count(), 1); // the other panes' crosses end with it
        play(pane, "h 125,1.12");
        QVERIFY(cross->isActive());
        // A single point at the new position shows that the cross began afresh and did not add to
        // its old selection.
        QCOMPARE(cross->selection().size(), 1);
        QCOMPARE(cross->selection().first(), canvasPoint(pane, 125, 1.12));
    }

    // The cross reports where it starts: the pointer coming in without a move (a dialog closing
    // over the pane) puts it under the pointer at once, and so does the first move from outside.
    void crosshairReportsWhereItStarts()
    {
        CrossHairPlotPicker *cross = tools->crossHairPicker();
        QSignalSpy moves(cross, qOverload<const QPoint &>(&QwtPicker::moved));
        QWidget *canvas = pane->canvas();
        const QPoint at = canvasPoint(pane, 125, 1.12);
        // An enter event with no move after it, as when a window above the canvas closes under a
        // resting pointer.
        QEnterEvent enter(at, canvas->mapTo(canvas->window(), at), canvas->mapToGlobal(at));
        QApplication::sendEvent(canvas, &enter);
        QVERIFY(cross->isActive());
        QCOMPARE(cross->selection().size(), 1);
        QCOMPARE(cross->selection().first(), at);
        QCOMPARE(moves.count(), 1);
        // takeFirst() also empties the spy, so each of the following counts starts from zero.
        QCOMPARE(moves.takeFirst().first().toPoint(), at);

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(canvas, &leave);
        QVERIFY(!cross->isActive());
        const QPoint next = canvasPoint(pane, 110, 1.08);
        moveTo(canvas, next);
        QVERIFY(cross->isActive());
        QCOMPARE(moves.count(), 1);
        QCOMPARE(moves.takeFirst().first().toPoint(), next);
        // An entry outside the canvas (through its border) starts nothing.
        QApplication::sendEvent(canvas, &leave);
        QEnterEvent outside(QPointF(-3, -3), QPointF(), canvas->mapToGlobal(QPoint(-3, -3)));
        QApplication::sendEvent(canvas, &outside);
        QVERIFY(!cross->isActive());
        QCOMPARE(moves.count(), 0);
    }

    void settingsReachTheTools()
    {
        pane->setDisplayDigits(5);
        QCOMPARE(tools->picker()->displayDigits(), 5);
        pane->setPointSize(0.0001);
        // One call on the pane reaches both pickers; a pane and a tool with different point sizes
        // would show different numbers of points.
        QCOMPARE(tools->picker()->pointSize(), 0.0001);
        QCOMPARE(tools->measurePicker()->pointSize(), 0.0001);
        ColorScheme scheme(3);
        pane->setColorScheme(scheme);
        QCOMPARE(tools->picker()->trackerBrush(), scheme.brush(ColorScheme::Highlight));
        QCOMPARE(tools->crossHairPicker()->rubberBandPen(), scheme.pen(ColorScheme::Crosshair));
        QCOMPARE(tools->draftingScale()->linePen(), scheme.pen(ColorScheme::DraftingLine));
        // The measuring line has a width of 3 after the scheme is applied.
        QCOMPARE(tools->measurePicker()->rubberBandPen().widthF(), 3.0);
        // Checked in both directions, because vertical dragging would work against a pane that
        // fits its prices itself.
        pane->setAutoScale(true);
        QVERIFY(!tools->panner()->isAxisEnabled(QwtPlot::yRight));
        pane->setAutoScale(false);
        QVERIFY(tools->panner()->isAxisEnabled(QwtPlot::yRight));
    }
};

VANTOREL_TEST_CLASS(tst_PaneTools)
#include "tst_PaneTools.moc"
