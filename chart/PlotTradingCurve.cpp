/*
 * Draws price bars from a series to which it keeps a typed pointer beside the one held by the Qwt
 * curve. drawSymbols() cuts the range down to the bars in view, and to the clipped strip when
 * there is one, then chooses between two ways of drawing. With more than one bar per pixel on a
 * horizontal time axis, drawColumns() merges bars into vertical lines; otherwise bars are drawn
 * one by one, by Qwt's own functions or by drawStyledSymbol(). A bar's position in the series
 * serves as its time coordinate throughout. Colors come from the scheme, partly through the base
 * curve's pen and brushes.
 */
#include "chart/PlotTradingCurve.h"

#include "chart/AbstractBarData.h"
#include "chart/PixelColumns.h"

#include <QPainter>
#include <qwt_painter.h>
#include <qwt_scale_map.h>

#include <algorithm>
#include <cmath>

PlotTradingCurve::PlotTradingCurve(const QString &title)
    : QwtPlotTradingCurve(title)
{
}

PlotTradingCurve::~PlotTradingCurve() = default;

int PlotTradingCurve::rtti() const
{
    return Rtti;
}

void PlotTradingCurve::setBarData(AbstractBarData *data)
{
    // The base curve owns the series after setSamples() and deletes it when another one is set.
    // m_bars is only a second pointer to the same object, so the series must be replaced through
    // this method to keep the two in step.
    m_bars = data;
    setSamples(data);
}

void PlotTradingCurve::setColorScheme(const ColorScheme &scheme)
{
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    // The base curve has one symbol pen for both directions, so the rising outline also draws
    // falling bars in the Bar and CandleStick styles. Most of the styles in drawStyledSymbol()
    // take their pens from the scheme instead.
    setSymbolPen(scheme.pen(ColorScheme::RisingOutline));
    setSymbolBrush(Increasing, scheme.brush(ColorScheme::RisingBody));
    setSymbolBrush(Decreasing, scheme.brush(ColorScheme::FallingBody));
}

