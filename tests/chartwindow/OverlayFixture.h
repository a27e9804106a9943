/*
 * Builds a chart with bars, order and trade stores, and everything an overlay asks for, then lets
 * a test act on it as a user would. OverlayFixture connects the stores to their mediators,
 * collects the mediators and other sources in one services bundle, and add() gives that bundle to
 * an overlay before placing it on the chart. Drags enter as mouse events on the price pane's
 * canvas, and an edit that a mediator requests ends up in RecordingEditDialogs::calls. The pixel
 * and price helpers read the pane's current scales, so a test that needs stable positions fixes
 * the price range first.
 */
#pragma once

#include "ChartFixture.h"

#include "chart/CandlePlot.h"
#include "chart/TradePlotMarker.h"
#include "chart/interaction/Magnet.h"
#include "chartwindow/DailyBarSource.h"
#include "chartwindow/OverlayServices.h"
#include "chartwindow/PriceAlertModel.h"
#include "session/IOrderEditDialogs.h"
#include "session/OrderTableModel.h"
#include "session/OrdersMediator.h"
#include "session/PositionsMediator.h"
#include "session/TradeTableModel.h"
#include "tables/ClosedTradeTableProxyModel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <qwt_plot_canvas.h>
#include <qwt_plot_item.h>
#include <qwt_scale_map.h>

// The edits the mediators ask order entry for.
class RecordingEditDialogs : public hvdata::trading::IOrderEditDialogs
{
public:
    struct Call
    {
        int target;
        QString id;
        QString accountId;
        double price;
    };
    // No dialog opens and nothing is accepted: the request is only appended, so calls keeps the
    // order in which the edits were asked for.
    void editAndAccept(Target target, const QString &id, const QString &accountId, double price, QObject *) override
    {
        calls.append({int(target), id, accountId, price});
    }
    QList<Call> calls;
};

// Daily bars set by the test.
class FakeDailyBars : public DailyBarSource
{
    Q_OBJECT

public:
    TACandle lastDailyBar(const QString &symbol, int index) const override
    {
        // A pair that was never set gives a default-constructed candle.
        return bars.value(qMakePair(symbol, index));
    }
    void set(const QString &symbol, int index, const TACandle &bar)
    {
        // The bar is stored before the signal goes out, so a slot that calls lastDailyBar()
        // already reads the new one. Setting the same symbol and index again replaces the bar.
        bars.insert(qMakePair(symbol, index), bar);
        emit dailyOpenUpdated(symbol);
    }
    QMap<QPair<QString, int>, TACandle> bars;
};

// Counts a pane's layouts: each replot tells scale-interested items the new scales.
struct PaneLayoutProbe : QwtPlotItem
{
    explicit PaneLayoutProbe(QwtPlot *pane)
    {
        // Qwt calls updateScaleDiv() only for items with this interest; without it the count would
        // stay at 0.
        setItemInterest(QwtPlotItem::ScaleInterest, true);
        attach(pane);
        // Attaching can itself replot a pane that has auto-replot on, so counting starts after it.
        layouts = 0;
    }
    ~PaneLayoutProbe() override { detach(); }
    int rtti() const override { return 0x7ffe; }
    void updateScaleDiv(const QwtScaleDiv &, const QwtScaleDiv &) override { ++layouts; }
    void draw(QPainter *, const QwtScaleMap &, const QwtScaleMap &, const QRectF &) const override {}
    int layouts = 0;
};

// Turns the magnet off for a test and back as it was.
struct MagnetOff
{
    // The initialiser runs before the constructor's body, so it reads the setting before the
    // magnet is turned off.
    bool was = magnetEnabled();
    MagnetOff() { setMagnetEnabled(false); }
    ~MagnetOff() { setMagnetEnabled(was); }
};

namespace overlaytest {

inline haverlund::brokerconnect::Order order(const char *id, const char *type, double rate, bool working,
                                            const char *tradeId = "", const char *primaryId = "",
                                            const char *instrument = "EUR/USD")
{
    haverlund::brokerconnect::Order o;
    o.orderId = id;
    o.type = type;
    o.rate = rate;
    o.workingIndicator = working;
    o.tradeId = tradeId;
    o.primaryId = primaryId;
    o.accountId = "A1";
    o.instrument = instrument;
    o.amount = 1000;
    return o;
}

inline haverlund::brokerconnect::Trade trade(const char *id, double openRate, const char *instrument = "EUR/USD")
{
    haverlund::brokerconnect::Trade t;
    t.tradeId = id;
    t.accountId = "A1";
    t.instrument = instrument;
    t.openRate = openRate;
    t.amount = 1000;
    t.buySell = "B";
    return t;
}

} // namespace overlaytest

