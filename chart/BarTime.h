#pragma once

#include <QSharedPointer>
#include <QVector>

class TACandles;

// Bar index <-> bar time over an ascending series of bar times (ms since the epoch), with
// extrapolation beyond both ends by the larger of the second and third bar spacings.

// Time of bar `index`; outside the series an extrapolated time; 0 when it cannot extrapolate.
double barTimeAt(const QVector<double> &times, int index);
double barTimeAt(const TACandles *candles, int index);

// Index of the first bar at or after `time`; outside the series an extrapolated index. False,
// and *index untouched, when there is none: fewer than two bars, a time that is NaN, or one
// beyond the series when it may not extrapolate or cannot (fewer than four bars, repeated
// times, a time not finite). An extrapolated index may be negative, -1 as well.
bool barIndexOf(const QVector<double> &times, double time, bool extrapolate, int *index);
// The same with -1 for none.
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
