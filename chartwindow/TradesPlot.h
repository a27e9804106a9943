#pragma once

#include "chartwindow/OrderLinesPlot.h"

// The user's open positions in the chart's symbol: a line at each trade's open rate labelled
// with its id, and a draggable line at each working stop and limit of those trades. A dropped
// stop or limit line asks the positions mediator to move that stop or limit to the dropped
// price; the line goes back to the order's rate until the broker's update moves it.
class TradesPlot : public OrderLinesPlot
{
    Q_OBJECT

public:
    enum Pen { TradePen, StopPen, LimitPen };

    explicit TradesPlot(const OverlayServices &services, QTAChartChart *chart = nullptr);

    QString name() const override;
    void removeIndicatorPlotItems() override;

    QwtText orderLabel(const hvdata::trading::Order &order) const override;

    // The drawn lines by trade id (the order lines by order id: orderMarkers()).
    QMap<QString, QSharedPointer<TradePlotMarker>> tradeMarkers() const { return m_tradeMarkers; }

public slots:
    void calculate() override;
    void onOrderUpdated(hvdata::trading::Order order);
    void onTradeInserted(hvdata::trading::Trade trade);
    void onTradeRemoved(hvdata::trading::Trade trade);

signals:
    void showModifyStop(QString accountId, QString tradeId, double price);
    void showModifyLimit(QString accountId, QString tradeId, double price);

private slots:
    void onModifyStopTriggered();
    void onModifyLimitTriggered();

private:
    // A working stop or limit of an open trade: the lines this overlay draws for orders.
    static bool isDrawnOrder(const hvdata::trading::Order &order);
    void lineDropped(bool stop);

    QMap<QString, QSharedPointer<TradePlotMarker>> m_tradeMarkers;
};
