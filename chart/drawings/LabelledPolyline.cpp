/*
 * Gives multi-point patterns their label colours, ratio texts and pixel-space drawing helpers. A
 * painter calls mapPattern first and goes on only when it returns true, because drawThinLines and
 * the pixel lookups index straight into the polygon it fills. The label colours are cached copies
 * of the pen's, renewed by itemChanged.
 */
#include "chart/drawings/LabelledPolyline.h"

#include "chart/ColorScheme.h"

#include <QLocale>
#include <QPainter>
#include <qwt_clipper.h>
#include <qwt_painter.h>
#include <qwt_text.h>

#include <cmath>

namespace drawingobjects {

LabelledPolyline::LabelledPolyline()
{
    m_labelFont.setPointSize(11);
    m_labelColor = pen().color();
    m_labelTextColor = contrastColor(pen().color());
}

void LabelledPolyline::itemChanged()
{
    QwtPlotCurve::itemChanged();
    m_labelColor = pen().color();
    m_labelTextColor = contrastColor(pen().color());
}

QString LabelledPolyline::ratioText(int p, int q1, int q2, int decimals) const
{
    const int n = int(dataSize());
    // While the figure has fewer points than asked for, the text stays empty. With y1 = 10, y2 =
    // 20 and py = 15 the result is 5 / 10 = 0.5.
    if (p >= n || q1 >= n || q2 >= n)
        return QString();
    const double py = sample(size_t(p)).y(), y1 = sample(size_t(q1)).y(), y2 = sample(size_t(q2)).y();
    return QLocale().toString(std::abs(py - y2) / std::abs(y2 - y1), 'f', decimals);
}

bool LabelledPolyline::mapPattern(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect) const
{
    mapPoints(xMap, yMap, canvasRect, true);
    // Points without a finite pixel position were dropped by mapPoints, which would shift the
    // later indices, so a short polygon is not painted.
    if (m_pixelPolygon.size() < anchorCount())
        return false;
    // The clipped copy only answers whether anything is visible; the polygon itself stays whole so
    // that index i is still point i.
    if (testPaintAttribute(ClipPolygons) && QwtClipper::clipPolygonF(canvasRect, m_pixelPolygon, false).isEmpty())
        return false;
    return true;
}

void LabelledPolyline::drawLabel(QPainter *painter, const QString &text, const QPointF &at, Corner corner,
                                 double radius, Qt::PenJoinStyle join) const
{
    QwtText label(text);
    label.setFont(m_labelFont);
    label.setColor(m_labelTextColor);
    label.setBackgroundBrush(QBrush(m_labelColor, Qt::SolidPattern));
    label.setBorderRadius(radius);
    label.setBorderPen(QPen(QBrush(pen().color(), Qt::SolidPattern), 3, Qt::SolidLine, Qt::SquareCap, join));
    const QSizeF size = label.textSize(m_labelFont);
    // For TopRight the box ends at the given point: at x = 100 and width 40 it starts at 60.
    const QPointF topLeft = corner == TopLeft ? at : QPointF(at.x() - size.width(), at.y());
    label.draw(painter, QRectF(topLeft, size));
}

void LabelledPolyline::drawThinLines(QPainter *painter, const QVector<QPair<int, int>> &pairs) const
{
    painter->save();
    QPen thin = pen();
    thin.setWidthF(1);
    painter->setPen(thin);
    for (const auto &pair : pairs)
        QwtPainter::drawLine(painter, pixel(pair.first), pixel(pair.second));
    painter->restore();
}

} // namespace drawingobjects
