#pragma once

#include <QString>

// Labels of the eighteen chart types, for the main window's chart-type actions.
namespace Vantorel {

int chartTypeCount();
// The action text of a chart type ("Candlestick", "OHLC", ...); empty outside 0..17.
QString chartTypeLabel(int type);
// The action tool tip: the label followed by " Chart".
QString chartTypeToolTip(int type);

} // namespace Vantorel
