#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>

namespace haverlund::brokerconnect {

// One row of the broker's account table as a plain value; row id: account id.
// Texts are the SDK's Latin-1 bytes as delivered; dates are local time (null when absent).
struct Account {
    QByteArray accountId;
    QByteArray accountName;
    QByteArray accountKind;
    double balance = 0.0;
    double nonTradeEquity = 0.0;
    double m2mEquity = 0.0;
    double usedMargin = 0.0;
    double usedMargin3 = 0.0;
    QByteArray marginCallFlag;
    QDateTime lastMarginCallDate;
    QByteArray maintenanceType;
    qint32 amountLimit = 0;
    qint32 baseUnitSize = 0;
    bool maintenanceFlag = false;
    QByteArray managerAccountId;
    QByteArray leverageProfileId;
    double equity = 0.0;
    double dayPl = 0.0;
    double usableMargin = 0.0;
    double grossPl = 0.0;
};

inline const QByteArray &rowIdOf(const Account &record)
{
    return record.accountId;
}

} // namespace haverlund::brokerconnect

Q_DECLARE_METATYPE(haverlund::brokerconnect::Account)
