/*
 * Fits a straight line to the closes between two anchors and lays a parallel channel around it.
 * Placing or dragging an anchor, or loading another formula, leads through dataChanged to compute,
 * which moves the anchors onto the line and stores the three lines together. Painting only reads
 * the stored lines. If compute cannot get a usable fit it returns before changing anything, so the
 * last channel stays.
 */
#include "chart/drawings/Regression.h"

#include "chart/CandleColumns.h"
#include "chart/CandlePlot.h"
#include "chart/drawings/DrawingType.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace drawingobjects {

namespace {
// A default-built line has both ends at (0, 0); this is how channel lines that were never set are
// recognised.
bool isNullLine(const QLineF &l)
{
    return l.p1().isNull() && l.p2().isNull();
}
} // namespace

Regression::Regression()
{
    initSamples();
    setDrawingOptions(ExtendRight);
}

int Regression::drawingType() const
{
    return RegressionType;
}

QString Regression::key() const
{
    return QStringLiteral("regression");
}

QPainterPath Regression::shape() const
{
    return QPainterPath();
}

bool Regression::hitTest(const QPointF &point) const
{
    // After a fit the anchors lie on the regression line, so this tests that line between them;
    // the channel lines do not react.
    return hitTestSegment(point, QLineF(p1(), p2()));
}

void Regression::moveHandle(int handle, double x, double y)
{
    if (handle == 0 || handle == 1) {
        // An x of at least 1 keeps the anchor from being (0, 0), which dataChanged takes as not
        // placed. The given y lasts only until a successful fit replaces it.
        x = std::max(x, 1.0);
        setAnchor(handle, QPointF(x, y));
        dataChanged();
        return;
    }
    AbstractDrawing::moveHandle(handle, x, y);
}

void Regression::dataChanged()
{
    if (!p1().isNull() && !p2().isNull())
        compute();
}

