#pragma once

#include <QMetaType>

namespace hvdata::marketdata {

// The unit of a chart interval; the interval code is the unit letter followed by a count.
enum DataIntervalType : int {
    Tick = 0,    // "t"
    Second = 1,  // "s"
    Minute = 2,  // "m"
    Hour = 3,    // "H"
    Day = 4,     // "D"
    Week = 5,    // "W"
    Month = 6,   // "M"
    Quarter = 7, // "Q"
    Year = 8,    // "Y"
};

} // namespace hvdata::marketdata

Q_DECLARE_METATYPE(hvdata::marketdata::DataIntervalType)
