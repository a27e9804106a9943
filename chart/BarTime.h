#pragma once

#include <QSharedPointer>
#include <QVector>

class TACandles;

// Bar index <-> bar time over an ascending series of bar times (ms since the epoch), with
// extrapolation beyond both ends by the larger of the second and third bar spacings.

// Bars needed to extrapolate beyond the series: the second and third spacings.
constexpr int kBarsToExtrapolate = 4;

// Time of bar `index`; outside the series an extrapolated time; 0 when it cannot extrapolate.
double barTimeAt(const QVector<double> &times, int index);
double barTimeAt(const TACandles *candles, int index);

// Index of the first bar at or after `time`; outside the series an extrapolated index or -1.
int barIndexOf(const QVector<double> &times, double time, bool extrapolate);

// A double as an int for pixel and index arithmetic, clamped into the int range (NaN gives
// the lowest int): the integer part, or the nearest integer with halves upwards.
int truncateClamped(double v);
int roundHalfUpClamped(double v);

// Helpers on a shared candle set.
QSharedPointer<TACandles> makeEmptyCandles();
bool candlesContainTime(const QSharedPointer<TACandles> &candles, double time);
double candleTimeAt(const QSharedPointer<TACandles> &candles, int index);
int candleIndexOf(const QSharedPointer<TACandles> &candles, double time, bool extrapolate);
int candleCount(const QSharedPointer<TACandles> &candles);
