/*
 * Draws a series of points as lines, sticks, steps, dots, circles, Kagi lines, point and figure
 * marks or boxes, at a cost that follows the visible pixels where the style allows it. drawCurve
 * first narrows the sample range to the canvas, or to the painter's clip during a strip redraw.
 * Line-like styles then go to Qwt run by run between NaN values, or to drawDecimated when several
 * samples share a pixel column. Styles whose colour or mark depends on earlier samples keep the
 * range they were given. Narrowing is a binary search, so samples must be in ascending x.
 */
#include "chart/PlotCurve.h"

#include "chart/LineData.h"
#include "chart/PixelColumns.h"

#include <QPainter>
#include <qwt_painter.h>
#include <qwt_point_mapper.h>
#include <qwt_scale_map.h>
#include <qwt_symbol.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Fast access to a LineData's values; generic series go through sample().
struct SampleReader
{
    const QwtSeriesData<QPointF> *series = nullptr;
    const LineData *line = nullptr; // set when its values are read directly
    const double *values = nullptr; // values[i] is sample i's y
    int xOffset = 0;

    // A null series or one of another type fails the cast, and reading then goes through sample().
    // The reader holds bare pointers into the series, so it must not outlive the drawing call that
    // made it.
    explicit SampleReader(const QwtSeriesData<QPointF> *s)
        : series(s)
    {
        const auto *data = dynamic_cast<const LineData *>(s);
        if (data && data->storedValues()) {
            line = data;
            // Shifted by firstIndex so that index 0 means the first sample: with firstIndex 20,
            // values[0] is stored value 20. Code that uses storedValues() directly has to add
            // firstIndex itself.
            values = data->storedValues() + data->firstIndex();
            xOffset = data->xOffset();
        }
    }
    double x(int i) const { return values ? double(i + xOffset) : series->sample(size_t(i)).x(); }
    double y(int i) const { return values ? values[i] : series->sample(size_t(i)).y(); }
};

// The part of the canvas a paint can change. A strip redraw clips the painter to the strip;
// samples further than `pad` pixels beyond it cannot reach into it, so they need not be drawn.
QRectF paintedArea(const QPainter *painter, const QRectF &canvasRect, double pad)
{
    if (!painter->hasClipping())
        return canvasRect;
    const QRectF clip = painter->clipBoundingRect();
    // An empty clip rectangle gives no usable bounds, so nothing is narrowed.
    if (clip.isEmpty())
        return canvasRect;
    QRectF area = canvasRect;
    // On a canvas from 0 to 800 with a strip from 700 to 800 and a pad of 6, the area runs from
    // 694 to 800. Only left and right are narrowed, as samples are searched by x.
    area.setLeft(std::max(canvasRect.left(), clip.left() - pad));
    area.setRight(std::min(canvasRect.right(), clip.right() + pad));
    // A clip beside the canvas would leave the edges crossed; the full canvas is used then.
    return area.left() <= area.right() ? area : canvasRect;
}

} // namespace

PlotCurve::PlotCurve(const QString &title)
    : QwtPlotCurve(title)
{
    setRenderHint(QwtPlotItem::RenderAntialiased, true);
}

PlotCurve::~PlotCurve() = default;

int PlotCurve::rtti() const
{
    return Rtti;
}

void PlotCurve::setColorScheme(const ColorScheme &scheme)
{
    // An unchanged scheme leaves the pen and brush as they are, including ones set by hand since.
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    setPen(scheme.pen(ColorScheme::LineCurve));
    // Only a curve that already has a fill gets the scheme's area colour; a plain line stays
    // without one. Alpha 100 of 255 lets what lies behind the area show through.
    if (brush() != QBrush()) {
        QColor c = scheme.color(ColorScheme::AreaFill);
        c.setAlpha(100);
        setBrush(QBrush(c, Qt::SolidPattern));
    }
}

