#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>

namespace haverlund::brokerconnect {

// One row of the broker's trade table as a plain value; row id: an open position, keyed by trade id; `instrument` comes from the offer store.
// Texts are the SDK's Latin-1 bytes as delivered; dates are local time (null when absent).
struct Trade {
    QByteArray tradeId;
    QByteArray accountId;
    QByteArray accountName;
    QByteArray accountKind;
    QByteArray offerId;
    qint32 amount = 0;
    QByteArray buySell;
    double openRate = 0.0;
    QDateTime openTime;
    QByteArray openQuoteId;
    QByteArray openOrderId;
    QByteArray openOrderReqId;
    QByteArray openOrderRequestTxt;
    double commission = 0.0;
    double rolloverInterest = 0.0;
    QByteArray tradeIdOrigin;
    double usedMargin = 0.0;
    QByteArray valueDate;
    QByteArray parties;
    double pl = 0.0;
    double grossPl = 0.0;
    double close = 0.0;
    double stop = 0.0;
    double limit = 0.0;
    QByteArray instrument;
};

inline const QByteArray &rowIdOf(const Trade &record)
{
    return record.tradeId;
}

} // namespace haverlund::brokerconnect

Q_DECLARE_METATYPE(haverlund::brokerconnect::Trade)
