/*
 * Plays the user on a chart's panes and checks what the chart, its data tip, its context menu and
 * the outliner make of it. The helpers emit a picker's signal or send mouse events straight to a
 * widget, without moving the real cursor. ShownChart is the usual start: a chart of 900 by 600
 * with 200 bars, whose x axis counts bars from 0 to 199. A drawing takes two steps in a fixed
 * order: a pick leaves its points with the chart, then createDrawing() turns them into an item on
 * the pane that was picked. Selections live in each pane's own editor, and the chart gathers them.
 */
#include "common/TestMain.h"

#include "ChartFixture.h"
#include "ProbeStudy.h"
#include "chart/CandlePlot.h"
#include "chart/PlotMarker.h"
#include "chart/drawings/AbstractDrawing.h"
#include "chart/drawings/DrawingFactory.h"
#include "chart/interaction/ChartPaneToolSet.h"
#include "chart/interaction/ChartSelection.h"
#include "chart/interaction/CrossHairPlotPicker.h"
#include "chart/interaction/PlotItemEditor.h"
#include "chart/interaction/PlotPanner.h"
#include "chart/interaction/PlotPicker.h"
#include "chartwindow/ChartContextMenu.h"
#include "chartwindow/ChartOutlinerWidget.h"
#include "chartwindow/DataTipRowWidget.h"
#include "chartwindow/DataTipWidget.h"
#include "chartwindow/QtaChartItemModel.h"
#include "chartwindow/QtaChartItemProxyModel.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <qwt_plot_canvas.h>
#include <qwt_plot_zoomer.h>

using drawingobjects::AbstractDrawing;

namespace {

ChartPaneToolSet *toolsOf(QTAChartPlot *pane)
{
    return ChartPaneToolSet::of(pane);
}

// A pick on a pane, as its drawing picker reports a finished selection.
void pick(QTAChartPlot *pane, const QVector<QPointF> &points)
{
    // Emitting the picker's own signal skips the mouse handling and goes straight to whatever is
    // connected. The points are in axis values, not pixels: x is a bar index and y a value on the
    // pane's scale.
    emit toolsOf(pane)->picker()->selected(points);
}

// A mouse move with the left button held (QTest's own moves only move the cursor).
void drag(QWidget *widget, const QPoint &pos)
{
    // For a move, Qt reports no button as the cause and lists the held ones separately, hence
    // NoButton followed by LeftButton. Without the held button this would be a hover and not a
    // drag.
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// The pointer coming in over a pane's canvas without moving, with the enter events the
// application sends: from the chart down to the widget under the pointer.
void enterAt(QTAChartChart *chart, QTAChartPlot *pane, const QPoint &at)
{
    QWidget *canvas = pane->canvas();
    const QPoint global = canvas->mapToGlobal(at);
    // The three points are local, relative to the window, and global. The chart is itself the
    // window in these tests, so its local point serves for the first two; the canvas below needs a
    // real mapping to its window.
    QEnterEvent onChart(chart->mapFromGlobal(global), chart->mapFromGlobal(global), global);
    QApplication::sendEvent(chart, &onChart);
    QEnterEvent onCanvas(at, canvas->mapTo(canvas->window(), at), global);
    QApplication::sendEvent(canvas, &onCanvas);
}

// Options for tool 0, the trend line. The colour lets a test tell two lines on one pane apart.
QVariantMap trendOptions(const QColor &color = Qt::red)
{
    return {{QStringLiteral("drawingTool"), 0}, {QStringLiteral("pen"), QPen(color, 2)}};
}

// The fixture is declared before the chart, so the chart is destroyed first, while the services it
// was made from still exist.
struct ShownChart
{
    ChartFixture f;
    std::unique_ptr<QTAChartChart> chart;
    // A failing QVERIFY only returns from the function it stands in. In the constructor it would
    // let the test run on, so the result is kept here for the test to check.
    bool ok = false;

    ShownChart()
    {
        chart = f.makeChart();
        chart->resize(900, 600);
        chart->show();
        ok = QTest::qWaitForWindowExposed(chart.get());
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 200));
        // Lets queued work from the new bars finish, so that the scales are settled before a test
        // turns bars into pixels.
        QCoreApplication::processEvents();
    }