// Narrows from and to, both inclusive, to the samples inside canvasRect plus margin samples on
// each side, never beyond the range passed in. With samples at x = 0 to 99, a view from 10.5 to
// 20.5 and a margin of 1, samples 11 to 20 lie inside and 10 to 21 are returned. On false there is
// nothing to draw, and from and to are not meant for use.
bool PlotCurve::visibleRange(const QwtScaleMap &xMap, const QRectF &canvasRect, int &from, int &to, int margin) const
{
    const int n = int(dataSize());
    if (n <= 0)
        return false;
    from = std::max(from, 0);
    to = std::min(to, n - 1);
    if (from > to)
        return false;
    const double a = xMap.invTransform(canvasRect.left());
    const double b = xMap.invTransform(canvasRect.right());
    // On an inverted axis the left edge has the larger value.
    const double lo = std::min(a, b), hi = std::max(a, b);
    SampleReader r(data());
    // Samples are in ascending x: find the first at or after lo and the last at or before hi.
    int l = from, h = to + 1;
    while (l < h) {
        const int m = l + (h - l) / 2;
        if (r.x(m) < lo) l = m + 1; else h = m;
    }
    const int first = l;
    l = from; h = to + 1;
    while (l < h) {
        const int m = l + (h - l) / 2;
        if (r.x(m) <= hi) l = m + 1; else h = m;
    }
    const int last = l - 1;
    // A view between two samples, such as 10.2 to 10.8, finds first = 11 and last = 10. The margin
    // turns that into 10 to 11, so the line crossing the view is still drawn.
    from = std::max(from, first - margin);
    to = std::min(to, last + margin);
    return from <= to;
}

void PlotCurve::drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                          const QRectF &canvasRect, int from, int to) const
{
    // Joins reach out up to the miter limit times the pen width; a few pixels more cover
    // antialiasing, symbols and the decimated columns.
    const double pad = 4.0 + std::max(1.0, pen().widthF()) * std::max(2.0, pen().miterLimit())
                       + (symbol() ? double(symbol()->size().width()) : 0.0);
    switch (style) {
    case Lines:
    case Sticks:
    case Steps:
    case Dots:
        // The shape of a fitted curve depends on the points handed to the fitter, so it gets the
        // full range; cutting it to the view would bend the curve differently while scrolling.
        if (style == Lines && testCurveAttribute(Fitted)) {
            QwtPlotCurve::drawCurve(painter, style, xMap, yMap, canvasRect, from, to);
            return;
        }
        // One sample beyond each edge keeps the segments that cross the edge.
        if (!visibleRange(xMap, paintedArea(painter, canvasRect, pad), from, to, 1))
            return;
        drawQwtStyle(painter, style, xMap, yMap, canvasRect, from, to);
        return;
    case Circles:
        if (!visibleRange(xMap, paintedArea(painter, canvasRect, pad), from, to, 1))
            return;
        drawCircles(painter, xMap, yMap, canvasRect, from, to);
        return;
    case KagiLines:
        // The pen carries from sample to sample, so these styles always walk the whole range.
        drawKagi(painter, xMap, yMap, canvasRect, from, to);
        return;
    case PointAndFigure:
        drawPointAndFigure(painter, xMap, yMap, canvasRect, from, to);
        return;
    case Boxes:
        // The pen carries from sample to sample, so these styles always walk the whole range.
        drawBoxes(painter, xMap, yMap, canvasRect, from, to);
        return;
    case Blocks:
        // The pen carries from sample to sample, so these styles always walk the whole range.
        drawBlocks(painter, xMap, yMap, canvasRect, from, to);
        return;
    default:
        return;
    }
}

