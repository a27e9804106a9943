/*
 * Gives chart drawings their common behaviour: anchors, handles, selection, stored records,
 * painting and hit tests. Up to three anchors are held twice, as plot positions in the handle
 * arrays and as bar times, so reindex() can find their bars again after the bars change. Code that
 * moves anchors finishes with dataChanged(), which derives the remaining handles from the first
 * two. The painting helpers map plot coordinates to pixels, drop what is not finite, and then clip
 * and draw. Hit tests use the same mapping, so their tolerance is in pixels.
 */
#include "chart/drawings/AbstractDrawing.h"

#include "chart/BarTime.h"
#include "chart/QTAChartPlot.h"
#include "chart/TimeScaleDraw.h"
#include "chart/drawings/StyledLevel.h"

#include <QPainter>
#include <QPalette>
#include <qwt_clipper.h>
#include <qwt_painter.h>
#include <qwt_plot.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>

#include <algorithm>
#include <cmath>

namespace drawingobjects {

namespace {

// Scale maps can yield infinities or NaN for extreme values; the painting and hit test code
// filters with this before such points reach the clipper or the painter.
bool isFinitePoint(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

bool isFiniteLine(const QLineF &l)
{
    return isFinitePoint(l.p1()) && isFinitePoint(l.p2());
}

// Where the infinite line through a pixel segment meets the canvas edge beyond its second point
// (forward) or beyond its first point (backward); the end itself when no edge is met.
QPointF edgeEnd(const QLineF &s, const QRectF &r, bool forward)
{
    // The angle runs counter-clockwise from the right, so a segment at 45 degrees points up and
    // right: forward tries the top edge, then the right one; backward the bottom, then the left.
    // An intersection on the extension of an edge counts too, so the second edge matters only when
    // the line runs parallel to the first. On a 100 by 100 canvas, (80,50) to (90,40) meets the
    // top at (130,0), still on the line but past the corner; clipping then shortens it.
    const QLineF top(r.topLeft(), r.topRight());
    const QLineF right(r.topRight(), r.bottomRight());
    const QLineF bottom(r.bottomLeft(), r.bottomRight());
    const QLineF left(r.topLeft(), r.bottomLeft());
    const double a = s.angle();
    const QLineF *first;
    const QLineF *second;
    if (a <= 90) {
        first = forward ? &top : &bottom;
        second = forward ? &right : &left;
    } else if (a <= 180) {
        first = forward ? &top : &bottom;
        second = forward ? &left : &right;
    } else if (a <= 270) {
        first = forward ? &bottom : &top;
        second = forward ? &left : &right;
    } else {
        first = forward ? &bottom : &top;
        second = forward ? &right : &left;
    }
    QPointF p;
    if (s.intersects(*first, &p) != QLineF::NoIntersection && isFinitePoint(p))
        return p;
    if (s.intersects(*second, &p) != QLineF::NoIntersection && isFinitePoint(p))
        return p;
    return forward ? s.p2() : s.p1();
}

} // namespace

// A position that is no number is bar 0, so that spans between two bars never overflow.
int barIndexFromPosition(double x)
{
    return std::isnan(x) ? 0 : roundHalfUpClamped(x);
}

int barIndexTruncated(double x)
{
    return std::isnan(x) ? 0 : truncateClamped(x);
}

struct AbstractDrawing::PrivateData
{
    bool selected = false;
};

AbstractDrawing::AbstractDrawing()
    : QwtPlotCurve(QString()), d(new PrivateData)
{
    // Out of auto-scaling, so a drawing far from the prices does not stretch the axes.
    setItemAttribute(QwtPlotItem::Legend, false);
    setItemAttribute(QwtPlotItem::AutoScale, false);
    std::fill(m_handleX, m_handleX + HandleCount, 0.0);
    std::fill(m_handleY, m_handleY + HandleCount, 0.0);
    // Only the first three handles are anchors with a time. A time of 0 means that the anchor has
    // none yet, which reindex() checks.
    std::fill(m_anchorTime, m_anchorTime + 3, 0.0);
}

AbstractDrawing::~AbstractDrawing()
{
    // Leave no dangling entry in the pane's selection.
    if (d->selected)
        if (auto *pane = dynamic_cast<QTAChartPlot *>(plot()))
            pane->itemSelectionChanged(this, false);
    delete d;
}

int AbstractDrawing::rtti() const
{
    return Rtti;
}

void AbstractDrawing::setVisible(bool on)
{
    // Deselected while still visible, so the pane is told and no hidden drawing stays in its
    // selection.
    if (!on && d->selected)
        setSelected(false);
    QwtPlotItem::setVisible(on);
}

void AbstractDrawing::initSamples()
{
    std::fill(m_handleX, m_handleX + HandleCount, 0.0);
    std::fill(m_handleY, m_handleY + HandleCount, 0.0);
    std::fill(m_anchorTime, m_anchorTime + 3, 0.0);
    // Qwt keeps these pointers instead of copying the values. Later writes to the arrays thus show
    // up in sample() without another call, and the arrays must live as long as the curve uses
    // them.
    setRawSamples(m_handleX, m_handleY, HandleCount);
}

TimeScaleDraw *AbstractDrawing::timeAxis() const
{
    const QwtPlot *p = plot();
    if (!p)
        return nullptr;
    // Null when the x axis has another kind of scale draw. Callers then treat x as a plain number
    // or do nothing. The cast drops the const that the const plot pointer brings with it.
    return dynamic_cast<TimeScaleDraw *>(const_cast<QwtScaleDraw *>(p->axisScaleDraw(xAxis())));
}

QPointF AbstractDrawing::anchor(int index) const
{
    // The index is not checked here, unlike in setHandle() and handlePoint(); the caller must keep
    // it within the handle arrays.
    return QPointF(m_handleX[index], m_handleY[index]);
}

void AbstractDrawing::setAnchor(int index, const QPointF &point)
{
    m_handleX[index] = point.x();
    m_handleY[index] = point.y();
    // Position and time are stored together so that reindex() can later restore the position from
    // the time. The index must be 0 to 2, as there are only three times. Without a time axis, x
    // itself serves as the time.
    const TimeScaleDraw *tsd = timeAxis();
    m_anchorTime[index] = tsd ? tsd->timeAt(barIndexTruncated(point.x())) : point.x();
}

void AbstractDrawing::setAnchorY(int index, double y)
{
    // Position and time on the x axis stay as they are, so a pure price move does not tie the
    // anchor to another bar.
    m_handleY[index] = y;
}

void AbstractDrawing::setHandle(int index, const QPointF &point)
{
    // Sets only the plot position. An anchor moved this way would keep its old time and jump back
    // at the next reindex(), so anchors go through setAnchor().
    if (index < 0 || index >= HandleCount)
        return;
    m_handleX[index] = point.x();
    m_handleY[index] = point.y();
}

QPointF AbstractDrawing::handlePoint(int index) const
{
    // Reads the curve's samples rather than the arrays, so before initSamples() has connected the
    // two the answer is (0, 0).
    if (index < 0 || index >= int(dataSize()))
        return QPointF();
    return sample(size_t(index));
}

double AbstractDrawing::anchorTime(int index) const
{
    return index >= 0 && index < 3 ? m_anchorTime[index] : 0.0;
}

int AbstractDrawing::anchorCount() const
{
    return 2;
}

int AbstractDrawing::handleCount() const
{
    return anchorCount();
}

void AbstractDrawing::setDrawingAttribute(int bits, bool on)
{
    // Unlike setDrawingOption(), this does not ask for a repaint.
    if (on)
        m_attributes |= bits;
    else
        m_attributes &= ~bits;
}

void AbstractDrawing::setDrawingOption(int bits, bool on)
{
    if (on)
        m_drawingOptions |= bits;
    else
        m_drawingOptions &= ~bits;
    itemChanged();
}

void AbstractDrawing::setDrawingOptions(int options)
{
    m_drawingOptions = options;
    itemChanged();
}

bool AbstractDrawing::isSelected() const
{
    return d->selected;
}

void AbstractDrawing::setSelected(bool on)
{
    // A request to select a hidden or unselectable drawing turns into a request to deselect it.
    if (!(m_attributes & Selectable) || !isVisible())
        on = false;
    if (on == d->selected)
        return;
    // Set before the pane is told, so the pane already sees the new state, and a repeated call
    // from there ends at the comparison above.
    d->selected = on;
    if (auto *pane = dynamic_cast<QTAChartPlot *>(plot()))
        pane->itemSelectionChanged(this, on);
    itemChanged();
}

// ---- geometry ----

void AbstractDrawing::updateRectangleHandles()
{
    // Handles 0 and 1 are opposite corners, 2 and 3 the other two corners, 4 and 5 the middles of
    // the top and bottom, 6 and 7 the middles of the left and right sides. With anchors (10,50)
    // and (20,40), handle 3 is (10,40), handle 4 is (15,50) and handle 7 is (20,45). The names
    // follow the anchors, not the screen: left may lie to the right after a drag across.
    const double left = m_handleX[0], top = m_handleY[0];
    const double right = m_handleX[1], bottom = m_handleY[1];
    const double width = right - left, height = bottom - top;
    // With three anchors, slot 2 belongs to the third one and must not be overwritten.
    if (anchorCount() != 3)
        setHandle(2, QPointF(right, top));
    setHandle(3, QPointF(left, bottom));
    setHandle(4, QPointF(left + width * 0.5, top));
    setHandle(5, QPointF(left + width * 0.5, bottom));
    setHandle(6, QPointF(left, top + height * 0.5));
    setHandle(7, QPointF(right, top + height * 0.5));
}

void AbstractDrawing::dataChanged()
{
    updateRectangleHandles();
}

void AbstractDrawing::updateShape() {}

void AbstractDrawing::moveHandle(int handle, const QPointF &point)
{
    moveHandle(handle, point.x(), point.y());
}

void AbstractDrawing::moveHandle(int handle, double x, double y)
{
    // Each handle changes only the coordinates its corner or side shares with the anchors, so the
    // opposite side stays put. For a rectangle from (10,50) to (20,40), dragging handle 3 to
    // (8,35) gives the anchors (8,50) and (20,35).
    switch (handle) {
    case 0:
        setP1(QPointF(x, y));
        break;
    case 1:
        setP2(QPointF(x, y));
        break;
    case 2:
        // Either the third anchor itself or the corner that takes its x from the second anchor and
        // its y from the first.
        if (anchorCount() == 3) {
            setP3(QPointF(x, y));
        } else {
            setP1(QPointF(p1().x(), y));
            setP2(QPointF(x, p2().y()));
        }
        break;
    case 3:
        setP1(QPointF(x, p1().y()));
        setP2(QPointF(p2().x(), y));
        break;
    case 4:
        setP1(QPointF(p1().x(), y));
        // The third point moves along with the side, which matters when it is a real anchor; with
        // two anchors dataChanged() derives slot 2 again anyway.
        setP3(QPointF(p3().x(), y));
        break;
    case 5:
        setP2(QPointF(p2().x(), y));
        break;
    case 6:
        setP1(QPointF(x, p1().y()));
        break;
    case 7:
        setP2(QPointF(x, p2().y()));
        setP3(QPointF(x, p3().y()));
        break;
    default:
        break;
    }
    dataChanged();
}

void AbstractDrawing::translate(const QPointF &delta)
{
    // Anchors beyond the third have no time here and are not moved by this method.
    const int n = std::min(anchorCount(), 3);
    // setAnchor() rather than a plain addition, so each anchor also takes the time of the bar it
    // lands on.
    for (int i = 0; i < n; ++i)
        setAnchor(i, anchor(i) + delta);
    dataChanged();
}

void AbstractDrawing::reindex()
{
    // Call this after the bars have changed. If 100 older bars are put in front, an anchor whose
    // time was found at bar 5 is found at 105 and moves there. The result is a whole bar index, so
    // a fraction in the old position is lost.
    const TimeScaleDraw *tsd = timeAxis();
    if (!tsd)
        return;
    // Without bars no time maps to an index: keep the plot positions until bars arrive.
    const int bars = candleCount(tsd->candles());
    if (bars < 2)
        return;
    // At most three, the number of stored times.
    const int n = std::min(anchorCount(), 3);
    for (int i = 0; i < n; ++i) {
        // Re-indexing moves an anchor in time and never touches its price. An anchor without a
        // time (never placed, or placed before the chart had bars, as a horizontal line read
        // at start-up) keeps its point as it is.
        if (m_anchorTime[i] == 0)
            continue;
        // A time no bar can be had for (too few bars to place it beyond them, repeated times)
        // stays where it is until the bars allow.
        int index = 0;
        if (tsd->indexOf(m_anchorTime[i], true, &index))
            m_handleX[i] = index;
    }
    dataChanged();
}

QVariant AbstractDrawing::points() const
{
    // With a time axis the x values are bar times, which stay meaningful when other bars are
    // loaded; otherwise they are plot positions. Three points are written even if the drawing has
    // fewer anchors.
    const bool times = timeAxis() != nullptr;
    QVariantMap map;
    for (int i = 0; i < 3; ++i)
        map.insert(QStringLiteral("p%1").arg(i + 1),
                   QPointF(times ? m_anchorTime[i] : m_handleX[i], m_handleY[i]));
    return map;
}

void AbstractDrawing::setPoints(const QVariant &points)
{
    // Takes what points() returns; a value of another type leaves the anchors as they were.
    if (points.userType() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = points.toMap();
    for (int i = 0; i < 3; ++i) {
        // The stored x goes into both the time and the position. With a time axis the position is
        // therefore a time until reindex() turns it into a bar index. A missing key gives (0, 0),
        // which reindex() takes as an anchor without a time.
        const QPointF p = map.value(QStringLiteral("p%1").arg(i + 1)).toPointF();
        m_anchorTime[i] = p.x();
        m_handleX[i] = p.x();
        m_handleY[i] = p.y();
    }
}

void AbstractDrawing::setPoints(const QVector<QPointF> &points)
{
    // These are plot positions, and setAnchor() derives the times from them. A list of more than
    // three is refused as a whole, not cut short.
    if (points.isEmpty() || points.size() > 3)
        return;
    for (int i = 0; i < points.size(); ++i)
        setAnchor(i, points.at(i));
}

// ---- record ----

QVariantMap AbstractDrawing::toVariantMap(int version) const
{
    QVariantMap map;
    map.insert(QStringLiteral("rtti"), version);
    map.insert(QStringLiteral("drawingType"), drawingType());
    map.insert(QStringLiteral("key"), key());
    map.insert(QStringLiteral("pen"), pen());
    map.insert(QStringLiteral("brush"), brush());
    int options = m_drawingOptions;
    // A record marks extension to both sides with one bit of its own instead of the two single
    // ones; fromVariantMap() unfolds it again.
    if ((options & ExtendRight) && (options & ExtendLeft)) {
        options &= ~(ExtendRight | ExtendLeft);
        options |= RecordExtendBoth;
    }
    if (m_attributes & Fillable)
        options |= RecordFillable;
    map.insert(QStringLiteral("drawingOptions"), options);
    map.insert(QStringLiteral("chartSymbol"), m_chartSymbol);
    QVariant p = points();
    // The current version stores times in seconds while the program works in milliseconds:
    // 1700000000000 is written as 1700000000. Other versions keep x as it is. fromVariantMap()
    // must apply the reverse factor under the same condition.
    if (version == CurrentRecordVersion) {
        if (p.userType() == QMetaType::QVariantMap) {
            QVariantMap m = p.toMap();
            for (auto it = m.begin(); it != m.end(); ++it) {
                const QPointF pt = it.value().toPointF();
                it.value() = QPointF(pt.x() / 1000.0, pt.y());
            }
            // points() above yields a map; a list of points is scaled in the same way.
            p = m;
        } else if (p.userType() == QMetaType::QVariantList) {
            QVariantList l = p.toList();
            for (QVariant &v : l) {
                const QPointF pt = v.toPointF();
                v = QPointF(pt.x() / 1000.0, pt.y());
            }
            p = l;
        }
    }
    map.insert(QStringLiteral("points"), p);
    return map;
}

void AbstractDrawing::fromVariantMap(const QVariantMap &map)
{
    // A record without a version is read as the current one, so its times are multiplied by 1000.
    const int version = map.value(QStringLiteral("rtti"), CurrentRecordVersion).toInt();
    const QVariant penValue = map.value(QStringLiteral("pen"));
    // A missing pen, or a value of another type, gives a default pen instead of keeping the
    // present one; the brush below is treated alike.
    setPen(penValue.userType() == QMetaType::QPen ? penValue.value<QPen>() : QPen());
    const QVariant brushValue = map.value(QStringLiteral("brush"));
    setBrush(brushValue.userType() == QMetaType::QBrush ? brushValue.value<QBrush>() : QBrush());
    int options = map.value(QStringLiteral("drawingOptions")).toInt();
    if (options & RecordExtendBoth) {
        options &= ~RecordExtendBoth;
        options |= ExtendRight | ExtendLeft;
    }
    setDrawingOptions(options);
    m_chartSymbol = map.value(QStringLiteral("chartSymbol")).toString();
    QVariant p = map.value(QStringLiteral("points"));
    if (version == CurrentRecordVersion) {
        if (p.userType() == QMetaType::QVariantMap) {
            QVariantMap m = p.toMap();
            for (auto it = m.begin(); it != m.end(); ++it) {
                const QPointF pt = it.value().toPointF();
                it.value() = QPointF(pt.x() * 1000.0, pt.y());
            }
            p = m;
        } else if (p.userType() == QMetaType::QVariantList) {
            const QVariantList in = p.toList();
            QVariantList out;
            out.reserve(in.size());
            for (const QVariant &v : in) {
                const QPointF pt = v.toPointF();
                out.append(QPointF(pt.x() * 1000.0, pt.y()));
            }
            p = out;
        }
    }
    // Points come after the scaling, and dataChanged() after the points, since it derives the
    // other handles from them. Mapping the times to bars is left to reindex().
    setPoints(p);
    dataChanged();
}

// ---- painting ----

void AbstractDrawing::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                const QRectF &canvasRect, int from, int to) const
{
    drawCachedGraphic(painter, xMap, yMap, canvasRect, from, to);
}

QRectF AbstractDrawing::itemRect(const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    const QPointF a = toPixels(xMap, yMap, p1());
    const QPointF b = toPixels(xMap, yMap, p2());
    // A box without width or height in pixels counts as empty.
    if (a.x() == b.x() || a.y() == b.y())
        return QRectF();
    // The minimum and maximum put the corners in order, as the anchors may lie in either direction
    // and prices usually grow upwards while pixels grow downwards.
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                  QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

void AbstractDrawing::drawCachedGraphic(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                        const QRectF &, int, int) const
{
    QRectF target;
    if (testPaintAttribute(ClipPolygons)) {
        // Room for the stroke around the anchors' box, with at least one pixel for a cosmetic pen
        // of width 0.
        const double grow = std::max(painter->pen().widthF(), 1.0);
        target = itemRect(xMap, yMap).adjusted(-grow, -grow, grow, grow);
    }
    painter->save();
    painter->setPen(pen());
    painter->setBrush(brush());
    // The aspect ratio is ignored so that the graphic fills the anchors' box when the two axes are
    // zoomed differently.
    m_cachedGraphic.render(painter, target, Qt::IgnoreAspectRatio);
    painter->restore();
}

QPointF AbstractDrawing::toPixels(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QPointF &point)
{
    return QPointF(xMap.transform(point.x()), yMap.transform(point.y()));
}

QLineF AbstractDrawing::toPixels(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QLineF &line)
{
    return QLineF(toPixels(xMap, yMap, line.p1()), toPixels(xMap, yMap, line.p2()));
}

QPalette AbstractDrawing::palette() const
{
    return plot() ? plot()->palette() : QPalette();
}

int AbstractDrawing::lineTolerance() const
{
    // The fraction is cut off: a pen of 2.5 gives the minimum of 4, a pen of 6.7 gives 6.
    const int width = int(pen().widthF());
    return width <= 4 ? 4 : width;
}

QwtText AbstractDrawing::axisLabel(int axisId, double value) const
{
    const QwtPlot *p = plot();
    if (!p || !p->axisScaleDraw(axisId))
        return QwtText();
    // The axis's own scale draw makes the text, so it reads like the labels on that axis.
    return p->axisScaleDraw(axisId)->label(value);
}

QRectF AbstractDrawing::drawTextAt(QPainter *painter, const QwtText &text, const QPointF &topLeft)
{
    const QSizeF size = text.textSize(painter->font());
    // The position is cut to whole pixels, 12.7 becoming 12; the returned rectangle is the one
    // really used.
    const QRectF rect(QPointF(int(topLeft.x()), int(topLeft.y())), size);
    text.draw(painter, rect);
    return rect;
}

void AbstractDrawing::drawSelectionSquare(QPainter *painter, const QRectF &square) const
{
    const QPalette pal = palette();
    painter->save();
    painter->setPen(QPen(pal.color(QPalette::Highlight)));
    painter->setBrush(QBrush(pal.color(QPalette::HighlightedText), Qt::SolidPattern));
    QwtPainter::drawRect(painter, square);
    painter->restore();
}

QLineF AbstractDrawing::clipLine(const QRectF &rect, const QLineF &line) const
{
    QPolygonF polygon;
    polygon << line.p1() << line.p2();
    const QPolygonF clipped = QwtClipper::clipPolygonF(rect, polygon, true);
    // A line that clipping does not reduce to two points comes back unclipped, whereas clipLines()
    // drops it.
    if (clipped.size() == 2)
        return QLineF(clipped.at(0), clipped.at(1));
    return line;
}

QVector<QLineF> AbstractDrawing::clipLines(const QRectF &rect, const QVector<QLineF> &lines) const
{
    QVector<QLineF> out;
    out.reserve(lines.size());
    for (const QLineF &line : lines) {
        QPolygonF polygon;
        polygon << line.p1() << line.p2();
        const QPolygonF clipped = QwtClipper::clipPolygonF(rect, polygon, false);
        if (clipped.size() == 2)
            out.append(QLineF(clipped.at(0), clipped.at(1)));
    }
    return out;
}

QPainterPath AbstractDrawing::clipPath(const QRectF &rect, const QPainterPath &path, const QPen &pen) const
{
    // The clip area is larger than the canvas by the pen width, so the edges that clipping adds
    // are stroked outside the visible part.
    const double grow = std::max(pen.widthF(), 1.0);
    QPainterPath clip;
    clip.addRect(rect.adjusted(-grow, -grow, grow, grow));
    return path.intersected(clip);
}

void AbstractDrawing::drawPixelLines(QPainter *painter, const QVector<QLineF> &lines)
{
    for (const QLineF &l : lines)
        QwtPainter::drawLine(painter, l.p1(), l.p2());
}

void AbstractDrawing::drawLine(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                               const QRectF &canvasRect, const QLineF &line) const
{
    // The check for finite ends comes before clipping, which could not give a usable result for
    // infinite or NaN coordinates.
    QLineF l = toPixels(xMap, yMap, line);
    if (!isFiniteLine(l))
        return;
    if (testPaintAttribute(ClipPolygons))
        l = clipLine(canvasRect, l);
    QwtPainter::drawLine(painter, l.p1(), l.p2());
}

void AbstractDrawing::drawLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                const QRectF &canvasRect, const QVector<QLineF> &lines) const
{
    QVector<QLineF> pixels;
    pixels.reserve(lines.size());
    for (const QLineF &line : lines) {
        const QLineF l = toPixels(xMap, yMap, line);
        if (isFiniteLine(l))
            pixels.append(l);
    }
    if (testPaintAttribute(ClipPolygons))
        pixels = clipLines(canvasRect, pixels);
    drawPixelLines(painter, pixels);
}

void AbstractDrawing::drawExtended(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                   const QRectF &canvasRect, const QVector<QLineF> &lines, int directions) const
{
    // The extending helpers below come here with their directions. The ends are worked out in
    // pixels because edgeEnd() judges the angle as seen on the screen. Clipping must come last, as
    // an extended end can lie past a corner of the canvas.
    QVector<QLineF> pixels;
    pixels.reserve(lines.size());
    for (const QLineF &line : lines) {
        const QLineF s = toPixels(xMap, yMap, line);
        if (!isFiniteLine(s))
            continue;
        const QPointF a = (directions & Backward) ? edgeEnd(s, canvasRect, false) : s.p1();
        const QPointF b = (directions & Forward) ? edgeEnd(s, canvasRect, true) : s.p2();
        pixels.append(QLineF(a, b));
    }
    if (testPaintAttribute(ClipPolygons))
        pixels = clipLines(canvasRect, pixels);
    drawPixelLines(painter, pixels);
}

void AbstractDrawing::drawLineExtendedRight(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                            const QRectF &canvasRect, const QLineF &line) const
{
    // Forward means beyond the line's second point. It is the right side on screen only when that
    // point lies to the right of the first.
    drawExtended(painter, xMap, yMap, canvasRect, {line}, Forward);
}

void AbstractDrawing::drawLineExtendedLeft(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                           const QRectF &canvasRect, const QLineF &line) const
{
    drawExtended(painter, xMap, yMap, canvasRect, {line}, Backward);
}

void AbstractDrawing::drawLineExtended(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                       const QRectF &canvasRect, const QLineF &line) const
{
    drawExtended(painter, xMap, yMap, canvasRect, {line}, Forward | Backward);
}

void AbstractDrawing::drawLinesExtendedRight(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                             const QRectF &canvasRect, const QVector<QLineF> &lines) const
{
    drawExtended(painter, xMap, yMap, canvasRect, lines, Forward);
}

void AbstractDrawing::drawLinesExtendedLeft(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                            const QRectF &canvasRect, const QVector<QLineF> &lines) const
{
    drawExtended(painter, xMap, yMap, canvasRect, lines, Backward);
}

void AbstractDrawing::drawLinesExtended(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                        const QRectF &canvasRect, const QVector<QLineF> &lines) const
{
    drawExtended(painter, xMap, yMap, canvasRect, lines, Forward | Backward);
}

void AbstractDrawing::drawLinesByOptions(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                         const QRectF &canvasRect, const QVector<QLineF> &lines) const
{
    // Where a line runs on past an anchor, its end no longer shows where the anchor is, so a round
    // handle marks it: p2 for forward, p1 for backward, both when both are set.
    const int opts = m_drawingOptions;
    const bool right = opts & ExtendRight, left = opts & ExtendLeft;
    if (right && left) {
        drawLinesExtended(painter, xMap, yMap, canvasRect, lines);
        drawHandle(painter, xMap, yMap, canvasRect, p1());
        drawHandle(painter, xMap, yMap, canvasRect, p2());
    } else if (right) {
        drawLinesExtendedRight(painter, xMap, yMap, canvasRect, lines);
        drawHandle(painter, xMap, yMap, canvasRect, p2());
    } else if (left) {
        drawLinesExtendedLeft(painter, xMap, yMap, canvasRect, lines);
        drawHandle(painter, xMap, yMap, canvasRect, p1());
    } else {
        drawLines(painter, xMap, yMap, canvasRect, lines);
    }
}

void AbstractDrawing::drawLevelLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                     const QRectF &canvasRect, const QVector<StyledLevelLine> &lines,
                                     bool flipped) const
{
    const bool extend = m_drawingOptions & ExtendRight;
    const bool perLevel = m_drawingOptions & PerLineColors;
    // Kept before the loop, because levels with their own style replace the painter's pen; it
    // supplies the colour of levels without one and is put back at the end.
    const QPen pen = painter->pen();
    const int descent = painter->fontMetrics().descent();
    for (const StyledLevelLine &line : lines) {
        if (!line.enabled)
            continue;
        // A level without a colour of its own keeps the stroke's colour, not black.
        if (perLevel)
            painter->setPen(QPen(QBrush(line.color.isValid() ? line.color : pen.color(), Qt::SolidPattern),
                                 line.width, Qt::PenStyle(line.style), Qt::FlatCap, Qt::BevelJoin));
        // When flipped, the line is extended backwards beyond its start, and its end serves as the
        // label's position below.
        const QLineF segment(line.start, line.end);
        if (!extend)
            drawLine(painter, xMap, yMap, canvasRect, segment);
        else if (flipped)
            drawLineExtendedLeft(painter, xMap, yMap, canvasRect, segment);
        else
            drawLineExtendedRight(painter, xMap, yMap, canvasRect, segment);
        // The label sits just above the line, from its left end.
        QPointF anchor = toPixels(xMap, yMap, flipped ? line.end : line.start);
        // Raised by half the whole-pixel pen width plus the font's descent: a pen of 3 and a
        // descent of 4 lift the baseline by 5.5 pixels, so letters with tails clear the stroke.
        anchor.ry() -= int(painter->pen().widthF()) * 0.5 + descent;
        // Text runs to the right from its anchor, so one beyond the right edge cannot show, while
        // one left of the canvas may still reach in. The 50 pixels above and below let through
        // labels that are only partly outside.
        if (isFinitePoint(anchor) && anchor.x() <= canvasRect.right() && anchor.y() >= canvasRect.top() - 50
            && anchor.y() <= canvasRect.bottom() + 50)
            QwtPainter::drawText(painter, anchor, line.text);
    }
    painter->setPen(pen);
}

void AbstractDrawing::drawVerticalLines(QPainter *painter, const QwtScaleMap &xMap, const QRectF &canvasRect,
                                        const QVector<double> &xs) const
{
    for (double x : xs) {
        const double px = xMap.transform(x);
        // One pixel of slack keeps a line that lies right on the canvas border.
        if (!std::isfinite(px) || px < canvasRect.left() - 1 || px > canvasRect.right() + 1)
            continue;
        QwtPainter::drawLine(painter, QPointF(px, canvasRect.top()), QPointF(px, canvasRect.bottom()));
    }
}

void AbstractDrawing::drawSelectedLine(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                       const QRectF &canvasRect, const QLineF &line) const
{
    drawSelectedLines(painter, xMap, yMap, canvasRect, {line});
}

void AbstractDrawing::drawSelectedLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                        const QRectF &canvasRect, const QVector<QLineF> &lines) const
{
    painter->save();
    painter->setBrush(Qt::NoBrush);
    // The highlight colour comes from the plot's palette, so the dashes follow the chart's
    // colours; save and restore keep this pen from the caller.
    painter->setPen(QPen(QBrush(palette().color(QPalette::Highlight), Qt::SolidPattern), 1.0, Qt::DashLine,
                         Qt::SquareCap, Qt::BevelJoin));
    drawLines(painter, xMap, yMap, canvasRect, lines);
    painter->restore();
}

