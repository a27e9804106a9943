#pragma once

#include <qwt_plot_item.h>

// Run-time type ids of the plot items of the chart panes.
namespace PlotItemRtti {
enum {
    Shape = QwtPlotItem::Rtti_PlotShape,          // 14
    DisplayName = QwtPlotItem::Rtti_PlotTextLabel, // 15
    Levels = 1000,
    Drawing = 1100,
    Marker = 1101,
    Curve = 1102,
    TradingCurve = 1103,
    Watermark = 1104,
    TextLabel = 1105
};
}
