/*
 * Computes the MACD line, its signal line and their histogram from the closing prices and feeds
 * them to three curves. updateAll() recalculates the stored lines and hands them to the curves;
 * update() changes just the last value when only the last bar moved, and otherwise falls back to
 * updateAll(). The two paths share the stored lines and the fast and slow averages saved for the
 * bar before the last, which calculate() leaves behind for update().
 */
#include "chart/MacdPlot.h"

#include "chart/CandleColumns.h"
#include "chart/CombinedLineData.h"
#include "chart/MovingAverage.h"
#include "chart/PlotCurve.h"
#include "chart/ResizeForOverwrite.h"

#include <algorithm>

MacdPlot::MacdPlot(QWidget *parent)
    : IndicatorPlot(parent)
{
    m_flags |= ScaleToVisible;
    m_lines.resize(5);
    m_pens << makePen(QColor("#FF6A00"), 2, Qt::DashLine) << makePen(QColor("#0094FF"), 2, Qt::SolidLine)
           << makePen(QColor("#FF006E"), 2, Qt::SolidLine);
    for (int i = 0; i < 3; ++i)
        m_curves.append(new PlotCurve);

    PlotCurve *macd = m_curves[0];
    macd->setStyle(QwtPlotCurve::Lines);
    macd->setPen(m_pens[1]);
    macd->attach(this);
    macd->setVisible(true);
    macd->setYAxis(QwtPlot::yRight);
    macd->setTitle(QStringLiteral("MACD"));

    PlotCurve *signal = m_curves[1];
    signal->setStyle(QwtPlotCurve::Lines);
    signal->setPen(m_pens[0]);
    signal->attach(this);
    signal->setVisible(true);
    signal->setYAxis(QwtPlot::yRight);
    signal->setTitle(tr("Signal Line"));

    PlotCurve *histogram = m_curves[2];
    histogram->attach(this);
    histogram->setVisible(true);
    histogram->setYAxis(QwtPlot::yRight);
    histogram->setTitle(tr("MACD Histogram"));
    histogram->setStyle(QwtPlotCurve::Steps);
    histogram->setPen(m_pens[2]);
    QColor fill = m_pens[2].color();
    fill.setAlpha(155);
    histogram->setBrush(QBrush(fill, Qt::SolidPattern));

    const QLocale l = locale();
    setDisplayName(QStringLiteral("MACD (%1)")
                       .arg(joinParameters({l.toString(fastPeriod), l.toString(slowPeriod), l.toString(signalPeriod)}, l)),
                   true);
    setDisplayDigits(4);
}

QString MacdPlot::name() const { return QStringLiteral("MACD"); }
QString MacdPlot::type() const { return QStringLiteral("b"); }
hvta::IndicatorParameters MacdPlot::parameters() const { return {}; }

QVector<QVector<double>> MacdPlot::lines() const
{
    // Works on an implicitly shared copy, so filling the empty slots leaves the pane's own lines
    // as they are.
    QVector<QVector<double>> all = m_lines;
    const QVector<double> close = IndicatorPlot::close();
    all[0] = MovingAverage(fastPeriod).ema(close);
    all[1] = MovingAverage(slowPeriod).ema(close);
    // Zeros before the first MACD value, as the curve shows it.
    const int n = all[2].size(), start = std::max(fastPeriod, slowPeriod);
    all[4] = QVector<double>(n, 0.0);
    // The signal line is empty when there are no more bars than its period, so its size bounds the
    // loop as well.
    for (int i = start; i < n && i < all[3].size(); ++i)
        all[4][i] = all[2][i] - all[3][i];
    return all;
}