void PlotTradingCurve::drawSymbols(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                   const QRectF &canvasRect, int from, int to) const
{
    const int style = symbolStyle();
    // Qwt's own styles lie below 100. Of these just Bar and CandleStick go on, so NoSymbol ends
    // here; larger numbers are left to drawStyledSymbol().
    if (style < 100 && style != Bar && style != CandleStick)
        return;
    const AbstractBarData *bars = m_bars;
    const int n = bars ? int(bars->size()) : 0;
    if (n <= 0)
        return;

    const QRectF tr = QwtScaleMap::invTransform(xMap, yMap, canvasRect);
    const QwtScaleMap *timeMap = &xMap;
    const QwtScaleMap *valueMap = &yMap;
    // With Qt::Vertical bars time runs along x, with Qt::Horizontal along y. The swap lets the
    // rest of the method speak of time and value without asking for the orientation again.
    double tMin = tr.left(), tMax = tr.right();
    double vMin = tr.top(), vMax = tr.bottom();
    if (orientation() == Qt::Horizontal) {
        std::swap(timeMap, valueMap);
        tMin = tr.top(); tMax = tr.bottom();
        vMin = tr.left(); vMax = tr.right();
    }
    // The index range and the clip test below both rely on the minimum not being above the
    // maximum.
    if (tMin > tMax) std::swap(tMin, tMax);
    if (vMin > vMax) std::swap(vMin, vMax);

    // x is the bar index: only the bars in view (and one on each side) are visited. A strip
    // redraw clips the painter to the strip: bars further than a bar's width beyond it cannot
    // reach into it.
    double first = tMin, last = tMax;
    if (orientation() == Qt::Vertical && painter->hasClipping()) {
        const QRectF clip = painter->clipBoundingRect();
        if (!clip.isEmpty()) {
            // The strip is widened by a full symbol width, the pen and four pixels. With bars 10
            // pixels apart from x = 0, a symbol width of 7 and a pen of 1, pad is 12: a strip from
            // 500 to 510 becomes 488 to 522, or times 48.8 to 52.2. On an inverted axis a is above
            // b, hence the min and max.
            const double pad = scaledSymbolWidth(xMap, yMap, canvasRect) + symbolPen().widthF() + 4.0;
            const double a = xMap.invTransform(clip.left() - pad), b = xMap.invTransform(clip.right() + pad);
            first = std::max(first, std::min(a, b));
            last = std::min(last, std::max(a, b));
        }
    }
    // Times 48.8 to 52.2 give the bars 47 to 54. The bounds 0 and n - 1 also guard the array reads
    // further down, whatever range the caller passes; a view that holds no bars ends with from
    // above to.
    from = std::max(from, std::max(0, int(std::floor(first)) - 1));
    to = std::min(to, std::min(n - 1, int(std::ceil(last)) + 1));
    if (from > to)
        return;

    // 3000 bars over 1000 pixels give 3, so columns are drawn; 500 bars give 0.5 and are drawn
    // singly. The tiny lower limit keeps an axis of zero pixels from dividing by zero.
    const double barsPerPixel = std::abs(timeMap->sDist()) / std::max(std::abs(timeMap->pDist()), 1e-12);
    if (barsPerPixel > 1.0 && orientation() == Qt::Vertical) {
        drawColumns(painter, xMap, yMap, from, to);
        return;
    }

    const bool inverted = timeMap->isInverting();
    const bool doClip = testPaintAttribute(ClipSymbols);
    const bool doAlign = QwtPainter::roundingAlignment(painter);
    double w = scaledSymbolWidth(xMap, yMap, canvasRect);
    // An even width leaves whole pixels on both sides of the rounded center: 7.6 becomes 6, three
    // to each side.
    if (doAlign)
        w = std::floor(w * 0.5) * 2.0;
    QPen pen = symbolPen();
    // Qt's default square cap would lengthen each line by half the pen width, past the price it
    // should end at.
    pen.setCapStyle(Qt::FlatCap);
    painter->setPen(pen);

    for (int i = from; i <= to; ++i) {
        const double o = bars->opens()[i], h = bars->highs()[i], l = bars->lows()[i], c = bars->closes()[i];
        // A bar without a price leaves a gap.
        if (std::isnan(o) || std::isnan(h) || std::isnan(l) || std::isnan(c))
            continue;
        const QwtOHLCSample s(double(i), o, h, l, c);
        if (doClip) {
            const QwtInterval bounds = s.boundingInterval();
            // The value test uses the interval of the four prices, so a bar partly inside the
            // value range is still drawn. In time it is the bar's index that counts, not its
            // width.
            if (s.time < tMin || s.time > tMax || bounds.maxValue() < vMin || bounds.minValue() > vMax)
                continue;
        }
        QwtOHLCSample p;
        p.time = timeMap->transform(s.time);
        p.open = valueMap->transform(s.open);
        p.high = valueMap->transform(s.high);
        p.low = valueMap->transform(s.low);
        p.close = valueMap->transform(s.close);
        if (doAlign) {
            p.time = qRound(p.time);
            p.open = qRound(p.open);
            p.high = qRound(p.high);
            p.low = qRound(p.low);
            p.close = qRound(p.close);
        }
        // A bar that closes where it opened counts as Decreasing here, whereas drawStyledSymbol()
        // has an outline of its own for it.
        const Direction dir = s.close > s.open ? Increasing : Decreasing;
        if (style == Bar) {
            drawBar(painter, p, orientation(), inverted, w);
        } else if (style == CandleStick) {
            painter->setBrush(symbolBrush(dir));
            drawCandleStick(painter, p, orientation(), w);
        } else {
            painter->setBrush(symbolBrush(dir));
            // Both samples are passed: p says where to draw in pixels, s holds the prices.
            // Directions must be read from s, because pixel values usually shrink as prices rise.
            drawStyledSymbol(painter, style, p, orientation(), inverted, w, i, s);
        }
    }
}

