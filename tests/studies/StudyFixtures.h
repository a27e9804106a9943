#pragma once

#include "marketdata/TACandles.h"

#include <QSharedPointer>
#include <QStringList>

// Bar series and helpers shared by the studies tests.
namespace studyfixtures {

// Every TA-Lib function name, in catalogue order.
QStringList catalogueNames();
// A data table of one column "function" with a row per TA-Lib function.
void addFunctionRows();
// n quiet white bars with one bearish bar at 39 that bar 40 engulfs (a bullish engulfing at
// 40, nothing else); bar 40's low is 0.9997 and its high 1.0008.
QSharedPointer<TACandles> engulfingAt40(int n = 60);
// A volatile random walk with gaps, long bodies and dojis, on which patterns fire.
QSharedPointer<TACandles> volatileBars(int n, unsigned seed = 3);
// A live price moving the last bar: close moves by `delta`, high and low follow, volume grows.
void tickLastBar(TACandles &bars, double delta);

} // namespace studyfixtures