    // The pick has to come first, because createDrawing() is not told a pane or points and takes
    // both from the last pick. Bars 150 to 180 lie inside the 200 loaded ones. The result is null
    // if nothing was made.
    QwtPlotItem *drawTrend(QTAChartPlot *pane, const QColor &color = Qt::red)
    {
        pick(pane, {QPointF(150, 1.1002), QPointF(180, 1.1010)});
        return chart->createDrawing(trendOptions(color));
    }
};

} // namespace

// Drawings on a chart: made from the last pick, stamped with the symbol, shown per symbol,
// restyled and deleted through the panes' editors; the crosshair in step and panning.
class tst_ChartDrawings : public QObject
{
    Q_OBJECT

private slots:
    void createDrawingFromThePick()
    {
        ShownChart s;
        QVERIFY(s.ok);
        QSignalSpy made(s.chart.get(), &QTAChartChart::selectionMade);
        QwtPlotItem *item = s.drawTrend(s.chart->pricePane());
        QCOMPARE(made.count(), 1);
        QVERIFY(item);
        // The rtti check guards the cast below: plot items are no QObjects, so qobject_cast is not
        // available, and a mismatch leaves the test before the pointer is used as the wrong type.
        QCOMPARE(item->rtti(), int(AbstractDrawing::Rtti));
        auto *trend = static_cast<AbstractDrawing *>(item);
        // trendOptions() names no symbol, so this one can only come from the chart.
        QCOMPARE(trend->chartSymbol(), QStringLiteral("EUR/USD"));
        QCOMPARE(trend->pen().color(), QColor(Qt::red));
        QCOMPARE(s.chart->pricePane()->drawings(), QList<QwtPlotItem *>{item});
        QCOMPARE(item->plot(), s.chart->pricePane());
    }

    void noPickNoDrawing()
    {
        ShownChart s;
        QVERIFY(!s.chart->createDrawing(trendOptions()));
        // A pane that is gone takes its pick with it.
        auto *pane = new ProbeStudy;
        s.chart->addIndicator(pane);
        pick(pane, {QPointF(10, 1), QPointF(20, 2)});
        s.chart->removeIndicator(pane);
        // Runs pending deleteLater() calls now. They would otherwise wait for the control to
        // return to an outer event loop, and the pane would still exist at the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!s.chart->createDrawing(trendOptions()));
        // Options the factory does not know make nothing.
        pick(s.chart->pricePane(), {QPointF(150, 1.1)});
        // A pick is waiting this time, so the refusal can only come from the tool number.
        QVERIFY(!s.chart->createDrawing({{QStringLiteral("drawingTool"), 999}}));
        QVERIFY(s.chart->pricePane()->drawings().isEmpty());
    }

    void drawingsFollowTheSymbol()
    {
        ShownChart s;
        QwtPlotItem *euro = s.drawTrend(s.chart->pricePane());
        // Attached by hand and not through createDrawing(), this marker gets no symbol, and so it
        // has to stay visible whatever the chart shows.
        auto *everywhere = new PlotMarker;
        everywhere->attach(s.chart->pricePane());
        s.chart->pricePane()->addDrawing(everywhere);
        // No bars are answered for the new symbol: visibility must follow the symbol itself and
        // not wait for its history.
        s.chart->setSymbol(QStringLiteral("GBP/USD"));
        QVERIFY(!euro->isVisible());
        QVERIFY(everywhere->isVisible());
        // Still attached: switching back shows it again.
        QCOMPARE(euro->plot(), s.chart->pricePane());
        s.chart->setSymbol(QStringLiteral("EUR/USD"));
        QVERIFY(euro->isVisible());
    }

