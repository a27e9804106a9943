#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>

namespace haverlund::brokerconnect {

// One row of the broker's closedTrade table as a plain value; row id: trade id; `instrument` comes from the offer store.
// Texts are the SDK's Latin-1 bytes as delivered; dates are local time (null when absent).
struct ClosedTrade {
    QByteArray tradeId;
    QByteArray accountId;
    QByteArray accountName;
    QByteArray accountKind;
    QByteArray offerId;
    qint32 amount = 0;
    QByteArray buySell;
    double grossPl = 0.0;
    double commission = 0.0;
    double rolloverInterest = 0.0;
    double openRate = 0.0;
    QByteArray openQuoteId;
    QDateTime openTime;
    QByteArray openOrderId;
    QByteArray openOrderReqId;
    QByteArray openOrderRequestTxt;
    QByteArray openOrderParties;
    double closeRate = 0.0;
    QByteArray closeQuoteId;
    QDateTime closeTime;
    QByteArray closeOrderId;
    QByteArray closeOrderReqId;
    QByteArray closeOrderRequestTxt;
    QByteArray closeOrderParties;
    QByteArray tradeIdOrigin;
    QByteArray tradeIdRemain;
    QByteArray valueDate;
    double pl = 0.0;
    QByteArray instrument;
};

inline const QByteArray &rowIdOf(const ClosedTrade &record)
{
    return record.tradeId;
}

} // namespace haverlund::brokerconnect

Q_DECLARE_METATYPE(haverlund::brokerconnect::ClosedTrade)
