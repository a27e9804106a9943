#pragma once

#include "chart/drawings/Trend.h"

// A straight line between two (time, price) points that an overlay draws: neither movable
// nor selectable, not extended. It sits at the bar positions it is given and keeps its two
// bar times, so it stays on its bars when the pane re-indexes its items (older bars loaded).
class OverlaySegment : public drawingobjects::Trend
{
public:
    OverlaySegment();

    void setSegment(double time1, double x1, double price1, double time2, double x2, double price2);
};
