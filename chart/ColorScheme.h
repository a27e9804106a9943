#pragma once

#include <QBrush>
#include <QColor>
#include <QMap>
#include <QMetaType>
#include <QPen>
#include <QStringList>

// A chart colour scheme: colours, brushes and pens by role, built from one of nine ids.
class ColorScheme
{
public:
    enum ColorRole {
        CanvasBackground = 0,
        PlotBackground = 2,
        AxisText = 3,
        AreaFill = 4,
        TrackerText = 5,
        DataTipText = 6,
        DataTipFrame = 7,
        WorkspaceBackground = 8,
        LegendText = 9
    };
    enum BrushRole {
        RisingBody = 0,
        FallingBody = 1,
        Highlight = 2,
        AxisLabelBox = 3,
        CaptionBox = 4,
        DataTipBackground = 5
    };
    enum PenRole {
        GridMajor = 0,
        GridMinor = 1,
        SessionBreak = 2,
        RisingOutline = 3,
        FallingOutline = 4,
        UnchangedOutline = 5,
        RisingBar = 6,
        FallingBar = 7,
        LineCurve = 8,
        Crosshair = 9,
        DraftingLine = 10
    };

    // The empty scheme (id -1) every receiver holds before its first scheme.
    ColorScheme();
    explicit ColorScheme(int id);

    int id() const { return m_id; }
    bool isEmpty() const { return m_id == -1 && m_colors.isEmpty() && m_brushes.isEmpty() && m_pens.isEmpty(); }

    QColor color(int role) const;
    QBrush brush(int role) const;
    QPen pen(int role) const;

    void setColor(int role, const QColor &color);
    void setBrush(int role, const QBrush &brush);
    void setPen(int role, const QPen &pen);
    void setPen(int role, const QColor &color);

    const QMap<int, QColor> &colors() const { return m_colors; }
    const QMap<int, QBrush> &brushes() const { return m_brushes; }
    const QMap<int, QPen> &pens() const { return m_pens; }

    bool operator==(const ColorScheme &other) const;
    bool operator!=(const ColorScheme &other) const { return !(*this == other); }

private:
    int m_id = -1;
    QMap<int, QColor> m_colors;
    QMap<int, QBrush> m_brushes;
    QMap<int, QPen> m_pens;
};

Q_DECLARE_METATYPE(ColorScheme)

// The nine display names in id order, for the theme menu.
QStringList colorSchemeNames();

// Black or white, whichever reads better on a box of the given colour.
QColor contrastColor(const QColor &color);
