#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>

namespace haverlund::brokerconnect {

// One row of the broker's summary table as a plain value; row id: offer id; one row per instrument with open positions.
// Texts are the SDK's Latin-1 bytes as delivered; dates are local time (null when absent).
struct Summary {
    QByteArray offerId;
    qint32 defaultSortOrder = 0;
    QByteArray instrument;
    double sellNetPl = 0.0;
    double sellAmount = 0.0;
    double sellAvgOpen = 0.0;
    double buyClose = 0.0;
    double sellClose = 0.0;
    double buyAvgOpen = 0.0;
    double buyAmount = 0.0;
    double buyNetPl = 0.0;
    double amount = 0.0;
    double grossPl = 0.0;
    double netPl = 0.0;
};

inline const QByteArray &rowIdOf(const Summary &record)
{
    return record.offerId;
}

} // namespace haverlund::brokerconnect

Q_DECLARE_METATYPE(haverlund::brokerconnect::Summary)
