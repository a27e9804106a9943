/*
 * Draws lines for open trades and their working stops and limits, and turns a dropped line into a
 * request to the positions mediator. New lines come from calculate(), which runs its body only
 * while m_stale is set and adds just what the two marker maps lack. The insert and update slots
 * therefore set m_stale before calling updateAll(), while removals and moves act directly on the
 * one line concerned. Drops travel from a marker's valueChanged through lineDropped() to the
 * showModify signals.
 */
#include "chartwindow/TradesPlot.h"

#include "chart/TradePlotMarker.h"
#include "session/OrdersMediator.h"
#include "session/PositionsMediator.h"

#include <optional>

using hvdata::trading::Order;
using hvdata::trading::Trade;

TradesPlot::TradesPlot(const OverlayServices &services, QTAChartChart *chart)
    : OrderLinesPlot(services, chart)
{
    // Listed in the order of enum Pen, whose values are used as indexes: trade 0, stop 1, limit 2.
    m_pens = {makePen(QColor(172, 208, 147), 2.0, Qt::SolidLine), makePen(QColor(255, 90, 90), 2.0, Qt::SolidLine),
              makePen(QColor(212, 178, 232), 2.0, Qt::SolidLine)};
    setDisplayName(tr("Trades"), false);
    // The mediator opens the edit dialog and waits for the broker: it runs after the drop has
    // been handled, never inside it.
    if (hvdata::trading::PositionsMediator *positions = services.positions) {
        connect(this, &TradesPlot::showModifyStop, positions, &hvdata::trading::PositionsMediator::slotModifyTradeStop,
                Qt::QueuedConnection);
        connect(this, &TradesPlot::showModifyLimit, positions,
                &hvdata::trading::PositionsMediator::slotModifyTradeLimit, Qt::QueuedConnection);
        connect(positions, &hvdata::trading::PositionsMediator::tradeInserted, this, &TradesPlot::onTradeInserted);
        connect(positions, &hvdata::trading::PositionsMediator::tradeRemoved, this, &TradesPlot::onTradeRemoved);
    }
    if (hvdata::trading::OrdersMediator *orders = services.orders) {
        connect(orders, &hvdata::trading::OrdersMediator::orderInserted, this, &TradesPlot::onOrderInserted);
        connect(orders, &hvdata::trading::OrdersMediator::orderUpdated, this, &TradesPlot::onOrderUpdated);
        connect(orders, &hvdata::trading::OrdersMediator::orderRemoved, this, &TradesPlot::onOrderRemoved);
    }
}

QString TradesPlot::name() const
{
    return QStringLiteral("Trades Plot");
}

// The map has to be emptied along with the items: calculate() skips trades found in it and would
// not draw them again.
void TradesPlot::removeIndicatorPlotItems()
{
    OrderLinesPlot::removeIndicatorPlotItems();
    m_tradeMarkers.clear();
}

// Tells which orders get a line; calculate() and onOrderUpdated() both ask here, so they agree on
// it.
bool TradesPlot::isDrawnOrder(const Order &order)
{
    return order.workingIndicator && (order.type == QLatin1String("S") || order.type == QLatin1String("L"));
}

// Uses the same pattern as calculate(): order 17 of trade 9 reads "17 [9]". Types other than S and
// L get an empty label.
QwtText TradesPlot::orderLabel(const Order &order) const
{
    if (order.type == QLatin1String("S"))
        return markerLabel(QStringLiteral("%1 [%2]").arg(order.orderId, order.tradeId), m_pens.at(StopPen), m_labelFont);
    if (order.type == QLatin1String("L"))
        return markerLabel(QStringLiteral("%1 [%2]").arg(order.orderId, order.tradeId), m_pens.at(LimitPen),
                           m_labelFont);
    return QwtText();
}

