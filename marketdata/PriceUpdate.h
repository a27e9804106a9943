#pragma once

#include <QMetaType>
#include <QString>
#include <QVector>

namespace hvdata {
namespace marketdata {

// One live price of an instrument as the broker sent it.
struct PriceUpdate
{
    QString symbol;   // instrument name as the broker writes it, e.g. "EUR/USD"
    double bid = 0.0;
    double ask = 0.0;
    int volume = 0;   // the broker's volume figure of the instrument's current minute
    qint64 time = 0;  // ms since 1970-01-01 UTC
};

} // namespace marketdata
} // namespace hvdata

Q_DECLARE_METATYPE(hvdata::marketdata::PriceUpdate)
Q_DECLARE_METATYPE(QVector<hvdata::marketdata::PriceUpdate>)
