#pragma once

#include "marketdata/TACandles.h"

// Column access to a candle set in one place, so the chart code does not depend on how the
// container names its members.
inline const QVector<double> &candleOpens(const TACandles &c) { return c.open; }
inline const QVector<double> &candleHighs(const TACandles &c) { return c.high; }
inline const QVector<double> &candleLows(const TACandles &c) { return c.low; }
inline const QVector<double> &candleCloses(const TACandles &c) { return c.close; }
inline const QVector<double> &candleVolumes(const TACandles &c) { return c.volume; }
inline const QVector<double> &candleOpenInterests(const TACandles &c) { return c.openInterest; }
inline const QVector<double> &candleTimes(const TACandles &c) { return c.timestamp; }