void TradesPlot::calculate()
{
    const QString instrument = symbol();
    // Without a symbol m_stale is left set, so the lines are still drawn by the first call that
    // has one.
    if (instrument.isEmpty() || !m_stale)
        return;
    m_stale = false;
    // One replot for all new lines, and none when there are none.
    std::optional<AutoReplotGuard> batch;
    // Declared after batch and so destroyed before it: the item batch ends while the replot guard,
    // if there is one, still holds.
    ItemBatch items(this);
    if (hvdata::trading::PositionsMediator *positions = services().positions) {
        const QList<Trade> trades = positions->trades();
        for (const Trade &trade : trades) {
            // Trades already drawn are skipped, which makes repeated calls add only the missing
            // lines.
            if (trade.instrument != instrument || m_tradeMarkers.contains(trade.tradeId))
                continue;
            // The guard is made with the first new line and lives to the end of the function, so
            // the order loop below shares it.
            if (!batch)
                batch.emplace(pricePaneBatch());
            m_tradeMarkers.insert(trade.tradeId,
                                  addPriceMarker(trade.openRate, trade.tradeId, m_pens.at(TradePen), m_labelFont));
        }
    }
    if (hvdata::trading::OrdersMediator *orders = services().orders) {
        const QList<Order> list = orders->orders();
        for (const Order &order : list) {
            if (!isDrawnOrder(order) || order.instrument != instrument || m_orderMarkers.contains(order.orderId))
                continue;
            if (!batch)
                batch.emplace(pricePaneBatch());
            // isDrawnOrder() has let only S and L through, so whatever is not a stop is a limit.
            const bool stop = order.type == QLatin1String("S");
            const QSharedPointer<TradePlotMarker> line = addOrderLine(
                order, QStringLiteral("%1 [%2]").arg(order.orderId, order.tradeId), m_pens.at(stop ? StopPen : LimitPen));
            // The slot is chosen when the line is made, so a drop knows its kind without looking
            // at the order again.
            connect(line.data(), &TradePlotMarker::valueChanged, this,
                    stop ? &TradesPlot::onModifyStopTriggered : &TradesPlot::onModifyLimitTriggered);
        }
    }
}

// takeDrop() supplies the order and the dropped price; a null line means there is nothing to send.
// The request names the account and the trade, not the order, and the line itself is not moved
// here.
void TradesPlot::lineDropped(bool stop)
{
    Order order;
    double price = 0;
    const QSharedPointer<TradePlotMarker> line = takeDrop(&order, &price);
    if (!line)
        return;
    if (stop)
        emit showModifyStop(order.accountId, order.tradeId, price);
    else
        emit showModifyLimit(order.accountId, order.tradeId, price);
}

void TradesPlot::onModifyStopTriggered()
{
    lineDropped(true);
}

void TradesPlot::onModifyLimitTriggered()
{
    lineDropped(false);
}

// An order without a line may need one, a drawn order that stopped working loses its line, and any
// other drawn order has its line moved.
void TradesPlot::onOrderUpdated(Order order)
{
    const auto it = m_orderMarkers.find(order.orderId);
    if (it == m_orderMarkers.end()) {
        // A stop or limit of a pending entry order became a working one of the new trade.
        if (isDrawnOrder(order) && order.instrument == symbol()) {
            // Has to come before updateAll(), since calculate() returns at once while m_stale is
            // false.
            m_stale = true;
            updateAll();
        }
        return;
    }
    // A copy of the shared pointer, not a reference: erasing the entry below drops the map's share
    // while the line is still needed for removal.
    const QSharedPointer<TradePlotMarker> line = it.value();
    if (!order.workingIndicator) {
        m_orderMarkers.erase(it);
        removeIndicatorPlotItem(line);
        return;
    }
    // A later drop goes back to this rate, not to the one the line was made with.
    moveOrderLine(line, order);
}

void TradesPlot::onTradeInserted(Trade trade)
{
    if (trade.instrument == symbol()) {
        m_stale = true;
        updateAll();
    }
}

void TradesPlot::onTradeRemoved(Trade trade)
{
    // take() gives null for an unknown id, so trades without a line here, such as those of other
    // symbols, are passed over.
    const QSharedPointer<TradePlotMarker> line = m_tradeMarkers.take(trade.tradeId);
    if (line)
        removeIndicatorPlotItem(line);
}