// Chooses between the exact drawing by Qwt and one stroke per pixel column.
void PlotCurve::drawQwtStyle(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                             const QRectF &canvasRect, int from, int to) const
{
    // Pixels per unit of x, taken as the distance between neighbouring samples. 2000 units on 800
    // pixels give 0.4 and are decimated; 100 units give 8 and go to Qwt. The lower bound on the
    // divisor avoids dividing by zero on an empty scale.
    const double span = std::abs(xMap.pDist()) / std::max(std::abs(xMap.sDist()), 1e-12);
    if (to - from > 2 && span < 1.0) {
        drawDecimated(painter, style, xMap, yMap, canvasRect, from, to);
        return;
    }
    // Draw the runs between NaN values separately, so a missing value is a gap.
    SampleReader r(data());
    int i = from;
    while (i <= to) {
        while (i <= to && std::isnan(r.y(i)))
            ++i;
        if (i > to)
            break;
        int j = i;
        while (j + 1 <= to && !std::isnan(r.y(j + 1)))
            ++j;
        // A lone value between two gaps has no segment to draw as a line, but it still shows as a
        // stick or a dot.
        if (j > i || style != Lines)
            QwtPlotCurve::drawCurve(painter, style, xMap, yMap, canvasRect, i, j);
        i = j + 1;
    }
}

// Walks the samples once and keeps four values per pixel column: first, lowest, highest and last.
// Lowest and highest give the stroke its length, first and last connect it to its neighbours, so
// no peak is lost however many samples share a column.
void PlotCurve::drawDecimated(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                              const QRectF &canvasRect, int from, int to) const
{
    Q_UNUSED(canvasRect);
    // Several samples per pixel column: antialiasing adds nothing but cost.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // Restores the painter on both ways out, the early return after the block walk and the end of
    // the method.
    struct Restore { QPainter *p; ~Restore() { p->restore(); } } restore{painter};
    SampleReader r(data());
    const bool doFill = style == Lines && brush().style() != Qt::NoBrush;
    const double baseY = yMap.transform(baseline());

    // Each pixel column is drawn as one vertical stroke of the pen's width from its lowest to its
    // highest value (reaching back to the previous column's last value, so columns join up);
    // an area is filled below the columns' upper edge.
    const double penWidth = std::max(1.0, pen().widthF());
    const QColor penColor = pen().color();
    QVector<QRectF> strokes;
    strokes.reserve(2048);
    QPolygonF outline;
    bool joined = false;
    double previous = 0;

    // Ends a connected piece of line. The outline is closed along the baseline and filled at once,
    // and clearing joined keeps the next piece from being linked across the gap.
    auto flushLine = [&]() {
        if (doFill && outline.size() > 1) {
            outline.append(QPointF(outline.last().x(), baseY));
            outline.append(QPointF(outline.first().x(), baseY));
            painter->save();
            painter->setPen(Qt::NoPen);
            painter->setBrush(brush());
            QwtPainter::drawPolygon(painter, outline);
            painter->restore();
        }
        outline.clear();
        joined = false;
    };

    bool open = false;
    int column = 0;
    double first = 0, lo = 0, hi = 0, last = 0;
    // Turns the collected column into a stroke and remembers where it ended for the next one.
    auto emitColumn = [&]() {
        const double px = column;
        const double yf = yMap.transform(first), yl = yMap.transform(last);
        // Whether lo or hi is the upper pixel depends on the direction of the y axis, so both are
        // compared after the transform.
        double top = std::min(yMap.transform(lo), yMap.transform(hi));
        double bottom = std::max(yMap.transform(lo), yMap.transform(hi));
        if (style == Sticks) {
            // A stick also has to reach the baseline, from whichever side its values lie on.
            top = std::min(top, baseY);
            bottom = std::max(bottom, baseY);
        } else if (joined) {
            // If the previous column ended at pixel 120 and this one spans 80 to 100, the stroke
            // is lengthened to 80 to 120, which closes the step between them.
            top = std::min(top, std::min(previous, yf));
            bottom = std::max(bottom, std::max(previous, yf));
        }
        // Half a pen width is added at both ends, so a column with a single value is still
        // visible. Column 10 from 80 to 120 with a pen of width 1 becomes a rectangle at x = 10, y
        // = 79.5, 1 wide and 41 high.
        strokes.append(QRectF(px + 0.5 - penWidth / 2, top - penWidth / 2, penWidth, bottom - top + penWidth));
        if (doFill)
            outline.append(QPointF(px + 0.5, top));
        previous = yl;
        joined = style != Sticks;
    };
    // The strokes are painted in one call after the last fill, so the line lies on top of its
    // area.
    auto drawStrokes = [&]() {
        if (strokes.isEmpty())
            return;
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(QBrush(penColor, Qt::SolidPattern));
        painter->drawRects(strokes);
        painter->restore();
    };

    // Without gaps, each column's extremes come from the line's block extremes.
    if (const LineData *lineData = r.line) {
        // These are the stored values from their very beginning, unlike the reader's, so sample
        // indices are shifted by fi below.
        const double *v = lineData->storedValues();
        const int fi = lineData->firstIndex();
        const BlockExtremes &blocks = lineData->blocks();
        const double *cols[1] = {v};
        if (!blocks.hasGap(from + fi, to + 1 + fi, cols, 1)) {
            const bool walked = forEachPixelColumn(xMap, lineData->xOffset(), from, to, [&](int c, int a, int b) {
                column = c;
                first = v[a + fi];
                last = v[b - 1 + fi];
                // The range was found free of gaps above, so these flags are not looked at.
                bool hasLo, hasHi;
                blocks.range(v, v, a + fi, b + fi, lo, hasLo, hi, hasHi);
                emitColumn();
            });
            // The walk refuses transformed or inverted maps before visiting any column. Nothing
            // has been collected in that case, and the loop below starts afresh.
            if (walked) {
                flushLine();
                drawStrokes();
                return;
            }
        }
    }

    // On a linear map the factor is worked out once, which spares a transform call per sample.
    const double p1 = xMap.p1(), s1 = xMap.s1();
    const double f = xMap.pDist() / xMap.sDist();
    const bool linear = !xMap.transformation();
    for (int i = from; i <= to; ++i) {
        const double y = r.y(i);
        if (std::isnan(y)) {
            // A gap closes the open column first and then the line. If values go on in the same
            // pixel column, they start a second stroke there.
            if (open) {
                emitColumn();
                open = false;
            }
            flushLine();
            continue;
        }
        const double xp = linear ? p1 + (r.x(i) - s1) * f : xMap.transform(r.x(i));
        const int c = int(std::floor(xp));
        // Still in the same column: only the extremes and the last value can change.
        if (open && c == column) {
            if (y < lo) lo = y;
            if (y > hi) hi = y;
            last = y;
            continue;
        }
        if (open)
            emitColumn();
        open = true;
        column = c;
        // The first sample of a column sets all four values, so no leftover from the column before
        // gets in.
        first = lo = hi = last = y;
    }
    // A column is otherwise emitted when the next one begins, so the last one is still waiting
    // here.
    if (open)
        emitColumn();
    flushLine();
    drawStrokes();
}

