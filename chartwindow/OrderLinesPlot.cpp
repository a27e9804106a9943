/*
 * Keeps one draggable line per order id and stores the order on the line itself, so that a drop
 * can be traced back to the order it was drawn for. An inserted order or a clearing of the lines
 * sets m_stale, which lets the next calculation add what is missing. A removal takes just the one
 * line off.
 */
#include "chartwindow/OrderLinesPlot.h"

#include "chart/TradePlotMarker.h"

using hvdata::trading::Order;

OrderLinesPlot::OrderLinesPlot(const OverlayServices &services, QTAChartChart *chart)
    : IndicatorPlot2(services, chart), m_labelFont(labelFont())
{
    hvdata::trading::registerTradingMetaTypes();
}

void OrderLinesPlot::removeIndicatorPlotItems()
{
    IndicatorPlot2::removeIndicatorPlotItems();
    m_stale = true;
    m_orderMarkers.clear();
}

void OrderLinesPlot::onOrderInserted(Order order)
{
    if (order.instrument == symbol()) {
        m_stale = true;
        updateAll();
    }
}

void OrderLinesPlot::onOrderRemoved(Order order)
{
    removeOrderLine(order.orderId);
}

QSharedPointer<TradePlotMarker> OrderLinesPlot::addOrderLine(const Order &order, const QString &text, const QPen &pen)
{
    QSharedPointer<TradePlotMarker> line = addPriceMarker(order.rate, text, pen, m_labelFont);
    line->setAttribute(PlotMarker::Movable);
    line->setProperty("order", QVariant::fromValue(order));
    m_orderMarkers.insert(order.orderId, line);
    return line;
}

void OrderLinesPlot::moveOrderLine(const QSharedPointer<TradePlotMarker> &line, const Order &order)
{
    line->setProperty("order", QVariant::fromValue(order));
    line->setYValue(order.rate);
    line->setLabel(orderLabel(order));
}

void OrderLinesPlot::removeOrderLine(const QString &orderId)
{
    // take() gives null for an id without a line, such as an order of another instrument.
    const QSharedPointer<TradePlotMarker> line = m_orderMarkers.take(orderId);
    if (line)
        removeIndicatorPlotItem(line);
}

QSharedPointer<TradePlotMarker> OrderLinesPlot::takeDrop(Order *order, double *price)
{
    auto *sent = qobject_cast<TradePlotMarker *>(sender());
    if (!sent)
        return {};
    *order = sent->property("order").value<Order>();
    QSharedPointer<TradePlotMarker> line = m_orderMarkers.value(order->orderId);
    if (line.data() != sent)
        return {};
    *price = line->yValue();
    // The drop price had to be read first: a line of an order at 1.10 dropped at 1.15 reports 1.15
    // and shows 1.10 again.
    line->setYValue(order->rate);
    line->setLabel(orderLabel(*order));
    return line;
}
