#pragma once

#include <QBrush>
#include <QPen>
#include <QString>
#include <QVariantMap>

// What a finished pick with a drawing tool asks the chart to create: the tool-options map
// built from the format bar's current style and extend boxes.
class DrawingToolOptions
{
public:
    // What a tool action of the main window creates.
    struct Tool {
        const char *actionName;
        int drawingType; // -1: creates nothing (selection, hand, ...); the text tool asks its dialog
        bool noFill;     // the fill is never used, whatever the fill tool set shows
        bool extendLeft; // Extend Left applies
        bool extendRight;
    };

    // Drawing type the text tool leaves to its dialog (text marker or floating label).
    static constexpr int TextDialog = -2;

    // The tool behind an action object name, or null for an action that is no drawing tool.
    static const Tool *tool(const QString &actionName);
    static const QList<Tool> &tools();

    // The current style of the format bar.
    struct Style {
        QPen pen;
        QBrush brush;
        bool extendLeft = false;
        bool extendRight = false;
        int symbolStyle = 0;
        int symbolSize = 16;
    };

    // The options map for one new drawing of the tool ("pen", "brush", "drawingOptions",
    // "drawingTool", and "style" and "size" for the symbol tool). The text tool's map has no
    // "drawingTool": its dialog adds it.
    static QVariantMap build(const Tool &tool, const Style &style);
};
