#pragma once

#include <QVector>

class TACandles;

// Derived price series, one value per bar; NaN in a column gives NaN in the result.
QVector<double> medianPrice(const TACandles &bars);
QVector<double> typicalPrice(const TACandles &bars);
QVector<double> weightedClosePrice(const TACandles &bars);
