#pragma once

#include "tables/Trade.h"
#include "tables/TradingTypes.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class QBrokerConnect;

namespace haverlund::brokerconnect {
class TradeTableModel;
}

namespace hvdata::trading {

class IOrderEditDialogs;

// Mirrors the session's open positions for the chart overlays, and turns a dragged stop or
// limit line into an accepted edit of the position. GUI thread only.
class PositionsMediator : public QObject
{
    Q_OBJECT

public:
    explicit PositionsMediator(QObject *parent = nullptr);
    PositionsMediator(QBrokerConnect *brokerConnect, QObject *parent);
    // Follows a trade store of its own (tools, tests).
    PositionsMediator(haverlund::brokerconnect::TradeTableModel *store, QObject *parent);

    QList<hvdata::trading::Trade> trades() const { return m_trades.values(); }

    void setEditDialogs(IOrderEditDialogs *dialogs) { m_dialogs = dialogs; }

public slots:
    void slotModifyTradeStop(QString accountId, QString tradeId, double price);
    void slotModifyTradeLimit(QString accountId, QString tradeId, double price);

signals:
    void tradeInserted(hvdata::trading::Trade trade);
    void tradeRemoved(hvdata::trading::Trade trade);

private slots:
    void onTradeInserted(haverlund::brokerconnect::Trade trade);
    void onTradeRemoved(QByteArray tradeId);
    void onTradeModelReset();

private:
    void modify(int target, const QString &accountId, const QString &tradeId, double price);

    QMap<QString, hvdata::trading::Trade> m_trades;
    IOrderEditDialogs *m_dialogs = nullptr;
};

} // namespace hvdata::trading