void AbstractDrawing::drawSelection(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                    const QRectF &canvasRect, const QVector<QPointF> &handles) const
{
    const QPalette pal = palette();
    const QRectF bounds = shape().boundingRect();
    if (!bounds.isNull()) {
        // The shape is in plot coordinates; mapping can swap top and bottom, which normalized()
        // undoes.
        const QRectF frame = QRectF(toPixels(xMap, yMap, bounds.topLeft()), toPixels(xMap, yMap, bounds.bottomRight()))
                                 .normalized();
        if (isFinitePoint(frame.topLeft()) && isFinitePoint(frame.bottomRight())) {
            painter->save();
            painter->setPen(QPen(pal.color(QPalette::Highlight)));
            painter->setBrush(Qt::NoBrush);
            QwtPainter::drawRect(painter, frame);
            painter->restore();
        }
    }
    // An empty list means every stored handle, the derived ones included. Drawings with other
    // handle points pass their own, as AbcdPattern does.
    QVector<QPointF> points = handles;
    if (points.isEmpty())
        for (int i = 0; i < HandleCount; ++i)
            points.append(QPointF(m_handleX[i], m_handleY[i]));
    for (const QPointF &point : qAsConst(points)) {
        const QPointF p = toPixels(xMap, yMap, point);
        // The square reaches 4 pixels to each side of the point, the same reach as the box in
        // hitTestSegment().
        if (isFinitePoint(p) && canvasRect.contains(p))
            drawSelectionSquare(painter, QRectF(p.x() - 4, p.y() - 4, 8, 8));
    }
}