void PlotCurve::drawCircles(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                            const QRectF &canvasRect, int from, int to) const
{
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(pen().color(), Qt::SolidPattern));
    const bool doAlign = QwtPainter::roundingAlignment(painter);
    QwtPointMapper mapper;
    mapper.setFlag(QwtPointMapper::RoundPoints, doAlign);
    mapper.setBoundingRect(canvasRect);
    SampleReader r(data());
    int i = from;
    while (i <= to) {
        // Runs between NaN values are mapped one at a time, so a missing value gets no circle.
        while (i <= to && std::isnan(r.y(i)))
            ++i;
        if (i > to)
            break;
        int j = i;
        while (j + 1 <= to && !std::isnan(r.y(j + 1)))
            ++j;
        const QPolygonF points = mapper.toPointsF(xMap, yMap, data(), i, j);
        for (const QPointF &p : points) {
            if (doAlign)
                painter->drawEllipse(QRectF(qRound(p.x()), qRound(p.y()), 6, 6));
            else
                painter->drawEllipse(QRectF(p.x(), p.y(), 6.0, 6.0));
        }
        i = j + 1;
    }
    painter->restore();
}

namespace {

QPen schemePen(const QColor &color, qreal width)
{
    QPen p(color);
    p.setWidthF(width);
    return p;
}

// Starting pen of the Kagi and box styles from the first three samples.
QPen startingPen(const QwtSeriesData<QPointF> *s, const QPen &up, const QPen &down, const QPen &current)
{
    // Too few samples to tell a direction from; the painter's pen is kept.
    if (s->size() <= 3)
        return current;
    // The second step decides: values 1, 2, 3 start with the up pen and 1, 2, 1.5 with the down
    // pen. If the second step is flat, the pen is the opposite of the first step's direction. If
    // the first step is flat, the current pen is used with a broken line.
    const double y0 = s->sample(0).y(), y1 = s->sample(1).y(), y2 = s->sample(2).y();
    if (y1 > y0)
        return y2 > y1 ? up : down;
    if (y1 < y0)
        return y2 < y1 ? down : up;
    QPen p = current;
    p.setStyle(Qt::DashDotDotLine);
    return p;
}

} // namespace

