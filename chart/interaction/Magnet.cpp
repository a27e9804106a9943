/*
 * Pulls a point onto a bar and, where the pane has candles, onto the closest of the bar's four
 * prices. The flag is read at each call, so switching the magnet affects later points and leaves
 * those already snapped alone.
 */
#include "chart/interaction/Magnet.h"

#include "chart/CandleColumns.h"
#include "chart/CandlePlot.h"
#include "chart/drawings/AbstractDrawing.h"

#include <qwt_scale_map.h>

#include <cmath>

namespace {
bool g_magnetEnabled = true;
// Pixels on the price axis within which a bar price pulls the point.
const double kPriceTolerance = 16.0;
} // namespace

bool magnetEnabled()
{
    return g_magnetEnabled;
}

void setMagnetEnabled(bool enabled)
{
    g_magnetEnabled = enabled;
}

QPointF snapToCandle(const QPointF &point, const QwtPlot *plot)
{
    if (!g_magnetEnabled)
        return point;
    const int b = drawingobjects::barIndexFromPosition(point.x());
    const QPointF onBar(b, point.y());
    const auto *pane = dynamic_cast<const CandlePlot *>(plot);
    if (!pane || !pane->samples())
        return onBar;
    const TACandles &bars = *pane->samples();
    // Bar 0 is never snapped to a price.
    if (b < 1 || b >= candleOpens(bars).size())
        return onBar;
    const double prices[4] = {candleOpens(bars)[b], candleHighs(bars)[b], candleLows(bars)[b],
                              candleCloses(bars)[b]};
    // The closest price is found in price units, and the first wins a tie. With open 100, high
    // 105, low 98 and close 103, a point at 104 picks the high.
    double nearest = prices[0];
    double best = std::abs(prices[0] - point.y());
    for (int i = 1; i < 4; ++i) {
        const double d = std::abs(prices[i] - point.y());
        if (d < best) {
            best = d;
            nearest = prices[i];
        }
    }
    // The tolerance is in pixels of the right axis, so it feels the same at any zoom. A price 1
    // away pulls at 10 pixels per unit but not at 20.
    const QwtScaleMap yMap = plot->canvasMap(QwtPlot::yRight);
    if (std::abs(yMap.transform(nearest) - yMap.transform(point.y())) < kPriceTolerance)
        return QPointF(b, nearest);
    return onBar;
}
