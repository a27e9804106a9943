/*
 * Draws the pending orders of the chart's symbol as dashed lines and turns a drop into a change
 * request. calculate() walks the mediator's list while m_stale is set and connects each new line
 * to the slot of its kind. The three slots meet in lineDropped(), which emits the signal queued to
 * the mediator. The mediator's own signals come back to add, move or take off lines.
 */
#include "chartwindow/OrderPlot.h"

#include "chart/TradePlotMarker.h"
#include "session/OrdersMediator.h"

#include <optional>

using hvdata::trading::Order;

OrderPlot::OrderPlot(const OverlayServices &services, QTAChartChart *chart)
    : OrderLinesPlot(services, chart)
{
    // Looked up by index, so the order must stay that of the Pen enum: entry, stop, limit.
    m_pens = {makePen(QColor(121, 193, 193), 2.0, Qt::DashLine), makePen(QColor(255, 90, 90), 2.0, Qt::DashLine),
              makePen(QColor(212, 179, 232), 2.0, Qt::DashLine)};
    setDisplayName(tr("Orders"), false);
    if (hvdata::trading::OrdersMediator *orders = services.orders) {
        // The mediator opens the edit dialog and waits for the broker: it runs after the drop
        // has been handled, never inside it.
        connect(this, &OrderPlot::showModifyOrder, orders, &hvdata::trading::OrdersMediator::slotModifyOrder,
                Qt::QueuedConnection);
        connect(this, &OrderPlot::showModifyLimit, orders, &hvdata::trading::OrdersMediator::slotModifyOrderLimit,
                Qt::QueuedConnection);
        connect(this, &OrderPlot::showModifyStop, orders, &hvdata::trading::OrdersMediator::slotModifyOrderStop,
                Qt::QueuedConnection);
        connect(orders, &hvdata::trading::OrdersMediator::orderInserted, this, &OrderPlot::onOrderInserted);
        connect(orders, &hvdata::trading::OrdersMediator::orderUpdated, this, &OrderPlot::onOrderUpdated);
        connect(orders, &hvdata::trading::OrdersMediator::orderRemoved, this, &OrderPlot::onOrderRemoved);
    }
}

QString OrderPlot::name() const
{
    return QStringLiteral("Orders Plot");
}

// The working flag counts for stops and limits alone: an "S" order with it set gives None, while
// an "SE" order gives EntryLine either way.
OrderPlot::LineKind OrderPlot::lineKind(const Order &order)
{
    if (!order.workingIndicator && order.type == QLatin1String("S"))
        return StopLine;
    if (!order.workingIndicator && order.type == QLatin1String("L"))
        return LimitLine;
    if (order.type == QLatin1String("SE") || order.type == QLatin1String("LE"))
        return EntryLine;
    return None;
}

QString OrderPlot::labelText(const Order &order) const
{
    switch (lineKind(order)) {
    case StopLine:
    case LimitLine:
        // Order 12 attached to entry order 7 reads "12 [7]".
        return QStringLiteral("%1 [%2]").arg(order.orderId, order.primaryId);
    case EntryLine:
        return order.orderId;
    default:
        return QString();
    }
}

QwtText OrderPlot::orderLabel(const Order &order) const
{
    switch (lineKind(order)) {
    case StopLine:
        return markerLabel(labelText(order), m_pens.at(StopPen), m_labelFont);
    case LimitLine:
        return markerLabel(labelText(order), m_pens.at(LimitPen), m_labelFont);
    case EntryLine:
        return markerLabel(labelText(order), m_pens.at(EntryPen), m_labelFont);
    default:
        return QwtText();
    }
}

void OrderPlot::calculate()
{
    hvdata::trading::OrdersMediator *orders = services().orders;
    const QString instrument = symbol();
    if (!orders || instrument.isEmpty() || !m_stale)
        return;
    // Reset only past the checks above: a call without a mediator or a symbol leaves the flag set,
    // so a later one still walks the list.
    m_stale = false;
    // One replot for all new lines, and none when there are none.
    std::optional<AutoReplotGuard> batch;
    ItemBatch items(this);
    const QList<Order> list = orders->orders();
    for (const Order &order : list) {
        // Orders that already have a line are passed over, so a walk after one insertion adds that
        // order without doubling the rest.
        if (order.instrument != instrument || m_orderMarkers.contains(order.orderId))
            continue;
        const LineKind kind = lineKind(order);
        if (kind == None)
            continue;
        if (!batch)
            batch.emplace(pricePaneBatch());
        const int pen = kind == StopLine ? StopPen : kind == LimitLine ? LimitPen : EntryPen;
        const QSharedPointer<TradePlotMarker> line = addOrderLine(order, labelText(order), m_pens.at(pen));
        // The slot is chosen once for the line's life. That holds because onOrderUpdated() takes a
        // line off when its order changes kind instead of moving it.
        connect(line.data(), &TradePlotMarker::valueChanged, this,
                kind == StopLine    ? &OrderPlot::onModifyStopTriggered
                : kind == LimitLine ? &OrderPlot::onModifyLimitTriggered
                                    : &OrderPlot::onModifyOrderTriggered);
    }
}

// Must be called straight from the slot a line's signal reached, as takeDrop() finds the line
// through sender().
void OrderPlot::lineDropped(LineKind kind)
{
    Order order;
    double price = 0;
    const QSharedPointer<TradePlotMarker> line = takeDrop(&order, &price);
    if (!line)
        return;
    // An order that is no longer what its line was made for has nothing here to change.
    if (lineKind(order) != kind)
        return;
    switch (kind) {
    case EntryLine:
        emit showModifyOrder(order.accountId, order.orderId, price);
        break;
    // A stop or limit is changed through its entry order, hence primaryId: dropping stop 12 of
    // entry order 7 asks for a change to 7, not 12.
    case StopLine:
        emit showModifyStop(order.accountId, order.primaryId, price);
        break;
    case LimitLine:
        emit showModifyLimit(order.accountId, order.primaryId, price);
        break;
    default:
        break;
    }
}

void OrderPlot::onModifyOrderTriggered()
{
    lineDropped(EntryLine);
}

void OrderPlot::onModifyLimitTriggered()
{
    lineDropped(LimitLine);
}

void OrderPlot::onModifyStopTriggered()
{
    lineDropped(StopLine);
}

void OrderPlot::onOrderUpdated(Order order)
{
    const auto it = m_orderMarkers.find(order.orderId);
    if (it == m_orderMarkers.end()) {
        // A working stop or limit that became one of a pending entry order again.
        if (lineKind(order) != None && order.instrument == symbol()) {
            // The line is not made from the order passed in: the flag sends the next calculation
            // through the mediator's list, which picks the order up there.
            m_stale = true;
            updateAll();
        }
        return;
    }
    const QSharedPointer<TradePlotMarker> line = it.value();
    // The order as last drawn, kept on the line. moveOrderLine() refreshes it at each update, so
    // the comparison below is with the previous state.
    const Order drawn = line->property("order").value<Order>();
    // A stop or limit that became working belongs to its trade now: its line here would
    // change an entry order that no longer exists.
    if (lineKind(order) != lineKind(drawn)) {
        // The local pointer keeps the marker alive once its map entry is gone, so it can still be
        // handed on for removal.
        m_orderMarkers.erase(it);
        removeIndicatorPlotItem(line);
        return;
    }
    moveOrderLine(line, order);
}
