#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

// The trading values shared by tickets, tables, charts and scripts: the side and kind of a new
// order, and orders and positions as the chart overlays see them.
namespace hvdata::trading {

enum BuySell { Buy = 1, Sell = 2 };

enum OrderType { Market = 1, LimitEntry = 2, StopEntry = 3 };

// "B" for Buy; every other value is a sell.
inline QByteArray buySellCode(int buySell)
{
    return buySell == Buy ? QByteArray("B") : QByteArray("S");
}

// The opposite side of a position's side code ("B" closes with a sell).
inline BuySell closingSide(const QByteArray &positionSide)
{
    return positionSide == "B" ? Sell : Buy;
}

// "OM", "LE", "SE"; empty for any other value.
inline QByteArray orderTypeCode(int orderType)
{
    switch (orderType) {
    case Market:
        return QByteArrayLiteral("OM");
    case LimitEntry:
        return QByteArrayLiteral("LE");
    case StopEntry:
        return QByteArrayLiteral("SE");
    default:
        return QByteArray();
    }
}

// An order as the overlays and mediators see it.
struct Order {
    QString orderId;
    double rate = 0.0;
    QString tradeId;
    QString accountId;
    QString instrument;
    QString type;
    QString primaryId;
    bool workingIndicator = false;
};

// An open position as the overlays and mediators see it.
struct Trade {
    QString tradeId;
    QString accountId;
    QString instrument;
    double openRate = 0.0;
};

// Registers the four types under their full names (idempotent).
void registerTradingMetaTypes();

} // namespace hvdata::trading

Q_DECLARE_METATYPE(hvdata::trading::BuySell)
Q_DECLARE_METATYPE(hvdata::trading::OrderType)
Q_DECLARE_METATYPE(hvdata::trading::Order)
Q_DECLARE_METATYPE(hvdata::trading::Trade)