// Draws each step as a horizontal line at the previous value followed by a vertical one to the new
// value. The pen changes only when a move goes back to or past the value two samples earlier, and
// it holds until the opposite happens.
void PlotCurve::drawKagi(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                         const QRectF &canvasRect, int from, int to) const
{
    Q_UNUSED(canvasRect);
    painter->save();
    const QPen thick = schemePen(m_scheme.brush(ColorScheme::RisingBody).color(), 3);
    const QPen thin = schemePen(m_scheme.brush(ColorScheme::FallingBody).color(), 2);
    const QwtSeriesData<QPointF> *s = data();
    painter->setPen(startingPen(s, thick, thin, painter->pen()));
    // Each step looks two samples back, and startingPen has already taken samples 0 to 2 into
    // account, so 3 is the lowest start.
    for (int i = std::max(from - 3, 3); i < to; ++i) {
        const QPointF a = s->sample(size_t(i - 2)), b = s->sample(size_t(i - 1)), c = s->sample(size_t(i));
        const double xb = xMap.transform(b.x()), xc = xMap.transform(c.x());
        const double ya = yMap.transform(a.y()), yb = yMap.transform(b.y()), yc = yMap.transform(c.y());
        QwtPainter::drawLine(painter, xb, yb, xc, yb);
        if (a.y() > b.y() && c.y() >= a.y()) {
            // The vertical line is split where the pen changes. With a = 10, b = 8 and c = 12, the
            // part from 8 to 10 keeps the old pen and the part from 10 to 12 is thick.
            QwtPainter::drawLine(painter, xc, yb, xc, ya);
            painter->setPen(thick);
            QwtPainter::drawLine(painter, xc, ya, xc, yc);
        } else if (a.y() < b.y() && c.y() <= a.y()) {
            QwtPainter::drawLine(painter, xc, yb, xc, ya);
            painter->setPen(thin);
            QwtPainter::drawLine(painter, xc, ya, xc, yc);
        } else {
            QwtPainter::drawLine(painter, xc, yb, xc, yc);
        }
    }
    painter->restore();
}