    void penAndDeleteReachEverySelection()
    {
        ShownChart s;
        auto *pane = new ProbeStudy;
        s.chart->addIndicator(pane);
        QCoreApplication::processEvents();
        QwtPlotItem *onPrice = s.drawTrend(s.chart->pricePane());
        QwtPlotItem *unselected = s.drawTrend(s.chart->pricePane(), Qt::green);
        // This pick is on the study pane, with values on that pane's scale, so the next drawing
        // lands there and not on the price pane.
        pick(pane, {QPointF(150, 10), QPointF(180, 20)});
        QwtPlotItem *onPane = s.chart->createDrawing(trendOptions());
        QVERIFY(onPane);
        toolsOf(s.chart->pricePane())->plotItemEditor()->selectPlotItem(onPrice);
        toolsOf(pane)->plotItemEditor()->selectPlotItem(onPane);
        // Both panes keep a selected item, while selectedPlot() names the one selected last. The
        // cast gives QCOMPARE two arguments of the same type.
        QCOMPARE(s.chart->selectedPlot(), static_cast<QTAChartPlot *>(pane));
        // The pen must reach the selected item on each pane, not just on selectedPlot(). The green
        // line shares the price pane with a selected one and must keep its colour, which shows
        // that the change goes by item and not by pane.
        s.chart->setItemPen(QPen(Qt::blue, 3));
        QCOMPARE(static_cast<QwtPlotCurve *>(onPrice)->pen().color(), QColor(Qt::blue));
        QCOMPARE(static_cast<QwtPlotCurve *>(onPane)->pen().color(), QColor(Qt::blue));
        QCOMPARE(static_cast<QwtPlotCurve *>(unselected)->pen().color(), QColor(Qt::green));

        s.chart->clearSelection();
        // Delete with nothing selected changes nothing.
        s.chart->deleteAction()->trigger();
        QCOMPARE(s.chart->pricePane()->drawings().size(), 2);
        toolsOf(s.chart->pricePane())->plotItemEditor()->selectPlotItem(unselected);
        s.chart->deleteAction()->trigger();
        // Only the green line goes: the blue one on the same pane and the one on the study pane
        // were deselected before and stay.
        QCOMPARE(s.chart->pricePane()->drawings(), QList<QwtPlotItem *>{onPrice});
        QCOMPARE(pane->drawings().size(), 1);
    }

    void selectedPlotForgetsARemovedPane()
    {
        ShownChart s;
        auto *pane = new ProbeStudy;
        s.chart->addIndicator(pane);
        pick(pane, {QPointF(150, 10), QPointF(180, 20)});
        QwtPlotItem *item = s.chart->createDrawing(trendOptions());
        QSignalSpy changed(s.chart.get(), &QTAChartChart::selectionChanged);
        toolsOf(pane)->plotItemEditor()->selectPlotItem(item);
        QVERIFY(changed.count() >= 1);
        QCOMPARE(s.chart->selectedPlot(), static_cast<QTAChartPlot *>(pane));
        s.chart->removeIndicator(pane);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The selection was on the removed pane. A pointer kept past its deletion would dangle, so
        // the chart must answer null.
        QVERIFY(!s.chart->selectedPlot());
    }

