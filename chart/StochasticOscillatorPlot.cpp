/*
 * Computes a stochastic oscillator from closing prices and shows it as two curves on a 0 to 100
 * axis. Raw %K is the close's place within its window's range; both curves are simple averages of
 * that raw value, over different periods. A full update rewrites both stored lines and hands them
 * to the curves, while a change to the last bar alone recomputes just that bar through the same
 * averaging code.
 */
#include "chart/StochasticOscillatorPlot.h"

#include "chart/CandleColumns.h"
#include "chart/MovingAverage.h"
#include "chart/PlotCurve.h"
#include "chart/ResizeForOverwrite.h"
#include "chart/SlidingExtremes.h"

#include <algorithm>
#include <utility>
#include <vector>

StochasticOscillatorPlot::StochasticOscillatorPlot(QWidget *parent)
    : IndicatorPlot(parent), m_kCurve(new PlotCurve), m_dCurve(new PlotCurve)
{
    m_lines.resize(3);
    setAxisScale(QwtPlot::yRight, 0, 100);
    m_pens << makePen(QColor("#FF6A00"), 2, Qt::DashLine) << makePen(QColor("#0094FF"), 2, Qt::DashLine);

    m_kCurve->setStyle(QwtPlotCurve::Lines);
    m_kCurve->setPen(m_pens[0]);
    m_kCurve->attach(this);
    m_kCurve->setVisible(true);
    m_kCurve->setYAxis(QwtPlot::yRight);
    m_kCurve->setTitle(tr("%K Slow"));

    m_dCurve->setStyle(QwtPlotCurve::Lines);
    m_dCurve->setPen(m_pens[1]);
    m_dCurve->attach(this);
    m_dCurve->setVisible(true);
    m_dCurve->setYAxis(QwtPlot::yRight);
    m_dCurve->setTitle(tr("%D"));

    addLevelLine(80);
    addLevelLine(20);
    const QLocale l = locale();
    setDisplayName(QStringLiteral("Stoch (%1)")
                       .arg(joinParameters({l.toString(kPeriod), l.toString(dPeriod), l.toString(slowingPeriod)}, l)),
                   true);
    setDisplayDigits(2);
}

QString StochasticOscillatorPlot::name() const { return QStringLiteral("Stoch"); }
QString StochasticOscillatorPlot::type() const { return QStringLiteral("b"); }
hvta::IndicatorParameters StochasticOscillatorPlot::parameters() const { return {}; }

// Raw %K is not kept: each call computes it into the returned copy.
QVector<QVector<double>> StochasticOscillatorPlot::lines() const
{
    QVector<QVector<double>> all = m_lines;
    const int n = sampleCount();
    all[0].resize(n);
    rawK(0, n, all[0].data());
    return all;
}

void StochasticOscillatorPlot::rawK(int from, int to, double *out) const
{
    const double *c = candleCloses(*samples()).constData();
    // out[0] is bar `from`, and bars before kPeriod get 0. With a period of 14 the first value is
    // at bar 14, from closes 1 to 14; a close of 15 between extremes 10 and 20 gives 50.
    const int first = std::min(std::max(from, kPeriod), to);
    std::fill(out, out + (first - from), 0.0);
    if (first >= to)
        return;
    // Window extremes of the closes.
    forEachWindowExtremes(c, c, first, to, kPeriod, [c, out, from](int i, double hi, double lo) {
        out[i - from] = (c[i] - lo) / (hi - lo) * 100;
    });
}

void StochasticOscillatorPlot::averagesOver(int from, int to, double *d, double *kSlow) const
{
    // Raw %K goes through a buffer of a few thousand values instead of a line of its own.
    const MovingAverage dAverage(dPeriod), slowAverage(slowingPeriod);
    // A window ending at b0 starts up to this many bars earlier: periods 3 and 5 need 4 extra raw
    // values.
    const int reach = std::max(dPeriod, slowingPeriod) - 1;
    const int chunk = 4096;
    std::vector<double> raw(size_t(chunk + reach));
    for (int b0 = from; b0 < to;) {
        // Blocks end at multiples of 4096, so bars 5000 to 10000 are done as 5000 to 8192 and 8192
        // to 10000, and none outgrows the buffer.
        const int b1 = std::min(to, (b0 / chunk + 1) * chunk);
        const int origin = std::max(0, b0 - reach);
        rawK(origin, b1, raw.data());
        for (const auto &line : {std::make_pair(&dAverage, d), std::make_pair(&slowAverage, kSlow)}) {
            // Bars before a line's own period are not written, so the caller has to fill them. A
            // null line is skipped.
            const int start = std::max(b0, line.first->period);
            if (line.second && start < b1)
                line.first->smaSpan(raw.data(), origin, start, b1, line.second + (start - from));
        }
        b0 = b1;
    }
}

void StochasticOscillatorPlot::calculate()
{
    const int n = sampleCount();
    releaseSeries({m_kCurve, m_dCurve});
    QVector<double> &d = m_lines[1], &kSlow = m_lines[2];
    for (auto line : {std::make_pair(&d, dPeriod), std::make_pair(&kSlow, slowingPeriod)}) {
        // With no bar at index `period` there is nothing to average. The line is left empty, and
        // its size then sends update() to the full calculation.
        if (n <= line.second) {
            line.first->resize(0);
            continue;
        }
        resizeForOverwrite(*line.first, n);
        // averagesOver starts writing at bar `period`; the elements before it get their value
        // here.
        std::fill(line.first->data(), line.first->data() + line.second, 0.0);
    }
    // Both lines are written here from bar 1 on (bar 0 never enters a window); the one still
    // empty is skipped by its period.
    if (n > std::min(dPeriod, slowingPeriod))
        averagesOver(0, n, d.isEmpty() ? nullptr : d.data(), kSlow.isEmpty() ? nullptr : kSlow.data());
}

bool StochasticOscillatorPlot::updateAll()
{
    if (sampleCount() == 0)
        return true;
    calculate();
    // By this bar the average's window has moved past the zeros rawK puts before kPeriod.
    setLineSeries(m_kCurve, m_lines[2], kPeriod + slowingPeriod, kPeriod + slowingPeriod);
    setLineSeries(m_dCurve, m_lines[1], kPeriod + dPeriod, kPeriod + dPeriod);
    rememberComputedBars();
    emit dataChanged();
    return true;
}

bool StochasticOscillatorPlot::update(bool refreshLast)
{
    const int n = sampleCount();
    const int i = n - 1;
    // The short path needs both lines at full length and a last bar well past the warm-up;
    // otherwise everything is recalculated.
    if (!refreshLast || !onlyLastBarChanged() || i <= kPeriod + std::max(dPeriod, slowingPeriod)
        || m_lines[1].size() != n || m_lines[2].size() != n)
        return updateAll();
    // The last bar's windows alone.
    double d = 0, kSlow = 0;
    // With `from` at the last bar, the single result lands at index 0, so plain variables serve as
    // output.
    averagesOver(i, n, &d, &kSlow);
    replaceLastValue(m_dCurve, m_lines[1], d);
    replaceLastValue(m_kCurve, m_lines[2], kSlow);
    emit dataChanged();
    return true;
}
