#pragma once

#include <QMetaType>

// One bar of a price history: the seven values of a row of TACandles, in column order.
// The timestamp is the start of the bar in milliseconds since 1970-01-01 UTC.
struct TACandle
{
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    double volume = 0.0;
    double openInterest = 0.0;
    double timestamp = 0.0;

    TACandle() = default;
    TACandle(double open, double high, double low, double close, double volume, double openInterest,
             double timestamp)
        : open(open), high(high), low(low), close(close), volume(volume), openInterest(openInterest),
          timestamp(timestamp)
    {
    }

    // Plain double comparison, so a NaN makes a bar differ even from itself.
    bool operator!=(const TACandle &other) const
    {
        return !(open == other.open && high == other.high && low == other.low && close == other.close
                 && volume == other.volume && openInterest == other.openInterest
                 && timestamp == other.timestamp);
    }
    bool operator==(const TACandle &other) const { return !(*this != other); }
};

Q_DECLARE_METATYPE(TACandle)
