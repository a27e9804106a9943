/*
 * Keeps two parallel lines and five derived handles in step with three anchors. Moving a handle
 * only rewrites anchors; dataChanged() then derives the fourth corner, the midpoints and the lines
 * that painting and hit testing use.
 */
#include "chart/drawings/Channel.h"

#include "chart/drawings/DrawingType.h"

#include <QPainter>

namespace drawingobjects {

Channel::Channel()
{
    initSamples();
    setDrawingOptions(ExtendRight);
}

int Channel::drawingType() const
{
    return ChannelType;
}

QString Channel::key() const
{
    return QStringLiteral("channel");
}

QPainterPath Channel::shape() const
{
    return QPainterPath();
}

int Channel::anchorCount() const
{
    return 3;
}

int Channel::handleCount() const
{
    return HandleCount;
}

bool Channel::hitTest(const QPointF &point) const
{
    for (const QLineF &line : m_lines)
        if (hitTestByOptions(point, line))
            return true;
    return false;
}

void Channel::dataChanged()
{
    const QPointF a = p1(), b = p2(), c = p3();
    // While an anchor is exactly (0,0) it counts as unset, and the previous lines and handles
    // stay.
    if (c.isNull() || b.isNull() || a.isNull())
        return;
    // Adding the first line's vector to the third anchor makes the parallel: (1,1), (3,2), (1,5)
    // give q = (3,6).
    const QPointF q = c + (b - a);
    setHandle(3, q);
    setHandle(4, (a + c) / 2);
    setHandle(5, (q + b) / 2);
    setHandle(6, (c + q) / 2);
    setHandle(7, (a + b) / 2);
    m_lines = {QLineF(a, b), QLineF(c, q)};
}

void Channel::moveHandle(int handle, double x, double y)
{
    const QPointF t(x, y);
    switch (handle) {
    case 0:
        setP1(t);
        break;
    case 1:
        setP2(t);
        break;
    case 2:
        setP3(t);
        break;
    case 3:
        // The first line turns and stretches to stay parallel to the second.
        setP2(p1() + (t - p3()));
        break;
    // Shifts the ends at the first and third anchors together; q depends on p3 - p1, so the
    // opposite ends stay put. The shift is taken once, before either anchor moves.
    case 4: {
        const QPointF d = t - handlePoint(4);
        setP1(p1() + d);
        setP3(p3() + d);
        break;
    }
    // Moving the second anchor alone carries q along, so this whole end follows.
    case 5:
        setP2(p2() + (t - handlePoint(5)));
        break;
    case 6:
        setP3(p3() + (t - handlePoint(6)));
        break;
    // Both anchors of the first line shift equally, which leaves its vector and thus the second
    // line unchanged.
    case 7: {
        const QPointF d = t - handlePoint(7);
        setP1(p1() + d);
        setP2(p2() + d);
        break;
    }
    default:
        break;
    }
    dataChanged();
}

void Channel::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                        const QRectF &canvasRect, int, int) const
{
    drawLinesByOptions(painter, xMap, yMap, canvasRect, m_lines);
    if (isSelected())
        drawSelection(painter, xMap, yMap, canvasRect);
}

} // namespace drawingobjects
