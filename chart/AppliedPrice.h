#pragma once

#include <QVector>

class TACandles;

// Derived price series, one value per bar; NaN in a column gives NaN in the result.
QVector<double> medianPrice(const TACandles &bars);
QVector<double> typicalPrice(const TACandles &bars);
QVector<double> weightedClosePrice(const TACandles &bars);
// The median (4), typical (5) or weighted close (6) price into `out`, sized to the bars that
// have every column it reads, recomputing from bar `from` on (the values before are kept) and
// reusing the storage of `out` when nothing else shares it.
void appliedPriceInto(const TACandles &bars, int source, int from, QVector<double> &out);
