/*
 * Keeps a map of orders by id, fed by the order store's signals, and passes changes on as the
 * trading layer's own Order type. Updates and removals of an id that is not in the map are
 * ignored, so an order's insert must come first. In the other direction, requests to change a
 * price go to the edit dialogs and do not touch the map.
 */
#include "session/OrdersMediator.h"

#include "session/BrokerConnectTableModel.h"
#include "session/IOrderEditDialogs.h"
#include "session/OrderTableModel.h"
#include "session/QBrokerConnect.h"
#include "session/SessionClient.h"

#include <cmath>

namespace hvdata::trading {

namespace {

// Latin-1 maps each byte to one character, so ids that are equal in the store stay equal as map
// keys.
Order fromRecord(const haverlund::brokerconnect::Order &record)
{
    Order order;
    order.orderId = QString::fromLatin1(record.orderId);
    order.rate = record.rate;
    order.tradeId = QString::fromLatin1(record.tradeId);
    order.accountId = QString::fromLatin1(record.accountId);
    order.instrument = QString::fromLatin1(record.instrument);
    order.type = QString::fromLatin1(record.type);
    order.primaryId = QString::fromLatin1(record.primaryId);
    order.workingIndicator = record.workingIndicator;
    return order;
}

} // namespace

OrdersMediator::OrdersMediator(QObject *parent)
    : QObject(parent)
{
    registerTradingMetaTypes();
}

// Without a facade or table bridge the store is null, which leaves the mediator unconnected and
// its map empty.
OrdersMediator::OrdersMediator(QBrokerConnect *brokerConnect, QObject *parent)
    : OrdersMediator(brokerConnect && brokerConnect->tableBridge() ? brokerConnect->tableBridge()->orderTableModel()
                                                                 : nullptr,
                     parent)
{
}

OrdersMediator::OrdersMediator(haverlund::brokerconnect::OrderTableModel *store, QObject *parent)
    : OrdersMediator(parent)
{
    if (!store)
        return;
    // Orders already in the store are not read, so connect before it is filled.
    connect(store, &haverlund::brokerconnect::OrderTableModel::inserted, this, &OrdersMediator::onOrderInserted);
    connect(store, &haverlund::brokerconnect::OrderTableModel::updated, this, &OrdersMediator::onOrderUpdated);
    connect(store, &haverlund::brokerconnect::OrderTableModel::removed, this, &OrdersMediator::onOrderRemoved);
    connect(store, &haverlund::brokerconnect::OrderTableModel::modelReset, this, &OrdersMediator::onOrderModelReset);
}

void OrdersMediator::onOrderInserted(haverlund::brokerconnect::Order record)
{
    const Order order = fromRecord(record);
    m_orders.insert(order.orderId, order);
    emit orderInserted(order);
}

void OrdersMediator::onOrderUpdated(haverlund::brokerconnect::Order record)
{
    const auto it = m_orders.find(QString::fromLatin1(record.orderId));
    if (it == m_orders.end())
        return;
    // Only the rate and the working state move the overlay's line.
    const bool rateChanged = std::isnan(record.rate) || std::isnan(it->rate) || record.rate != it->rate;
    const bool workingChanged = record.workingIndicator != it->workingIndicator;
    // NaN on either side counts as a change, so an order whose rate stays NaN is signalled on
    // every update. An equal rate with the same working state emits nothing.
    if (rateChanged)
        it->rate = record.rate;
    if (workingChanged)
        it->workingIndicator = record.workingIndicator;
    if (rateChanged || workingChanged)
        emit orderUpdated(*it);
}

void OrdersMediator::onOrderRemoved(QByteArray orderId)
{
    const QString id = QString::fromLatin1(orderId);
    const auto it = m_orders.constFind(id);
    if (it == m_orders.constEnd())
        return;
    // Receivers still find the order in orders() while they hear of its removal.
    emit orderRemoved(*it);
    // Removes by id, so it does not rely on the iterator after receivers have run.
    m_orders.remove(id);
}

void OrdersMediator::onOrderModelReset()
{
    // The loop walks a copy because receivers run inside it and could lead to changes in m_orders.
    const QMap<QString, Order> copy = m_orders;
    for (const Order &order : copy)
        emit orderRemoved(order);
    m_orders.clear();
}

void OrdersMediator::modify(int target, const QString &accountId, const QString &orderId, double price)
{
    if (!m_dialogs) {
        qWarning("OrdersMediator: no edit dialogs to change order %s", qPrintable(orderId));
        return;
    }
    // sender() is null when the slot was called as a plain function. Only a widget is passed on as
    // the origin.
    QObject *origin = sender();
    m_dialogs->editAndAccept(IOrderEditDialogs::Target(target), orderId, accountId, price,
                             origin && origin->isWidgetType() ? origin : nullptr);
}

void OrdersMediator::slotModifyOrder(QString accountId, QString orderId, double price)
{
    modify(IOrderEditDialogs::EntryOrder, accountId, orderId, price);
}

void OrdersMediator::slotModifyOrderLimit(QString accountId, QString orderId, double price)
{
    modify(IOrderEditDialogs::EntryOrderLimit, accountId, orderId, price);
}

void OrdersMediator::slotModifyOrderStop(QString accountId, QString orderId, double price)
{
    modify(IOrderEditDialogs::EntryOrderStop, accountId, orderId, price);
}

} // namespace hvdata::trading