void MacdPlot::calculate()
{
    const int n = sampleCount();
    const int start = std::max(fastPeriod, slowPeriod);
    const QVector<double> close = IndicatorPlot::close();
    // Recompute in place: the curves let go of the lines first, so no storage is reallocated.
    releaseSeries(m_curves);
    QVector<double> &macdLine = m_lines[2], &signalLine = m_lines[3];
    resizeForOverwrite(macdLine, n);
    double *macd = macdLine.data();
    std::fill(macd, macd + std::min(start, n), 0.0);
    // Both seeds read the first values of their period, so there must be more than 26 bars; with
    // fewer the line is all zeros.
    if (n > start) {
        // The two averages run side by side and only their difference is written.
        const MovingAverage fastAverage(fastPeriod), slowAverage(slowPeriod);
        const double *c = close.constData();
        const double kf = 2.0 / (fastPeriod + 1), ks = 2.0 / (slowPeriod + 1);
        double fast = fastAverage.emaSeed(c), slow = slowAverage.emaSeed(c);
        // Brings both averages to the same bar. The fast one is seeded at index 12 and steps
        // through 13 to 26; the slow one is seeded at 26, so its loop does not run with these
        // periods.
        for (int i = fastPeriod + 1; i <= start; ++i)
            fast = MovingAverage::emaStep(c[i], fast, kf);
        for (int i = slowPeriod + 1; i <= start; ++i)
            slow = MovingAverage::emaStep(c[i], slow, ks);
        macd[start] = fast - slow;
        // Stops one bar short so that fast and slow hold the averages of bar n - 2 when they are
        // saved. The last bar is then worked out with emaNext(), the same step update() uses for a
        // tick.
        for (int i = start + 1; i < n - 1; ++i) {
            fast = MovingAverage::emaStep(c[i], fast, kf);
            slow = MovingAverage::emaStep(c[i], slow, ks);
            macd[i] = fast - slow;
        }
        // With exactly 27 bars these are the averages of the last bar itself; update() does not
        // use them then, because it recalculates fully up to index 35.
        m_fastBeforeLast = fast;
        m_slowBeforeLast = slow;
        if (n - 1 > start)
            macd[n - 1] = fastAverage.emaNext(c[n - 1], fast) - slowAverage.emaNext(c[n - 1], slow);
    }
    // The average runs over the leading zeros too. At index 34 its window is 26 to 34, the first
    // without them, and the signal curve starts at 35.
    MovingAverage(signalPeriod).smaInto(macdLine, signalLine);
}

bool MacdPlot::updateAll()
{
    if (sampleCount() == 0)
        return true;
    calculate();
    const int start = std::max(fastPeriod, slowPeriod);
    setLineSeries(m_curves[0], m_lines[2], start, start);
    // Starting at 26 + 9 = 35 keeps the signal values that mix in leading zeros off the curve.
    setLineSeries(m_curves[1], m_lines[3], start + signalPeriod, start + signalPeriod);
    // The histogram is the difference of the two lines, worked out where it is read.
    auto *histogram = new CombinedLineData(m_lines[2], m_lines[3], CombinedLineData::Difference, start + signalPeriod);
    histogram->setFirstIndex(start + signalPeriod);
    // The curve takes ownership of the series, as Qwt's setData does, and update() finds it again
    // through data().
    m_curves[2]->setData(histogram);
    rememberComputedBars();
    emit dataChanged();
    return true;
}

bool MacdPlot::update(bool refreshLast)
{
    const int n = sampleCount();
    const int start = std::max(fastPeriod, slowPeriod);
    const int i = n - 1;
    // A tick only moves the last bar: every line changes in its last value only.
    auto *histogram = dynamic_cast<CombinedLineData *>(m_curves[2]->data());
    // The short path needs lines that match the bar count, a histogram series set by updateAll(),
    // and a last bar beyond index 35. The last condition also guarantees that the saved averages
    // belong to the bar before it.
    if (!refreshLast || !onlyLastBarChanged() || i <= start + signalPeriod || m_lines[2].size() != n
        || m_lines[3].size() != n || !histogram)
        return updateAll();
    const double c = candleCloses(*samples())[i];
    // The saved averages are read but not overwritten, so several ticks in one bar each start from
    // the previous bar and do not build on one another.
    const double fast = MovingAverage(fastPeriod).emaNext(c, m_fastBeforeLast);
    const double slow = MovingAverage(slowPeriod).emaNext(c, m_slowBeforeLast);
    // The histogram reads both lines: it lets go of them first, so they change in place.
    histogram->takeValues();
    // The MACD value goes in first because the signal average on the next line reads it as the
    // newest value of its window.
    replaceLastValue(m_curves[0], m_lines[2], fast - slow);
    replaceLastValue(m_curves[1], m_lines[3], MovingAverage(signalPeriod).smaAt(m_lines[2], i));
    histogram->setLines(m_lines[2], m_lines[3]);
    // The histogram series was changed behind the curve's back, so the curve has to be told.
    m_curves[2]->itemChanged();
    emit dataChanged();
    return true;
}
