#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>

namespace haverlund::brokerconnect {

// One row of the broker's order table as a plain value; row id: order id; `instrument` comes from the offer store, not from the row.
// Texts are the SDK's Latin-1 bytes as delivered; dates are local time (null when absent).
struct Order {
    QByteArray orderId;
    QByteArray requestId;
    double rate = 0.0;
    double executionRate = 0.0;
    double rateMin = 0.0;
    double rateMax = 0.0;
    QByteArray tradeId;
    QByteArray accountId;
    QByteArray accountName;
    QByteArray offerId;
    bool netQuantity = false;
    QByteArray buySell;
    QByteArray stage;
    QByteArray type;
    QByteArray status;
    QDateTime statusTime;
    qint32 amount = 0;
    double lifetime = 0.0;
    double atMarket = 0.0;
    qint32 trailStep = 0;
    double trailRate = 0.0;
    QByteArray timeInForce;
    QByteArray accountKind;
    QByteArray requestTxt;
    QByteArray contingentOrderId;
    qint32 contingencyType = 0;
    QByteArray primaryId;
    qint32 originAmount = 0;
    qint32 filledAmount = 0;
    bool workingIndicator = false;
    QByteArray pegType;
    double pegOffset = 0.0;
    QDateTime expireDate;
    QByteArray valueDate;
    QByteArray parties;
    double stop = 0.0;
    double limit = 0.0;
    qint32 stopTrailStep = 0;
    double stopTrailRate = 0.0;
    QByteArray instrument;
};

inline const QByteArray &rowIdOf(const Order &record)
{
    return record.orderId;
}

} // namespace haverlund::brokerconnect

Q_DECLARE_METATYPE(haverlund::brokerconnect::Order)
