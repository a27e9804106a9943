/*
 * Keeps a map of open positions, keyed by trade id, in step with a trade store, and passes
 * requested stop and limit changes to the edit dialogs. Store records reach the private slots, are
 * converted to the chart's own type and go out again as signals. Price changes go the other way
 * through modify(), which leaves the map alone.
 */
#include "session/PositionsMediator.h"

#include "session/BrokerConnectTableModel.h"
#include "session/IOrderEditDialogs.h"
#include "session/QBrokerConnect.h"
#include "session/TradeTableModel.h"

namespace hvdata::trading {

namespace {

Trade fromRecord(const haverlund::brokerconnect::Trade &record)
{
    Trade trade;
    trade.tradeId = QString::fromLatin1(record.tradeId);
    trade.accountId = QString::fromLatin1(record.accountId);
    trade.instrument = QString::fromLatin1(record.instrument);
    trade.openRate = record.openRate;
    return trade;
}

} // namespace

PositionsMediator::PositionsMediator(QObject *parent)
    : QObject(parent)
{
    registerTradingMetaTypes();
}

// A null facade, or one without a table bridge, passes on a null store, which leaves the mediator
// unconnected.
PositionsMediator::PositionsMediator(QBrokerConnect *brokerConnect, QObject *parent)
    : PositionsMediator(brokerConnect && brokerConnect->tableBridge() ? brokerConnect->tableBridge()->tradeTableModel()
                                                                    : nullptr,
                        parent)
{
}

PositionsMediator::PositionsMediator(haverlund::brokerconnect::TradeTableModel *store, QObject *parent)
    : PositionsMediator(parent)
{
    if (!store)
        return;
    // A position's open rate never changes, so updates are not followed.
    connect(store, &haverlund::brokerconnect::TradeTableModel::inserted, this, &PositionsMediator::onTradeInserted);
    connect(store, &haverlund::brokerconnect::TradeTableModel::removed, this, &PositionsMediator::onTradeRemoved);
    connect(store, &haverlund::brokerconnect::TradeTableModel::modelReset, this,
            &PositionsMediator::onTradeModelReset);
}

void PositionsMediator::onTradeInserted(haverlund::brokerconnect::Trade record)
{
    const Trade trade = fromRecord(record);
    m_trades.insert(trade.tradeId, trade);
    emit tradeInserted(trade);
}

void PositionsMediator::onTradeRemoved(QByteArray tradeId)
{
    const QString id = QString::fromLatin1(tradeId);
    const auto it = m_trades.constFind(id);
    if (it == m_trades.constEnd())
        return;
    // Listeners run before the removal, so trades() still contains the position while they handle
    // the signal.
    emit tradeRemoved(*it);
    m_trades.remove(id);
}

void PositionsMediator::onTradeModelReset()
{
    // Looping over a copy keeps the iteration valid even if a listener changes the map, which is
    // emptied only after the last signal.
    const QMap<QString, Trade> copy = m_trades;
    for (const Trade &trade : copy)
        emit tradeRemoved(trade);
    m_trades.clear();
}

// The target travels as an int because the header only forward-declares IOrderEditDialogs and so
// cannot name its nested enum.
void PositionsMediator::modify(int target, const QString &accountId, const QString &tradeId, double price)
{
    if (!m_dialogs) {
        qWarning("PositionsMediator: no edit dialogs to change position %s", qPrintable(tradeId));
        return;
    }
    // sender() is null when a slot was called directly instead of through a signal; only a widget
    // is passed on as origin.
    QObject *origin = sender();
    m_dialogs->editAndAccept(IOrderEditDialogs::Target(target), tradeId, accountId, price,
                             origin && origin->isWidgetType() ? origin : nullptr);
}

void PositionsMediator::slotModifyTradeStop(QString accountId, QString tradeId, double price)
{
    modify(IOrderEditDialogs::PositionStop, accountId, tradeId, price);
}

void PositionsMediator::slotModifyTradeLimit(QString accountId, QString tradeId, double price)
{
    modify(IOrderEditDialogs::PositionLimit, accountId, tradeId, price);
}

} // namespace hvdata::trading
