/*
 * Fixes the integer values of chart types, applied prices, axis scales and chart actions.
 */
#pragma once

#include <QMetaType>

// Integer vocabularies shared by the chart panes, the main window, the chart window and chart files.
namespace Vantorel {

// The values also index the label table in ChartTypes.cpp, so a new type needs a label at the same
// position.
enum ChartType {
    Candlestick = 0,
    OHLC = 1,
    Area = 2,
    Line = 3,
    HLC = 4,
    HL = 5,
    Dot = 6,
    Invisible = 7,
    Step = 8,
    HeikinAshi = 9,
    HollowCandlestick = 10,
    CandlestickTrend = 11,
    Histogram = 12,
    EquiVolume = 13,
    Kagi = 14,
    ThreeLineBreak = 15,
    PointAndFigure = 16,
    Renko = 17
};

enum AppliedPrice {
    PriceClose = 0,
    PriceOpen = 1,
    PriceHigh = 2,
    PriceLow = 3,
    PriceMedian = 4,
    PriceTypical = 5,
    PriceWeighted = 6
};

enum AxisScaleType { Linear = 0, Logarithmic = 1 };

// The value 7 is unassigned, so these numbers do not form a gapless index.
enum ChartAction {
    SelectionTool = 0,
    MoveTool = 1,
    EraserTool = 2,
    ZoomTool = 3,
    MeasureTool = 4,
    HandTool = 5,
    PenTool = 6,
    DrawingTool = 8
};

} // namespace Vantorel

// The macro specialises a Qt template, so it must stand at global scope, outside the namespace.
Q_DECLARE_METATYPE(Vantorel::AxisScaleType)
Q_DECLARE_METATYPE(Vantorel::AppliedPrice)
Q_DECLARE_METATYPE(Vantorel::ChartAction)
