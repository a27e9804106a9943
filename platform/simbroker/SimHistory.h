#pragma once

#include <QByteArray>
#include <QVector>

namespace simbroker {

struct SimBar
{
    double date = 0;             // OLE (UTC) of the bar's start
    double bidOpen = 0, bidHigh = 0, bidLow = 0, bidClose = 0;
    double askOpen = 0, askHigh = 0, askLow = 0, askClose = 0;
    int volume = 0;
};

struct SimTick
{
    double date = 0;             // OLE (UTC)
    double bid = 0;
    double ask = 0;
};

// Timeframe units as the broker numbers them.
enum TimeframeUnit { UnitTick = 0, UnitMinute = 1, UnitHour = 2, UnitDay = 3, UnitWeek = 4, UnitMonth = 5, UnitYear = 6 };

struct SimTimeframe
{
    QByteArray id;               // "t1", "m1", ..., "M1"
    int unit = UnitMinute;
    int size = 1;
    int queryDepth = 300;        // most rows per snapshot answer
};

} // namespace simbroker
