#pragma once

#include "platform/simbroker/SimRows.h"

#include <QHash>
#include <QVector>

namespace simbroker {

// What a simulated account keeps between runs: the rows a trader made and the counters that
// number new ones. Everything else (offers, summaries, P/L and margin) follows from the
// prices and is worked out again when the book is read.
struct SimBook
{
    QVector<AccountState> accounts;
    QVector<OrderState> orders;
    QVector<TradeState> trades;
    QVector<ClosedTradeState> closedTrades;
    QVector<MessageState> messages;
    QHash<QByteArray, QByteArray> subscriptions; // offer id -> subscription status
    qint64 orderCounter = 0;
    qint64 tradeCounter = 0;
    qint64 messageCounter = 0;
    qint64 groupCounter = 0;
    qint64 day = 0;                              // trading day of `dayRealised`
    QHash<QByteArray, double> dayRealised;       // account -> realised P/L of that day
};

} // namespace simbroker
