/*
 * Maps the main window's tool actions to drawing types and turns a tool plus the current style
 * into the options for a new drawing. tool() finds the table entry by action name, and build()
 * then uses the entry's flags to decide which parts of the style count. Nothing here keeps state
 * apart from the constant table.
 */
#include "app/DrawingToolOptions.h"

#include "chart/drawings/AbstractDrawing.h"

#include <QSize>

const QList<DrawingToolOptions::Tool> &DrawingToolOptions::tools()
{
    // Columns follow struct Tool: action name, drawing type, noFill, extendLeft, extendRight. The
    // table is built on the first call and lives until the program ends, so the pointers tool()
    // hands out stay valid. Types 6 and 7 have no row; the text tool carries TextDialog instead.
    static const QList<Tool> table = {
        {"actionSelectionTool", -1, false, false, false},
        {"actionMoveTool", -1, false, false, false},
        {"actionEraserTool", -1, false, false, false},
        {"actionZoomTool", -1, false, false, false},
        {"actionMeasureTool", -1, false, false, false},
        {"actionHandTool", -1, false, false, false},
        {"actionPenTool", -1, false, false, false},
        {"actionLineTool", 0, true, true, true},
        {"actionVerticalLineTool", 1, false, false, false},
        {"actionHorizontalLineTool", 2, false, false, false},
        {"actionFibTool", 3, true, false, true},
        {"actionRectangleTool", 4, false, false, false},
        {"actionEllipseTool", 5, false, false, false},
        {"actionTypeTool", TextDialog, false, false, false},
        {"actionSymbolTool", 8, false, false, false},
        {"actionChannelTool", 9, true, true, true},
        {"actionTriangleTool", 10, false, false, false},
        {"actionPolylineTool", 11, false, false, false},
        {"actionPitchforkTool", 12, true, false, true},
        {"actionSpeedResistanceLinesTool", 13, false, false, true},
        {"actionRegressionTool", 14, true, false, true},
        {"actionPolygonTool", 15, false, false, false},
        {"actionFibCircleTool", 16, true, false, false},
        {"actionFibExtensionTool", 17, true, false, true},
        {"actionFibTimeTool", 18, true, false, false},
        {"actionArcTool", 19, false, false, false},
        {"actionXabcdPatternTool", 20, false, false, false},
        {"actionAbcdPatternTool", 21, false, false, false},
        {"actionThreeDrivesPatternTool", 22, false, false, false},
        {"actionArrowTool", 23, false, true, true},
        {"actionHeadAndShouldersPatternTool", 24, false, false, false},
        {"actionElliottImpulseWave", 25, false, false, false},
        {"actionElliottCorrectiveWave", 26, false, false, false},
        {"actionGannRetracementTool", 27, true, false, true},
        {"actionQuadrantLinesTool", 28, true, false, false},
        {"actionHorizontalRayTool", 29, false, false, false},
        {"actionCycleLinesTool", 30, false, false, false},
    };
    return table;
}

const DrawingToolOptions::Tool *DrawingToolOptions::tool(const QString &actionName)
{
    // The name must match exactly, letter case included; an unknown one yields null, which callers
    // must check before build().
    for (const Tool &entry : tools())
        if (actionName == QLatin1String(entry.actionName))
            return &entry;
    return nullptr;
}

QVariantMap DrawingToolOptions::build(const Tool &tool, const Style &style)
{
    // Example: the channel tool with only Extend Left ticked gives an empty brush, the ExtendLeft
    // flag alone and type 9. The Fibonacci tool with the same style gives no flag, as its row
    // allows only the right side.
    QVariantMap options;
    options.insert(QStringLiteral("pen"), style.pen);
    options.insert(QStringLiteral("brush"), tool.noFill ? QBrush() : style.brush);
    // The boxes count only for the tools they apply to, visible or not.
    const int flags = (tool.extendLeft && style.extendLeft ? drawingobjects::AbstractDrawing::ExtendLeft : 0)
                      | (tool.extendRight && style.extendRight ? drawingobjects::AbstractDrawing::ExtendRight : 0);
    options.insert(QStringLiteral("drawingOptions"), flags);
    // Both negative values, -1 and TextDialog, leave the key out.
    if (tool.drawingType >= 0)
        options.insert(QStringLiteral("drawingTool"), tool.drawingType);
    // Type 8 is the symbol tool's row; its one size number becomes a square, 16 giving 16 by 16.
    if (tool.drawingType == 8) {
        options.insert(QStringLiteral("style"), style.symbolStyle);
        options.insert(QStringLiteral("size"), QSize(style.symbolSize, style.symbolSize));
    }
    return options;
}
