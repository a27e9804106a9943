#pragma once

#include "marketdata/TACandles.h"

#include <QSharedPointer>
#include <QString>
#include <QVector>

namespace haverlund {
namespace brokerconnect {

// Index of the first row that starts a whole period of `code`: 0 when the first row lies on
// a period start, else the first row at or after the end of the first row's period; -1 for
// an empty column, a time without period or when no such row exists. Rows of a leading
// partial period are so left out of a resampled series.
int firstFullPeriodIndex(const QVector<double> &timestamps, const QString &code);

// Bars of a finer interval grouped into bars of `resolution` (one pass, ascending input).
// Without weekends, rows in the broker's weekend break are skipped.
QSharedPointer<TACandles> resampleCandles(QSharedPointer<TACandles> samples, QString resolution,
                                          bool includeWeekends);

// Ticks (price in close) grouped into bars of `resolution`; volume = tick count, and each
// bar opens at the previous bar's close.
QSharedPointer<TACandles> resampleTicks(QSharedPointer<TACandles> samples, QString resolution,
                                        bool includeWeekends);

} // namespace brokerconnect
} // namespace haverlund