void PlotCurve::drawPointAndFigure(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                   const QRectF &canvasRect, int from, int to) const
{
    Q_UNUSED(canvasRect);
    if (from == to)
        return;
    const QwtSeriesData<QPointF> *s = data();
    // The starting mark is worked out from samples 0 and 1, so both must exist.
    if (s->size() < 2)
        return;
    painter->save();
    const QPen xPen(m_scheme.brush(ColorScheme::RisingBody).color());
    const QPen oPen(m_scheme.brush(ColorScheme::FallingBody).color());
    const bool vertical = (orientation() == Qt::Vertical) != testCurveAttribute(Inverted);
    const QPointF s0 = s->sample(0), s1 = s->sample(1);
    const bool c = (s0.x() == s1.x()) ? (s0.y() >= s1.y()) : (s0.y() <= s1.y());
    bool isX = (vertical == c);
    for (int i = std::max(from - 1, 1); i < to; ++i) {
        const QPointF prev = s->sample(size_t(i - 1)), cur = s->sample(size_t(i));
        // Samples that share an x form a column with one kind of mark, and each change of x
        // switches between crosses and circles. Skipping samples in this loop could therefore swap
        // the marks of all later columns.
        if (cur.x() != prev.x())
            isX = !isX;
        if (orientation() != Qt::Vertical)
            continue;
        const QRectF r(xMap.transform(cur.x()) - 3, yMap.transform(cur.y()), 6, 6);
        if (isX) {
            painter->setPen(xPen);
            QwtPainter::drawLine(painter, r.topLeft(), r.bottomRight());
            QwtPainter::drawLine(painter, r.topRight(), r.bottomLeft());
        } else {
            painter->setPen(oPen);
            painter->setBrush(Qt::NoBrush);
            QwtPainter::drawEllipse(painter, r);
        }
    }
    painter->restore();
}

// Draws a box for each step, spanning the previous and the new value and centred on the new
// sample. The colours follow the same reversal rule as the Kagi pen.
void PlotCurve::drawBoxes(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                          const QRectF &canvasRect, int from, int to) const
{
    Q_UNUSED(canvasRect);
    painter->save();
    QPen risingPen = m_scheme.pen(ColorScheme::RisingOutline);
    risingPen.setCapStyle(Qt::FlatCap);
    QPen fallingPen = m_scheme.pen(ColorScheme::FallingOutline);
    fallingPen.setCapStyle(Qt::FlatCap);
    const QBrush risingBrush = m_scheme.brush(ColorScheme::RisingBody);
    const QBrush fallingBrush = m_scheme.brush(ColorScheme::FallingBody);
    const QwtSeriesData<QPointF> *s = data();
    painter->setPen(startingPen(s, risingPen, fallingPen, painter->pen()));
    for (int i = std::max(from - 3, 3); i < to; ++i) {
        const QPointF a = s->sample(size_t(i - 2)), b = s->sample(size_t(i - 1)), c = s->sample(size_t(i));
        // With a = 10 and b = 8, a new value of 12 switches to the rising colours, while 9 leaves
        // pen and brush as they were.
        if (a.y() > b.y() && c.y() >= a.y()) {
            painter->setPen(risingPen);
            painter->setBrush(risingBrush);
        } else if (a.y() < b.y() && c.y() <= a.y()) {
            painter->setPen(fallingPen);
            painter->setBrush(fallingBrush);
        }
        // The box is as wide as the distance to the previous sample: with b at pixel 100 and c at
        // 108 it covers 104 to 112. The absolute value keeps the width positive on an inverted
        // axis.
        const double w = std::abs(xMap.transform(b.x()) - xMap.transform(c.x()));
        const double yb = yMap.transform(b.y()), yc = yMap.transform(c.y());
        if (orientation() == Qt::Vertical)
            QwtPainter::drawRect(painter, QRectF(xMap.transform(c.x()) - w / 2, yb, w, yc - yb));
        else
            QwtPainter::drawRect(painter, QRectF(yb, xMap.transform(c.x()) - w / 2, yc - yb, w));
    }
    painter->restore();
}

void PlotCurve::drawBlocks(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                           const QRectF &canvasRect, int from, int to) const
{
    drawBoxes(painter, xMap, yMap, canvasRect, from, to);
}

QString joinParameters(const QStringList &values, const QLocale &locale)
{
    // Where the comma is the decimal sign, a semicolon keeps the values apart: "1,5; 2" instead of
    // "1,5, 2".
    return values.join(locale.decimalPoint() == QLatin1Char(',') ? QStringLiteral("; ") : QStringLiteral(", "));
}

QChar listSeparator(const QLocale &locale)
{
    // Must use the same test as joinParameters, so that joined text can be split at this
    // character. The pieces after the first then begin with a space.
    return locale.decimalPoint() == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
}