    void editAttributes()
    {
        ShownChart s;
        QwtPlotItem *edited = nullptr;
        // The chart is dropped and made anew below, so that it is built with the callback already
        // in place. The new one is never shown and gets only 50 bars, which is why the picks here
        // stay between bars 20 and 30.
        s.chart.reset();
        s.f.services.editDrawing = [&](QwtPlotItem *item, QWidget *) {
            // Returning false tells the chart that this item has nothing to edit, which leads to
            // the message checked below; true means the edit was dealt with.
            if (item->rtti() != PlotMarker::Rtti)
                return false;
            edited = item;
            return true;
        };
        s.chart = s.f.makeChart();
        s.f.answer(ChartFixture::bars(ChartFixture::baseTime(), 50));
        pick(s.chart->pricePane(), {QPointF(20, 1.1)});
        // Tool 6 with a text makes a PlotMarker, the one type the callback accepts.
        QwtPlotItem *text = s.chart->createDrawing({{QStringLiteral("drawingTool"), 6},
                                                   {QStringLiteral("text"), QStringLiteral("note")}});
        QVERIFY(text);
        toolsOf(s.chart->pricePane())->plotItemEditor()->requestEditAttributes(text);
        QCOMPARE(edited, text);
        // A trend line has nothing to edit: the chart says so.
        pick(s.chart->pricePane(), {QPointF(20, 1.1), QPointF(30, 1.2)});
        QwtPlotItem *trend = s.chart->createDrawing(trendOptions());
        QString shown;
        // The message box runs its own event loop and holds up requestEditAttributes() until it is
        // closed. The timer is therefore set beforehand: it fires inside that loop, reads the text
        // and closes the box. Set after the call, it would never get its turn and the test would
        // hang.
        QTimer::singleShot(0, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->close();
            }
        });
        toolsOf(s.chart->pricePane())->plotItemEditor()->requestEditAttributes(trend);
        QCOMPARE(shown, QStringLiteral("This drawing does not have any editable attributes."));
    }

    void crosshairInStep()
    {
        ShownChart s;
        auto *a = new ProbeStudy(QStringLiteral("A"));
        auto *b = new ProbeStudy(QStringLiteral("B"));
        s.chart->addIndicator(a);
        s.chart->addIndicator(b);
        QCoreApplication::processEvents();
        CrossHairPlotPicker *onA = toolsOf(a)->crossHairPicker();
        CrossHairPlotPicker *onPrice = toolsOf(s.chart->pricePane())->crossHairPicker();
        CrossHairPlotPicker *onB = toolsOf(b)->crossHairPicker();
        QSignalSpy chartMoved(s.chart.get(), &QTAChartChart::crossHairMoved);
        const QPoint at(200, 20);
        // doAppend() begins a selection and doMove() shifts its last point, so the crosshair of
        // one pane is driven without mouse events, and the other two have to follow.
        onA->doAppend(at);
        onA->doMove(at + QPoint(30, 0));
        QVERIFY(onPrice->isActive());
        QVERIFY(onB->isActive());
        // The canvases need not start at the same place on the screen, so positions are compared
        // in global pixels: local x 230 on this pane becomes a global x that the others must
        // match. Only x is shared, as the panes have their own heights and scales.
        const int globalX = a->canvas()->mapToGlobal(at + QPoint(30, 0)).x();
        QCOMPARE(s.chart->pricePane()->canvas()->mapToGlobal(onPrice->selection().last()).x(), globalX);
        QCOMPARE(b->canvas()->mapToGlobal(onB->selection().last()).x(), globalX);
        QVERIFY(chartMoved.count() >= 1);
        QCOMPARE(chartMoved.last().first().toPoint().x(), globalX);
        // Ending the crosshair on the pane that leads must end the mirrored ones as well, or they
        // would stay drawn with no pointer over them.
        onA->doEnd(true);
        QVERIFY(!onPrice->isActive());
        QVERIFY(!onB->isActive());
    }

    void dataTipFollowsTheCrosshair()
    {
        ShownChart s;
        CrossHairPlotPicker *picker = toolsOf(s.chart->pricePane())->crossHairPicker();
        // Turns bar 190 into a pixel on the canvas. The bar is deliberately not 199: a tip that
        // fell back on the last bar would fail.
        const double x = s.chart->pricePane()->transform(QwtPlot::xBottom, 190);
        picker->doAppend(QPoint(int(x), 40));
        picker->doMove(QPoint(int(x), 50));
        QCOMPARE(s.chart->dataTipWidget()->barIndex(), 190);
    }

    // A pointer that comes in over a bar without moving (a dialog closing over the chart) has
    // the tip show that bar at once, not the last bar.
    void dataTipReadsTheBarWhereThePointerEnters()
    {
        ShownChart s;
        QVERIFY(s.ok);
        // No move follows the enter events, so the bar has to be read from the position they
        // carry.
        enterAt(s.chart.get(), s.chart->pricePane(),
                QPoint(int(s.chart->pricePane()->transform(QwtPlot::xBottom, 190)), 40));
        DataTipWidget *tip = s.chart->dataTipWidget();
        QVERIFY(tip->isVisible());
        QCOMPARE(tip->barIndex(), 190);
        QCOMPARE(tip->shownBar(), 190);
    }

    // Entered before its bars came, the chart's tip reads the bar under the resting pointer
    // once they are there.
    void dataTipReadsTheBarUnderARestingPointer()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        chart->resize(900, 600);
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        QTAChartPlot *pane = chart->pricePane();
        const QPoint at(pane->canvas()->width() / 2, 40);
        enterAt(chart.get(), pane, at);
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 200));
        QCoreApplication::processEvents();
        const QPoint global = pane->canvas()->mapToGlobal(at);
        // The expected bar is worked out only now, since the arriving bars change the axis and the
        // same pixel may have meant another index before. Rounding picks the nearest bar.
        const int under = qRound(pane->invTransform(QwtPlot::xBottom, pane->mapFromGlobal(global).x()));
        // Guards the test itself: at 0 or 199 a tip stuck at either end of the data would pass
        // unnoticed. The message prints the index that was found.
        QVERIFY2(under > 0 && under < 199, qPrintable(QString::number(under)));
        DataTipWidget *tip = chart->dataTipWidget();
        // Polls, because the tip may be refreshed by an event still to come.
        QTRY_COMPARE(tip->shownBar(), under);
        QVERIFY(!tip->valueRows().isEmpty());
    }

    // A chart made under a pointer that rests over its study pane (a workspace switched in
    // with the keyboard) has no bar under the pointer until its bars come: its tip shows no
    // date and no values rather than the start of 1970, then the bar under the pointer.
    void dataTipOverAStudyPaneBeforeTheBars()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        auto *study = new ProbeStudy;
        chart->addIndicator(study);
        chart->resize(900, 600);
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        const QPoint at(study->canvas()->width() / 2, study->canvas()->height() / 2);
        // The pointer enters the study pane before any answer, so there is no bar yet that the tip
        // could read.
        enterAt(chart.get(), study, at);
        DataTipWidget *tip = chart->dataTipWidget();
        QVERIFY(tip->isVisible());
        QCOMPARE(tip->dateRow()->valueLabel()->text(), QString());
        QCOMPARE(tip->timeRow()->valueLabel()->text(), QString());
        QVERIFY(tip->valueRows().isEmpty());

        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 200));
        QCoreApplication::processEvents();
        QTAChartPlot *pane = chart->pricePane();
        const QPoint global = study->canvas()->mapToGlobal(at);
        // The pointer rests on the study, but the bar is read off the price pane's axis by way of
        // the global position. That works because the panes share one horizontal range.
        const int under = qRound(pane->invTransform(QwtPlot::xBottom, pane->mapFromGlobal(global).x()));
        QVERIFY2(under > 0 && under < 199, qPrintable(QString::number(under)));
        QTRY_COMPARE(tip->shownBar(), under);
        // Timestamps are milliseconds since the epoch and are read as UTC, so the expected date
        // does not shift with the time zone of the machine.
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(qint64(chart->candles()->timestamp.at(under)), Qt::UTC);
        QCOMPARE(tip->dateRow()->valueLabel()->text(), tip->locale().toString(time.date(), QLocale::ShortFormat));
        QCOMPARE(tip->valueRows().first()->nameLabel()->text(), QStringLiteral("Open"));
    }

    void dragWithoutMovementEndsPanning()
    {
        ShownChart s;
        s.chart->activateChartTool(Vantorel::HandTool);
        QWidget *canvas = s.chart->pricePane()->canvas();
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
        // A panner reports the drag under way but no end when it ends where it began.
        emit toolsOf(s.chart->pricePane())->panner()->moved(40, 0);
        QVERIFY(s.chart->isPanning());
        drag(canvas, QPoint(340, 200));
        // Back at the starting point, the total shift is 0 and no end of the pan is reported. The
        // chart has to leave the panning state by some other sign, here the release of the button.
        drag(canvas, QPoint(300, 200));
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
        QTRY_VERIFY(!s.chart->isPanning());
        // The scale sync works again afterwards.
        auto *pane = new ProbeStudy;
        s.chart->addIndicator(pane);
        // A range set on the price pane must arrive on the study pane. Were the chart still in its
        // panning state, the two could drift apart, so the lower bound of 30 shows that the state
        // is fully cleared.
        s.chart->pricePane()->setAxisScale(QwtPlot::xBottom, 30, 130);
        s.chart->pricePane()->replot();
        QCOMPARE(pane->axisScaleDiv(QwtPlot::xBottom).lowerBound(), 30.0);
    }

    void handDragMovesEveryPane()
    {
        ShownChart s;
        auto *pane = new ProbeStudy;
        s.chart->addIndicator(pane);
        QCoreApplication::processEvents();
        s.chart->activateChartTool(Vantorel::HandTool);
        const double before = s.chart->pricePane()->axisScaleDiv(QwtPlot::xBottom).lowerBound();
        QWidget *canvas = s.chart->pricePane()->canvas();
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
        drag(canvas, QPoint(350, 200));
        drag(canvas, QPoint(400, 200));
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(400, 200));
        QTRY_VERIFY(!s.chart->isPanning());
        const double after = s.chart->pricePane()->axisScaleDiv(QwtPlot::xBottom).lowerBound();
        // Dragging 100 pixels to the right pulls earlier bars into view, so the lower bound must
        // fall.
        QVERIFY(after < before);
        // The study pane never got a mouse event of its own, so its bound can match only if the
        // chart passed the pan on.
        QCOMPARE(pane->axisScaleDiv(QwtPlot::xBottom).lowerBound(), after);
    }

    // The chart's tool slots reach every pane, the study panes too, on and off again.
    void toolSlotsReachEveryPane()
    {
        ShownChart s;
        auto *study = new ProbeStudy;
        s.chart->addIndicator(study);
        QCoreApplication::processEvents();
        const QVector<QTAChartPlot *> panes{s.chart->pricePane(), study};
        for (bool on : {true, false}) {
            // Panner and zoomer are separate tools, and both are switched on together: neither
            // slot may turn the other's tool off.
            s.chart->handTool(on);
            s.chart->zoomTool(on);
            for (QTAChartPlot *pane : panes) {
                QCOMPARE(toolsOf(pane)->panner()->isEnabled(), on);
                QCOMPARE(toolsOf(pane)->zoomer()->isEnabled(), on);
            }
            // Moving and selecting share one editor and differ only in its mode, so they are
            // tested one after the other. The mode is compared only while the editor is on.
            s.chart->moveTool(on);
            for (QTAChartPlot *pane : panes) {
                QCOMPARE(toolsOf(pane)->plotItemEditor()->isEnabled(), on);
                if (on)
                    QCOMPARE(int(toolsOf(pane)->plotItemEditor()->mode()), int(Vantorel::MoveTool));
            }
            // In the first round moveTool() has already enabled the editor, so what counts here is
            // the change of mode. In the second round the editor must simply stay off.
            s.chart->selectionTool(on);
            for (QTAChartPlot *pane : panes) {
                QCOMPARE(toolsOf(pane)->plotItemEditor()->isEnabled(), on);
                if (on)
                    QCOMPARE(int(toolsOf(pane)->plotItemEditor()->mode()), int(Vantorel::SelectionTool));
            }
        }
    }

    void menuOverADrawing()
    {
        ShownChart s;
        QTAChartPlot *price = s.chart->pricePane();
        auto *marker = static_cast<PlotMarker *>(DrawingFactory::of(price)->createHLineMarker(1.1006, QPen(Qt::red, 3)));
        price->addDrawing(marker);
        price->replot();
        // The price axis is on the right, so yRight turns 1.1006 into the pixel row of the line.
        // The line runs across the whole pane, so any x will do, and the pen of width 3 leaves
        // room for the fraction that int() drops.
        const QPoint onLine(300, int(price->transform(QwtPlot::yRight, 1.1006)));
        const QPoint global = price->canvas()->mapToGlobal(onLine);
        // build() only puts the menu together and does not open it, so nothing blocks. The
        // ChartContextMenu is a temporary that is gone after this statement, yet the actions must
        // still work when triggered below.
        std::unique_ptr<QMenu> menu(ChartContextMenu(s.chart.get()).build(global, price->canvas()));
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << a->text();
        QVERIFY2(texts.contains(QStringLiteral("Arrange")), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(texts.contains(QStringLiteral("Remove Marker")));
        QVERIFY(texts.contains(QStringLiteral("Remove All Drawings")));
        QAction *remove = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == QLatin1String("Remove Marker"))
                remove = a;
        // The action carries the click in canvas pixels, although build() was given a global
        // point. The search above cannot leave this pointer null, as the text was already found in
        // the menu.
        QCOMPARE(remove->data().toPoint(), onLine);
        remove->trigger();
        QVERIFY(price->drawings().isEmpty());
    }

    void outlinerMirrorsTheSelection()
    {
        ShownChart s;
        QwtPlotItem *first = s.drawTrend(s.chart->pricePane());
        QwtPlotItem *second = s.drawTrend(s.chart->pricePane(), Qt::green);
        ChartOutlinerWidget outliner;
        outliner.setChart(s.chart.get());
        // The tree has the pane on top and its drawings as children, so index(0, 0) is the price
        // pane and its two rows are the two lines.
        QCOMPARE(outliner.proxy()->rowCount(outliner.proxy()->index(0, 0)), 2);
        QCOMPARE(outliner.proxy()->index(0, 0, outliner.proxy()->index(0, 0)).data().toString(),
                 QStringLiteral("(trend)"));
        QSignalSpy chartSelection(s.chart.get(), &QTAChartChart::selectionChanged);
        // Selecting on the chart selects the row, without selecting back on the chart.
        toolsOf(s.chart->pricePane())->plotItemEditor()->selectPlotItem(second);
        const QModelIndexList rows = outliner.view()->selectionModel()->selectedRows();
        QCOMPARE(rows.size(), 1);
        // Rows follow the order in which the lines were drawn: the red one is row 0, the green one
        // row 1.
        QCOMPARE(rows.first().row(), 1);
        const int afterChartSelect = chartSelection.count();
        QCOMPARE(toolsOf(s.chart->pricePane())->plotItemEditor()->selectedItems(), QList<QwtPlotItem *>{second});
        QCOMPARE(chartSelection.count(), afterChartSelect);
        // Choosing a row deselects everything and selects that item.
        outliner.view()->setCurrentIndex(outliner.proxy()->index(0, 0, outliner.proxy()->index(0, 0)));
        // The list holds the first line alone, so choosing its row has also dropped the green one
        // that was selected on the chart.
        QCOMPARE(toolsOf(s.chart->pricePane())->plotItemEditor()->selectedItems(), QList<QwtPlotItem *>{first});
    }
};

// The class is defined in a .cpp file, so the code moc generates for Q_OBJECT has to be included
// after it, as the next line does.
VANTOREL_TEST_CLASS(tst_ChartDrawings)
#include "tst_ChartDrawings.moc"
