#pragma once

#include <QDateTime>

// The time window of the bar that the chart data stream is filling; the stream sets the fields.
struct BarTimeWindow
{
    int state = 0;
    QDateTime start;
    QDateTime end;
};