// Gathers the bars of each pixel column into one line from lowest low to highest high. Columns
// come from the block extremes if no price is missing, else from a walk over the bars; the lines
// are collected by direction and drawn in two calls. Three bars in one column that open at 100,
// close at 103 and range from 98 to 105 become one rising line from 98 to 105.
void PlotTradingCurve::drawColumns(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                   int from, int to) const
{
    const AbstractBarData *bars = m_bars;
    const double *O = bars->opens().constData(), *H = bars->highs().constData(), *L = bars->lows().constData(),
                 *C = bars->closes().constData();
    const int style = symbolStyle();
    const bool barStyle = style == Bar || style == OhlcBar || style == HlcBar || style == HlBar || style == OpenCloseStroke;

    QVector<QLineF> up, down;
    up.reserve(2048);
    down.reserve(2048);
    // f is the number of pixels per bar. For a map without a transformation, p1 + (i - s1) * f
    // equals xMap.transform(i) and spares a call for each bar; any other map has to be asked.
    const double p1 = xMap.p1(), s1 = xMap.s1(), f = xMap.pDist() / xMap.sDist();
    const bool linear = !xMap.transformation();

    bool open = false;
    int column = 0;
    double co = 0, ch = 0, cl = 0, cc = 0;
    auto emitColumn = [&]() {
        // The half pixel puts the line in the middle of its column. A column whose last close
        // equals its first open goes to the falling lines.
        const QLineF line(column + 0.5, yMap.transform(cl), column + 0.5, yMap.transform(ch));
        (cc > co ? up : down).append(line);
    };
    // Without missing prices, each column's extremes come from the block extremes.
    const BlockExtremes &blocks = bars->blocks();
    const double *cols[4] = {O, H, L, C};
    bool walked = false;
    // The blocks must reach the last bar wanted, and all four prices must be present, since the
    // shortcut below reads the first open and last close without testing them for NaN. If either
    // condition fails, walked stays false and the loop further down takes all the bars.
    if (to < blocks.size() && !blocks.hasGap(from, to + 1, cols, 4)) {
        walked = forEachPixelColumn(xMap, 0, from, to, [&](int col, int a, int b) {
            column = col;
            // A column covers the bars a to b - 1: the first gives the open, the last the close,
            // and the blocks give the extremes between them.
            co = O[a];
            cc = C[b - 1];
            bool hasLo, hasHi;
            blocks.range(L, H, a, b, cl, hasLo, ch, hasHi);
            emitColumn();
        });
        open = false;
    }
    for (int i = walked ? to + 1 : from; i <= to; ++i) {
        const double o = O[i], h = H[i], l = L[i], c = C[i];
        if (std::isnan(o) || std::isnan(h) || std::isnan(l) || std::isnan(c))
            continue;
        const double xp = linear ? p1 + (double(i) - s1) * f : xMap.transform(double(i));
        // Rounding down, not toward zero, keeps the columns left of the canvas apart: -0.3 falls
        // in column -1, where a plain cast would put it into column 0.
        const int col = int(std::floor(xp));
        // Bars come in index order, so those of one column are neighbours. They widen its range
        // and move its close, while the open stays that of the first bar with prices.
        if (open && col == column) {
            if (h > ch) ch = h;
            if (l < cl) cl = l;
            cc = c;
            continue;
        }
        if (open)
            emitColumn();
        open = true;
        column = col;
        co = o; ch = h; cl = l; cc = c;
    }
    // A column is written out when the next one begins, so the last one has to be written here.
    if (open)
        emitColumn();

    QPen upPen, downPen;
    if (barStyle) {
        upPen = m_scheme.isEmpty() ? symbolPen() : m_scheme.pen(ColorScheme::RisingBar);
        downPen = m_scheme.isEmpty() ? symbolPen() : m_scheme.pen(ColorScheme::FallingBar);
    } else {
        upPen = m_scheme.isEmpty() ? symbolPen() : m_scheme.pen(ColorScheme::RisingOutline);
        downPen = m_scheme.isEmpty() ? symbolPen() : m_scheme.pen(ColorScheme::FallingOutline);
    }
    // Each line stands for one pixel column; a wider pen would paint over its neighbours.
    upPen.setWidthF(1.0);
    downPen.setWidthF(1.0);
    upPen.setCapStyle(Qt::FlatCap);
    downPen.setCapStyle(Qt::FlatCap);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (!up.isEmpty()) {
        painter->setPen(upPen);
        painter->drawLines(up);
    }
    if (!down.isEmpty()) {
        painter->setPen(downPen);
        painter->drawLines(down);
    }
    painter->restore();
}

