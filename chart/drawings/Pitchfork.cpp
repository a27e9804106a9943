/*
 * Builds a pitchfork from three anchors and paints it. dataChanged derives the median, the two
 * tines and the line between the second and third anchors in plot coordinates, and places handles
 * 3 to 5 on the far ends. drawCurve only paints these stored lines, so they must be rebuilt
 * whenever an anchor changes.
 */
#include "chart/drawings/Pitchfork.h"

#include "chart/drawings/DrawingType.h"

#include <QPainter>

namespace drawingobjects {

Pitchfork::Pitchfork()
{
    initSamples();
    setDrawingOptions(ExtendRight);
}

int Pitchfork::drawingType() const
{
    return PitchforkType;
}

QString Pitchfork::key() const
{
    return QStringLiteral("pitchfork");
}

QPainterPath Pitchfork::shape() const
{
    return QPainterPath();
}

int Pitchfork::anchorCount() const
{
    return 3;
}

int Pitchfork::handleCount() const
{
    return 6;
}

bool Pitchfork::hitTest(const QPointF &point) const
{
    const QPointF mid = (p2() + p3()) / 2;
    // Only the line between the second and third anchors and the median up to its middle react;
    // the longer parts of the median and the tines do not.
    return hitTestSegment(point, QLineF(p2(), p3())) || hitTestSegment(point, QLineF(p1(), mid));
}

void Pitchfork::moveHandle(int handle, double x, double y)
{
    // The far ends of the lines follow the anchors; they are not dragged themselves.
    if (handle >= 3 && handle <= 5)
        return;
    AbstractDrawing::moveHandle(handle, x, y);
}

void Pitchfork::dataChanged()
{
    const QPointF a = p1(), b = p2(), c = p3();
    // v runs from the first anchor to the midpoint of the other two. For a = (0, 0), b = (4, 6), c
    // = (4, 2) it is (4, 4), so the lines end at (12, 12), (12, 14) and (12, 10).
    const QPointF v = (b + c) / 2 - a;
    // Three times v, against two for the tines, because the median starts one v earlier; all three
    // thus end level with each other.
    const QLineF median(a, a + 3 * v);
    const QLineF tine2(b, b + 2 * v);
    const QLineF tine3(c, c + 2 * v);
    setHandle(3, median.p2());
    setHandle(4, tine2.p2());
    setHandle(5, tine3.p2());
    m_lines = {median, tine2, tine3};
    m_guideLine = QLineF(b, c);
}

void Pitchfork::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                          const QRectF &canvasRect, int, int) const
{
    if (drawingOptions() & ExtendRight)
        drawLinesExtendedRight(painter, xMap, yMap, canvasRect, m_lines);
    else
        drawLines(painter, xMap, yMap, canvasRect, m_lines);
    drawSelectedLine(painter, xMap, yMap, canvasRect, m_guideLine);
    if (isSelected()) {
        QVector<QPointF> handles;
        for (int i = 0; i < handleCount(); ++i)
            handles.append(handlePoint(i));
        drawSelection(painter, xMap, yMap, canvasRect, handles);
    }
}

} // namespace drawingobjects
