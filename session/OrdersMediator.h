#pragma once

#include "tables/Order.h"
#include "tables/TradingTypes.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class QBrokerConnect;

namespace haverlund::brokerconnect {
class OrderTableModel;
}

namespace hvdata::trading {

class IOrderEditDialogs;

// Mirrors the session's order store for the chart overlays, and turns a dragged order line
// into an accepted edit of the order. GUI thread only.
class OrdersMediator : public QObject
{
    Q_OBJECT

public:
    // Not connected to any store.
    explicit OrdersMediator(QObject *parent = nullptr);
    // Follows the order store of the facade's session.
    OrdersMediator(QBrokerConnect *brokerConnect, QObject *parent);
    // Follows an order store of its own (tools, tests).
    OrdersMediator(haverlund::brokerconnect::OrderTableModel *store, QObject *parent);

    QList<hvdata::trading::Order> orders() const { return m_orders.values(); }

    // The dialogs the modify slots open; without them a drag does nothing. Not owned.
    void setEditDialogs(IOrderEditDialogs *dialogs) { m_dialogs = dialogs; }

public slots:
    void slotModifyOrder(QString accountId, QString orderId, double price);
    void slotModifyOrderLimit(QString accountId, QString orderId, double price);
    void slotModifyOrderStop(QString accountId, QString orderId, double price);

signals:
    void orderInserted(hvdata::trading::Order order);
    void orderUpdated(hvdata::trading::Order order);
    void orderRemoved(hvdata::trading::Order order);

private slots:
    void onOrderInserted(haverlund::brokerconnect::Order order);
    void onOrderUpdated(haverlund::brokerconnect::Order order);
    void onOrderRemoved(QByteArray orderId);
    void onOrderModelReset();

private:
    void modify(int target, const QString &accountId, const QString &orderId, double price);

    QMap<QString, hvdata::trading::Order> m_orders;
    IOrderEditDialogs *m_dialogs = nullptr;
};

} // namespace hvdata::trading