void AbstractDrawing::drawHandle(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                 const QRectF &canvasRect, const QPointF &point) const
{
    const QPointF p = toPixels(xMap, yMap, point);
    if (!isFinitePoint(p) || !canvasRect.contains(p))
        return;
    const QPalette pal = palette();
    painter->save();
    painter->setPen(QPen(pal.color(QPalette::HighlightedText)));
    // Fill and outline colours are the reverse of those in drawSelectionSquare(), which together
    // with the round form sets these marks apart.
    painter->setBrush(QBrush(pal.color(QPalette::Highlight), Qt::SolidPattern));
    QwtPainter::drawEllipse(painter, QRectF(p.x() - 4, p.y() - 4, 8, 8));
    painter->restore();
}

void AbstractDrawing::drawPath(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                               const QRectF &canvasRect, const QPainterPath &path) const
{
    QPainterPath pixels;
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p = toPixels(xMap, yMap, QPointF(e.x, e.y));
        // One point that cannot be mapped abandons the whole path; nothing has been painted up to
        // here.
        if (!isFinitePoint(p))
            return;
        switch (e.type) {
        case QPainterPath::MoveToElement:
            pixels.moveTo(p);
            break;
        case QPainterPath::LineToElement:
            pixels.lineTo(p);
            break;
        case QPainterPath::CurveToElement: {
            // A cubic curve takes three elements: this one holds the first control point, the next
            // two hold the second control point and the end. After they are read, i skips them.
            if (i + 2 >= n)
                return;
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            const QPointF q2 = toPixels(xMap, yMap, QPointF(c2.x, c2.y));
            const QPointF q3 = toPixels(xMap, yMap, QPointF(end.x, end.y));
            if (!isFinitePoint(q2) || !isFinitePoint(q3))
                return;
            pixels.cubicTo(p, q2, q3);
            i += 2;
            break;
        }
        default:
            break;
        }
    }
    if (testPaintAttribute(ClipPolygons))
        pixels = clipPath(canvasRect, pixels, painter->pen());
    painter->save();
    // Without the Fillable attribute the painter keeps whatever brush the caller has set.
    if (m_attributes & Fillable)
        painter->setBrush(brush());
    QwtPainter::drawPath(painter, pixels);
    painter->restore();
}

