#pragma once

#include <QMetaType>

namespace hvdata {
namespace marketdata {

// The unit of a chart interval; an interval code is its letter followed by a count ("m5").
enum DataIntervalType : int {
    Tick = 0,    // "t"
    Second = 1,  // "s"
    Minute = 2,  // "m"
    Hour = 3,    // "H"
    Day = 4,     // "D"
    Week = 5,    // "W"
    Month = 6,   // "M"
    Quarter = 7, // "Q"
    Year = 8     // "Y"
};

} // namespace marketdata
} // namespace hvdata

Q_DECLARE_METATYPE(hvdata::marketdata::DataIntervalType)