void Regression::compute()
{
    const auto *pane = dynamic_cast<const CandlePlot *>(plot());
    if (!pane || !pane->samples())
        return;
    const TACandles &bars = *pane->samples();
    const int count = candleCloses(bars).size();
    if (count == 0)
        return;
    const QPointF a = p1(), b = p2();
    const int right = barIndexTruncated(std::max(a.x(), b.x()));
    const int left = barIndexTruncated(std::min(a.x(), b.x()));
    // The anchors may stand in either order and beyond the data. Anchors at 6 and 3 give bars 3, 4
    // and 5; both past the end give an empty range.
    const int first = std::clamp(left, 0, count);
    const int last = std::clamp(right, 0, count);
    const int n = last - first;
    // Fewer than two bars fit no line: keep the channel as it was.
    if (n < 2)
        return;
    const QVector<double> &highs = candleHighs(bars), &lows = candleLows(bars), &closes = candleCloses(bars);
    double highest = std::numeric_limits<double>::min(), lowest = std::numeric_limits<double>::max();
    int highestAt = first, lowestAt = first;
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (int i = first; i < last; ++i) {
        // The strict comparison keeps the earliest bar when several share the same extreme; its
        // index later decides where the channel line passes.
        if (highs[i] > highest) {
            highest = highs[i];
            highestAt = i;
        }
        if (lows[i] < lowest) {
            lowest = lows[i];
            lowestAt = i;
        }
        const double x = i, y = closes[i];
        sx += x;
        sy += y;
        sxy += x * y;
        sxx += x * x;
    }
    // Closes 10, 12, 14 at bars 3, 4, 5 give sx = 12, sy = 36, sxy = 148 and sxx = 50. The slope
    // is (444 - 432) / (150 - 144) = 2 and the intercept 12 - 2 * 4 = 4, so the line is at 10 over
    // bar 3.
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    // A close that is not a finite number spoils the sums; the check below then stops before any
    // anchor is moved.
    const double intercept = sy / n - slope * sx / n;
    if (!std::isfinite(slope) || !std::isfinite(intercept))
        return;
    auto at = [&](double x) { return slope * x + intercept; };
    // The ends follow the anchors' own order and exact x, not the truncated bar indexes, so the
    // line meets both handles.
    const QLineF regression(a.x(), at(a.x()), b.x(), at(b.x()));
    setAnchorY(0, regression.y1());
    setAnchorY(1, regression.y2());

    QLineF upper, lower;
    switch (m_formula) {
    case 3: {
        // The spread is taken around the mean close, not around the fitted line. For closes 10,
        // 12, 14 the squares sum to 8, sd is 2 and the channel lies 4 above and below. At least
        // two bars are assured, so n - 1 is not zero.
        const double mean = sy / n;
        double squares = 0;
        for (int i = first; i < last; ++i)
            squares += (closes[i] - mean) * (closes[i] - mean);
        const double sd = std::sqrt(squares / (n - 1));
        upper = regression.translated(0, 2 * sd);
        lower = regression.translated(0, -2 * sd);
        break;
    }
    case 1:
    case 2: {
        // Solves for the parallel line that passes through the extreme at its own bar: a high of
        // 20 at bar 4 with slope 2 gives 20 - 8 = 12.
        const double upperIntercept = highest - highestAt * slope;
        const double lowerIntercept = lowest - lowestAt * slope;
        upper = QLineF(a.x(), slope * a.x() + upperIntercept, b.x(), slope * b.x() + upperIntercept);
        lower = QLineF(a.x(), slope * a.x() + lowerIntercept, b.x(), slope * b.x() + lowerIntercept);
        if (m_formula == 2) {
            // The lines are parallel, so the distance measured at the first anchor holds along the
            // whole channel.
            const double j = std::abs(regression.y1() - upper.y1());
            const double k = std::abs(lower.y1() - regression.y1());
            // The wider side sets both distances: with j = 3 and k = 1 the lower line moves to 3
            // below the regression line, and the upper one stays.
            if (j > k)
                lower = regression.translated(0, -j);
            else
                upper = regression.translated(0, k);
        }
        break;
    }
    default:
        break;
    }
    m_regressionLine = regression;
    m_upperLine = upper;
    m_lowerLine = lower;
    m_lines = {m_upperLine, m_lowerLine, m_regressionLine};
}

void Regression::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                           const QRectF &canvasRect, int, int) const
{
    // Formula 0 leaves the channel lines null: nothing of them shows.
    QVector<QLineF> lines;
    for (const QLineF &l : m_lines)
        if (!isNullLine(l))
            lines.append(l);
    if (drawingOptions() & ExtendRight) {
        drawLinesExtendedRight(painter, xMap, yMap, canvasRect, lines);
        // An extended line runs on past the second anchor, so its handle is drawn even without a
        // selection to show where the anchor is.
        drawHandle(painter, xMap, yMap, canvasRect, p2());
    } else {
        drawLines(painter, xMap, yMap, canvasRect, lines);
    }
    if (isSelected())
        drawSelection(painter, xMap, yMap, canvasRect, {p1(), p2()});
}

QVariantMap Regression::toVariantMap(int version) const
{
    QVariantMap map = AbstractDrawing::toVariantMap(version);
    // The formula sits in a nested map under "object", where fromVariantMap looks for it.
    map.insert(QStringLiteral("object"), QVariantMap{{QStringLiteral("formula"), m_formula}});
    return map;
}

void Regression::fromVariantMap(const QVariantMap &map)
{
    // The base restores its part first, so a recomputation below works with the loaded state.
    AbstractDrawing::fromVariantMap(map);
    const QVariantMap object = map.value(QStringLiteral("object")).toMap();
    if (!object.contains(QStringLiteral("formula")))
        return;
    bool ok = false;
    int formula = object.value(QStringLiteral("formula")).toInt(&ok);
    if (!ok)
        formula = -1;
    // A missing, unreadable or negative formula leaves the current one. An equal one needs no new
    // fit; a number compute does not know yields the regression line alone.
    if (formula >= 0 && formula != m_formula) {
        m_formula = formula;
        dataChanged();
    }
}

} // namespace drawingobjects
