#pragma once

#include <QMetaType>
#include <QString>

namespace hvdata {
namespace marketdata {

// The latest quote of one instrument.
struct QuoteSnapshot
{
    QString symbol;
    qint64 time = 0; // ms since the epoch, UTC
    double bid = 0.0;
    double ask = 0.0;
    double high = 0.0;
    double low = 0.0;
    double volume = 0.0;
};

} // namespace marketdata
} // namespace hvdata

Q_DECLARE_METATYPE(hvdata::marketdata::QuoteSnapshot)
