#pragma once

namespace drawingobjects {

// The drawing types shared by the main window's tools, the chart window, chart files and
// scripts. 6, 7 and 8 are plot items (text marker, floating text, symbol marker), not drawings.
enum DrawingType {
    TrendType = 0,
    VLineType = 1,
    HLineType = 2,
    FibType = 3,
    RectangleType = 4,
    EllipseType = 5,
    TextMarkerType = 6,
    TextLabelType = 7,
    SymbolMarkerType = 8,
    ChannelType = 9,
    TriangleType = 10,
    PolylineType = 11,
    PitchforkType = 12,
    SpeedResistanceLinesType = 13,
    RegressionType = 14,
    PolygonType = 15,
    FibCircleType = 16,
    FibExtensionType = 17,
    FibTimeType = 18,
    ArcType = 19,
    XabcdPatternType = 20,
    AbcdPatternType = 21,
    ThreeDrivesPatternType = 22,
    ArrowType = 23,
    HeadAndShouldersPatternType = 24,
    ElliottImpulseWaveType = 25,
    ElliottCorrectiveWaveType = 26,
    GannRetracementType = 27,
    QuadrantLinesType = 28,
    HRayType = 29,
    CycleLinesType = 30,
    DrawingTypeCount = 31
};

} // namespace drawingobjects
