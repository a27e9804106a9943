#pragma once

#include "chartwindow/OrderLinesPlot.h"

// The user's pending orders in the chart's symbol: every stop-entry and limit-entry order and
// the stop and limit attached to a pending entry order, each a draggable labelled line. A
// dropped line asks the orders mediator to change the entry rate, or the stop or limit of the
// entry order; the line goes back to the order's rate until the broker's update moves it.
class OrderPlot : public OrderLinesPlot
{
    Q_OBJECT

public:
    enum Pen { EntryPen, StopPen, LimitPen };
    // What a line of an order is, or None when the order gets no line here.
    enum LineKind { None, EntryLine, StopLine, LimitLine };

    explicit OrderPlot(const OverlayServices &services, QTAChartChart *chart = nullptr);

    QString name() const override;

    static LineKind lineKind(const hvdata::trading::Order &order);
    QwtText orderLabel(const hvdata::trading::Order &order) const override;

public slots:
    void calculate() override;
    void onOrderUpdated(hvdata::trading::Order order);

signals:
    void showModifyOrder(QString accountId, QString orderId, double price);
    void showModifyLimit(QString accountId, QString orderId, double price);
    void showModifyStop(QString accountId, QString orderId, double price);

private slots:
    void onModifyOrderTriggered();
    void onModifyLimitTriggered();
    void onModifyStopTriggered();

private:
    QString labelText(const hvdata::trading::Order &order) const;
    void lineDropped(LineKind kind);
};