// ---- hit tests ----

bool AbstractDrawing::hitTestSegment(const QPointF &point, const QLineF &line) const
{
    const QwtPlot *p = plot();
    if (!p)
        return false;
    // Both the point and the line arrive in plot coordinates. Comparing them in pixels gives the
    // same reach of 4 pixels to each side at every zoom.
    const QwtScaleMap xMap = p->canvasMap(xAxis());
    const QwtScaleMap yMap = p->canvasMap(yAxis());
    const QPointF c = toPixels(xMap, yMap, point);
    const QLineF l = toPixels(xMap, yMap, line);
    if (!isFinitePoint(c) || !isFiniteLine(l))
        return false;
    QPainterPath path(l.p1());
    path.lineTo(l.p2());
    return path.intersects(QRectF(c.x() - 4, c.y() - 4, 8, 8));
}

bool AbstractDrawing::hitTestRay(const QPointF &point, const QLineF &line) const
{
    QLineF ray(line);
    // Makes the ray just long enough to reach the point's distance: from (0,0) through (3,4), a
    // point at (30,40) gives length 50 and an end right at the point. A point behind the start is
    // missed unless it lies close to it, because the ray leads away from it.
    ray.setLength(QLineF(line.p1(), point).length());
    return hitTestSegment(point, ray);
}

