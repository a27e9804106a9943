/*
 * Keeps a free list of points as curve samples, with a parallel list of bar times that lets the
 * figure find its bars again. Samples use bar indexes as x, while points() and the QVariant form
 * of setPoints use times; reindex turns the times back into indexes once candles are there. Edits
 * go through setSamplesAndTimes so both lists stay in step. Painting maps the samples into a
 * shared pixel polygon, which the hit test reads later.
 */
#include "chart/drawings/Polyline.h"

#include "chart/BarTime.h"
#include "chart/TimeScaleDraw.h"
#include "chart/drawings/DrawingType.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <qwt_clipper.h>
#include <qwt_painter.h>
#include <qwt_plot.h>
#include <qwt_point_data.h>
#include <qwt_point_mapper.h>
#include <qwt_scale_map.h>

#include <algorithm>
#include <cmath>

namespace drawingobjects {

Polyline::Polyline() = default;

int Polyline::drawingType() const
{
    return PolylineType;
}

QString Polyline::key() const
{
    return QStringLiteral("polyline");
}

QPainterPath Polyline::shape() const
{
    return QPainterPath();
}

int Polyline::anchorCount() const
{
    return int(dataSize());
}

int Polyline::handleCount() const
{
    // A subclass may fix anchorCount at more points than are placed so far; the smaller number
    // keeps handle indexes within the samples.
    return std::min(anchorCount(), int(dataSize()));
}

QVector<QPointF> Polyline::pointList() const
{
    QVector<QPointF> out;
    const int n = int(dataSize());
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append(sample(size_t(i)));
    return out;
}

void Polyline::setSamplesAndTimes(const QVector<QPointF> &points, const QVector<double> &times)
{
    // The times go in first, so that whatever setSamples sets off already finds the times that
    // belong to the new points.
    m_pointTimes = times;
    setSamples(points);
}

void Polyline::dataChanged()
{
    // Selection handles are a copy of the samples in plot coordinates, renewed here so that
    // clipping or thinning of the pixel polygon never loses one.
    m_handlePoints = pointList();
}

void Polyline::setPoints(const QVector<QPointF> &points)
{
    const TimeScaleDraw *tsd = timeAxis();
    QVector<double> times;
    times.reserve(points.size());
    // Here x is a bar index, and the time is that of the bar it truncates to. Without a time axis,
    // x itself is kept as the time.
    for (const QPointF &p : points)
        times.append(tsd ? tsd->timeAt(barIndexTruncated(p.x())) : p.x());
    setSamplesAndTimes(points, times);
}

void Polyline::setPoints(const QVariant &points)
{
    // Anything but a variant list is ignored and the present points stay.
    if (points.userType() != QMetaType::QVariantList)
        return;
    const QVariantList list = points.toList();
    QVector<QPointF> samples;
    QVector<double> times;
    samples.reserve(list.size());
    times.reserve(list.size());
    for (const QVariant &v : list) {
        const QPointF p = v.toPointF();
        samples.append(p);
        // Stored points carry a time in x. It serves as sample x too until reindex replaces it
        // with the bar's index.
        times.append(p.x());
    }
    setSamplesAndTimes(samples, times);
}

QVariant Polyline::points() const
{
    QVariantList list;
    const int n = std::min(anchorCount(), int(dataSize()));
    // Writes the time as x, the form the QVariant setPoints reads back; a point without a stored
    // time falls back to its sample x.
    for (int i = 0; i < n; ++i)
        list.append(QPointF(i < m_pointTimes.size() ? m_pointTimes[i] : sample(size_t(i)).x(), sample(size_t(i)).y()));
    return list;
}

void Polyline::reindex()
{
    const TimeScaleDraw *tsd = timeAxis();
    // With fewer than two candles the samples are left alone; the kept times allow a later call to
    // place them.
    if (!tsd || candleCount(tsd->candles()) < 2)
        return;
    QVector<QPointF> samples = pointList();
    for (int i = 0; i < samples.size() && i < m_pointTimes.size(); ++i)
        samples[i].setX(tsd->indexOf(m_pointTimes[i], true));
    // Only the samples are replaced. The times are the fixed reference and must not be recomputed
    // from the new indexes.
    setSamples(samples);
}

void Polyline::translate(const QPointF &delta)
{
    const TimeScaleDraw *tsd = timeAxis();
    // Without a time axis the shifted points could not get new times, so the figure does not move
    // at all.
    if (!tsd)
        return;
    QVector<QPointF> samples = pointList();
    QVector<double> times;
    times.reserve(samples.size());
    for (QPointF &p : samples) {
        p += delta;
        times.append(tsd->timeAt(barIndexTruncated(p.x())));
    }
    setSamplesAndTimes(samples, times);
}

void Polyline::moveHandle(int handle, double x, double y)
{
    const int n = std::min(anchorCount(), int(dataSize()));
    if (handle < 0 || handle >= n)
        return;
    // Samples beyond the anchor count are dropped here. The setPoints call then takes new times
    // for all remaining points, not just the dragged one.
    QVector<QPointF> points = pointList().mid(0, n);
    points[handle] = QPointF(x, y);
    setPoints(points);
}

void Polyline::mapPoints(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                         bool unfiltered) const
{
    QwtPointMapper mapper;
    mapper.setBoundingRect(canvasRect);
    // Weeding out merges neighbouring points that fall on the same pixel. That suits plain lines,
    // but breaks the match between point number and polygon index, which labelled figures rely on.
    mapper.setFlag(QwtPointMapper::WeedOutPoints, !unfiltered && testPaintAttribute(FilterPoints));
    const int n = int(dataSize());
    QPolygonF polygon = n > 0 ? mapper.toPolygonF(xMap, yMap, data(), 0, n - 1) : QPolygonF();
    // Points a price axis cannot place (0 on a logarithmic axis) are left out.
    polygon.erase(std::remove_if(polygon.begin(), polygon.end(),
                                 [](const QPointF &p) { return !std::isfinite(p.x()) || !std::isfinite(p.y()); }),
                  polygon.end());
    m_pixelPolygon = polygon;
}

QRectF Polyline::hitSquare(const QPointF &point) const
{
    const QwtPlot *p = plot();
    if (!p)
        return QRectF();
    const QPointF c = toPixels(p->canvasMap(xAxis()), p->canvasMap(yAxis()), point);
    // A point at pixel (100, 50) gives the square from (97, 47) to (103, 53), a reach of three
    // pixels at any zoom.
    return QRectF(c.x() - 3, c.y() - 3, 6, 6);
}

bool Polyline::hitTest(const QPointF &point) const
{
    const QRectF square = hitSquare(point);
    if (square.isEmpty() || m_pixelPolygon.size() < 2)
        return false;
    QPainterPath path;
    path.addPolygon(m_pixelPolygon);
    QPainterPathStroker stroker;
    stroker.setWidth(0);
    // The stroke outline is tested instead of the path itself, which would count as a filled area
    // and make the space between the lines clickable.
    return stroker.createStroke(path).intersects(square);
}

void Polyline::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                         const QRectF &canvasRect, int, int) const
{
    mapPoints(xMap, yMap, canvasRect, false);
    if (m_pixelPolygon.isEmpty())
        return;
    if (testPaintAttribute(ClipPolygons))
        m_pixelPolygon = QwtClipper::clipPolygonF(canvasRect, m_pixelPolygon, false);
    QwtPainter::drawPolyline(painter, m_pixelPolygon);
    if (isSelected())
        drawSelection(painter, xMap, yMap, canvasRect, m_handlePoints);
}

} // namespace drawingobjects
