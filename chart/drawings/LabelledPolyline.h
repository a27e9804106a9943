#pragma once

#include "chart/drawings/Polyline.h"

#include <QColor>
#include <QFont>

class QwtText;

namespace drawingobjects {

// A polyline of a fixed number of points with labelled boxes (chart patterns, Elliott waves):
// the boxes take the pen's colour, their text its contrast colour. Points are mapped unfiltered,
// so a label always stands at its own point.
class LabelledPolyline : public Polyline
{
public:
    LabelledPolyline();

    void itemChanged() override;
    QColor labelColor() const { return m_labelColor; }
    QColor labelTextColor() const { return m_labelTextColor; }
    QFont labelFont() const { return m_labelFont; }

    // |P.y - Q2.y| / |Q2.y - Q1.y| of three of the points, in the default locale.
    QString ratioText(int p, int q1, int q2, int decimals) const;

protected:
    // Maps the points; false when fewer than anchorCount show or nothing lies in the canvas.
    bool mapPattern(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect) const;
    enum Corner { TopLeft, TopRight };
    void drawLabel(QPainter *painter, const QString &text, const QPointF &at, Corner corner, double radius,
                   Qt::PenJoinStyle join) const;
    // Lines between points of the pixel polygon with the pen at width 1.
    void drawThinLines(QPainter *painter, const QVector<QPair<int, int>> &pairs) const;
    QPointF pixel(int index) const { return m_pixelPolygon.at(index); }
    QPointF middle(int a, int b) const { return (pixel(a) + pixel(b)) / 2; }
    void setLabelFont(const QFont &font) { m_labelFont = font; }

private:
    QColor m_labelColor;
    QColor m_labelTextColor;
    QFont m_labelFont;
};

} // namespace drawingobjects
