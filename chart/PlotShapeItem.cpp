/*
 * Keeps a path, drawn in bar indexes along x, on the bars of its left and right times.
 * setShapeWithTimes() takes the times from the path, and reindex() looks up their present indexes,
 * then stretches and moves the path to fit.
 */
#include "chart/PlotShapeItem.h"

#include "chart/TimeScaleDraw.h"

#include <QTransform>
#include <qwt_plot.h>

PlotShapeItem::PlotShapeItem(TimeScaleDraw *timeAxis, const QPainterPath &path, double leftTime, double rightTime)
    : m_timeAxis(timeAxis), m_leftTime(leftTime), m_rightTime(rightTime), m_basePath(path)
{
    setXAxis(QwtPlot::xBottom);
    setShape(path);
    setZ(1);
}

PlotShapeItem::~PlotShapeItem() = default;

int PlotShapeItem::pointCount() const
{
    // Counts path elements, so a cubic curve adds three; a limit of -1 means no limit.
    const int n = shape().elementCount();
    if (m_pointLimit != -1 && n >= m_pointLimit)
        return m_pointLimit;
    return n;
}

void PlotShapeItem::setShapeWithTimes(const QPainterPath &path)
{
    setShape(path);
    m_basePath = path;
    if (m_timeAxis) {
        const QRectF r = path.controlPointRect();
        m_leftTime = m_timeAxis->timeAt(int(r.left()));
        m_rightTime = m_timeAxis->timeAt(int(r.right()));
    }
}

void PlotShapeItem::reindex()
{
    if (!m_timeAxis)
        return;
    const int a = m_timeAxis->indexOf(m_leftTime, true);
    const int b = m_timeAxis->indexOf(m_rightTime, true);
    // If either time has no index, the last placement stays.
    if (a == -1 || b == -1)
        return;
    m_leftIndex = a;
    m_rightIndex = b;
    const double w = m_basePath.controlPointRect().width();
    const int wi = int(w + 0.5);
    QPainterPath path = m_basePath;
    // A path narrower than half a bar cannot be stretched to span the bars: move it only.
    if (b - a > 0 && wi > 0) {
        // A path from 10 to 20 whose times are now at 105 and 125 is scaled by 2 to 20 to 40, then
        // moved by 85.
        const double s = double(b - a) / wi;
        path = QTransform::fromScale(s, 1).map(path);
    }
    // Measured after scaling, which moves the left edge too.
    const double l = path.controlPointRect().left();
    path.translate(a - int(l + 0.5), 0);
    setShape(path);
    // The next call scales from this width, so unchanged indexes give a factor of 1.
    m_basePath = path;
}