bool AbstractDrawing::hitTestReverseRay(const QPointF &point, const QLineF &line) const
{
    // Starts at the second point and runs through the first, so it covers the segment and what
    // lies beyond p1.
    QLineF ray(line.p2(), line.p1());
    ray.setLength(QLineF(line.p2(), point).length());
    return hitTestSegment(point, ray);
}

bool AbstractDrawing::hitTestLine(const QPointF &point, const QLineF &line) const
{
    // The two rays overlap on the segment and together cover the line in both directions.
    return hitTestRay(point, line) || hitTestReverseRay(point, line);
}

bool AbstractDrawing::hitTestAnchors(const QPointF &point) const
{
    return hitTestSegment(point, QLineF(p1(), p2()));
}

bool AbstractDrawing::hitTestByOptions(const QPointF &point, const QLineF &line) const
{
    // Reads the same two flags as drawLinesByOptions(), so the part that reacts to the mouse is
    // the part that is drawn; a change to one must be made in the other.
    const bool right = m_drawingOptions & ExtendRight, left = m_drawingOptions & ExtendLeft;
    if (right && left)
        return hitTestLine(point, line);
    if (right)
        return hitTestRay(point, line);
    if (left)
        return hitTestReverseRay(point, line);
    return hitTestSegment(point, line);
}

} // namespace drawingobjects