// A shown chart on 200 five-minute EUR/USD bars around 1.10, with the broker's stores behind
// real mediators, and every service an overlay needs.
struct OverlayFixture
{
    // Members are destroyed in reverse order: the chart goes first, while the services, mediators
    // and stores it was given still exist. Keep each member below the ones it points to.
    ChartFixture f;
    haverlund::brokerconnect::OrderTableModel orderStore;
    haverlund::brokerconnect::TradeTableModel tradeStore;
    hvdata::trading::OrdersMediator orders{&orderStore, nullptr};
    hvdata::trading::PositionsMediator positions{&tradeStore, nullptr};
    RecordingEditDialogs dialogs;
    ClosedTradeTableProxyModel closedTrades;
    FakeDailyBars dailyBars;
    PriceAlertModel alerts{&f.mediator, QString()};
    OverlayServices services;
    std::unique_ptr<QTAChartChart> chart;
    // Stays false when the chart is not to be shown or its window is not exposed in time, so a
    // test that needs the window must check it.
    bool shown = false;

    explicit OverlayFixture(bool show = true)
    {
        orders.setEditDialogs(&dialogs);
        positions.setEditDialogs(&dialogs);
        f.session.setLoaded();
        services.orders = &orders;
        services.positions = &positions;
        services.closedTrades = &closedTrades;
        services.session = &f.session;
        services.dailyBars = &dailyBars;
        services.alerts = &alerts;
        services.mediator = &f.mediator;
        chart = f.makeChart();
        if (show) {
            chart->resize(900, 600);
            chart->show();
            shown = QTest::qWaitForWindowExposed(chart.get());
        }
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 200));
        QCoreApplication::processEvents();
    }

    // Adds the overlay as the main window does and lets its first update run.
    template <typename Overlay>
    Overlay *add()
    {
        auto *overlay = new Overlay(services);
        chart->addOverlayIndicator(overlay);
        QCoreApplication::processEvents();
        return overlay;
    }

    QTAChartPlot *pane() const { return chart->pricePane(); }

    // Canvas pixel of a price at the middle of the view.
    QPoint pixelOf(double price) const
    {
        const QwtScaleMap x = pane()->canvasMap(QwtPlot::xBottom);
        const QwtScaleMap y = pane()->canvasMap(QwtPlot::yRight);
        // Rounding to a whole pixel means priceAt() gives the price back only to within half a
        // pixel: with 0.015 shown over 500 pixels, one pixel is 0.00003.
        return QPoint(pane()->canvas()->width() / 2, qRound(y.transform(price)));
    }
    double priceAt(int pixelY) const { return pane()->canvasMap(QwtPlot::yRight).invTransform(pixelY); }

    // The user drags with the move tool from one price to another.
    void dragLine(double from, double to)
    {
        chart->activateChartTool(Vantorel::MoveTool);
        QWidget *canvas = pane()->canvas();
        // Both ends are fixed before the press, so a rescale during the drag cannot shift the
        // target.
        const QPoint a = pixelOf(from);
        const QPoint b = pixelOf(to);
        auto send = [canvas](QEvent::Type type, const QPoint &p, Qt::MouseButtons buttons) {
            QMouseEvent e(type, p, canvas->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(canvas, &e);
        };
        send(QEvent::MouseButtonPress, a, Qt::LeftButton);
        // Four equal steps: a drag from y 100 to y 300 moves through 150, 200, 250 and 300, so the
        // release comes where the last move ended.
        for (int i = 1; i <= 4; ++i)
            send(QEvent::MouseMove, a + (b - a) * i / 4, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, b, Qt::NoButton);
    }

    // Shows a price range so that lines between 1.095 and 1.110 lie on the canvas.
    void fixPriceRange()
    {
        // Autoscaling goes off first, or it could replace the range set next. The replot then
        // brings that range into the maps that pixelOf() and priceAt() read.
        pane()->setAutoScale(false);
        pane()->setAxisScale(QwtPlot::yRight, 1.095, 1.110);
        pane()->replot();
    }
};