// Draws one bar in a style of this class. The caller has already set the symbol pen and the brush
// for the bar's direction, and cases that change them for one bar put them back.
void PlotTradingCurve::drawStyledSymbol(QPainter *painter, int style, const QwtOHLCSample &p, Qt::Orientation orientation,
                                        bool inverted, double w, int index, const QwtOHLCSample &s) const
{
    const QPen outline = s.close > s.open ? m_scheme.pen(ColorScheme::RisingOutline)
                         : s.close < s.open ? m_scheme.pen(ColorScheme::FallingOutline)
                                            : m_scheme.pen(ColorScheme::UnchangedOutline);
    const QPen barPen = s.close > s.open ? m_scheme.pen(ColorScheme::RisingBar) : m_scheme.pen(ColorScheme::FallingBar);
    switch (style) {
    case Candle:
        painter->save();
        painter->setPen(outline);
        drawCandleStick(painter, p, orientation, w);
        painter->restore();
        break;
    case CandleTrend: {
        double prevClose = s.close;
        if (index > 0) {
            if (m_bars && index - 1 < m_bars->closes().size())
                prevClose = m_bars->closes()[index - 1];
        }
        int role = ColorScheme::UnchangedOutline;
        // The outline compares the close with the previous close. The first bar has none and stays
        // unchanged, as does a bar after a gap, because comparisons with NaN are false.
        if (index > 0 && s.close > prevClose)
            role = ColorScheme::RisingOutline;
        else if (index > 0 && s.close < prevClose)
            role = ColorScheme::FallingOutline;
        painter->setPen(m_scheme.pen(role));
        // The fill shows the bar's own direction. A bar that opens at 11 and closes at 10 after a
        // close of 9 gets the rising outline and a filled body; one that closes at or above its
        // open stays hollow.
        if (s.open > s.close) {
            if (role == ColorScheme::RisingOutline)
                painter->setBrush(m_scheme.brush(ColorScheme::RisingBody));
            else if (role == ColorScheme::FallingOutline)
                painter->setBrush(m_scheme.brush(ColorScheme::FallingBody));
            else
                painter->setBrush(QBrush(m_scheme.pen(ColorScheme::UnchangedOutline).color(), Qt::SolidPattern));
        } else {
            painter->setBrush(Qt::NoBrush);
        }
        drawCandleStick(painter, p, orientation, w);
        break;
    }
    case HollowCandle:
        painter->save();
        // A rising body is left empty; others keep the brush set by drawSymbols().
        if (s.close > s.open)
            painter->setBrush(Qt::NoBrush);
        painter->setPen(outline);
        drawCandleStick(painter, p, orientation, w);
        painter->restore();
        break;
    case OhlcBar:
        painter->save();
        painter->setPen(barPen);
        drawBar(painter, p, orientation, inverted, w);
        painter->restore();
        break;
    case OpenCloseStroke:
        // One slanted line from the open to the close, w to each side of the bar's center, drawn
        // with the pen drawSymbols() set.
        QwtPainter::drawLine(painter, p.time - w, p.open, p.time + w, p.close);
        break;
    case HlcBar:
    case HlBar: {
        painter->save();
        painter->setPen(barPen);
        // The close tick points toward later bars, so its sign follows the direction of the time
        // axis.
        const double d = inverted ? -w * 0.5 : w * 0.5;
        if (orientation == Qt::Vertical) {
            QwtPainter::drawLine(painter, p.time, p.low, p.time, p.high);
            if (style == HlcBar)
                QwtPainter::drawLine(painter, p.time + d, p.close, p.time, p.close);
        } else {
            QwtPainter::drawLine(painter, p.low, p.time, p.high, p.time);
            if (style == HlcBar)
                QwtPainter::drawLine(painter, p.close, p.time + d, p.close, p.time);
        }
        painter->restore();
        break;
    }
    default:
        break;
    }
}
