/*
 * Computes a relative strength index from closing prices and draws it as a curve on a right axis
 * scaled from 0 to 100, with level lines at 70 and 30. updateAll() has calculate() fill the whole
 * line and then passes it to the curve. update() replaces just the last value when only the last
 * bar changed, starting from the two averages that calculate() saved for the bar before it. In
 * other cases it falls back to updateAll().
 */
#include "chart/RelativeStrengthIndexPlot.h"

#include "chart/CandleColumns.h"
#include "chart/PlotCurve.h"
#include "chart/ResizeForOverwrite.h"

#include <algorithm>

RelativeStrengthIndexPlot::RelativeStrengthIndexPlot(QWidget *parent)
    : IndicatorPlot(parent), m_curve(new PlotCurve)
{
    setAxisScale(QwtPlot::yRight, 0, 100);
    addLevelLine(70);
    addLevelLine(30);
    setDisplayName(QStringLiteral("RSI (%1)").arg(locale().toString(period)), true);
    setDisplayDigits(2);
    m_lines.resize(1);
    m_pens << makePen(QColor("#0094FF"), 2, Qt::SolidLine);
    m_curve->setStyle(QwtPlotCurve::Lines);
    m_curve->setPen(m_pens[0]);
    m_curve->attach(this);
    m_curve->setVisible(true);
    m_curve->setYAxis(QwtPlot::yRight);
    m_curve->setTitle(QStringLiteral("RSI (%1)").arg(period));
}

QString RelativeStrengthIndexPlot::name() const { return QStringLiteral("RSI"); }
QString RelativeStrengthIndexPlot::type() const { return QStringLiteral("b"); }
hvta::IndicatorParameters RelativeStrengthIndexPlot::parameters() const { return {}; }

namespace {

// Wilder's smoothing of one bar's gain or loss.
inline double smooth(double average, double change, int p)
{
    // With p = 14, an average of 1 and a change of 2.4 this gives (13 * 1 + 2.4) / 14 = 1.1.
    return ((p - 1) * average + change) / p;
}

inline double index(double gain, double loss)
{
    // A gain of 3 and a loss of 1 give 100 - 100 / 4 = 75. With gains but a loss of 0 the quotient
    // is infinite and the result is 100.
    return 100 - 100 / (1 + gain / loss);
}

} // namespace

void RelativeStrengthIndexPlot::calculate()
{
    const int n = sampleCount();
    const int p = period;
    releaseSeries({m_curve});
    QVector<double> &line = m_lines[0];
    // New storage is not cleared, so each of the n values has to be written below: zeros before
    // bar p, the first index at p, the blocks after it, and step() for the last bar.
    resizeForOverwrite(line, n);
    double *r = line.data();
    std::fill(r, r + std::min(n, p), 0.0);
    // Too few bars for a first average: the line is all zeros and the saved averages keep their
    // old values, which update() does not use for so short a line.
    if (n <= p)
        return;
    const double *c = candleCloses(*samples()).constData();
    // Bar 0 has no bar before it and counts as no change, so the sums below hold the p changes of
    // bars 1 to p.
    auto change = [c](int i) { return i == 0 ? 0.0 : c[i] - c[i - 1]; };
    double gainSum = 0, lossSum = 0;
    for (int i = p; i >= 0; --i) {
        const double d = change(i);
        if (d > 0)
            gainSum += d;
        else if (d < 0)
            lossSum += -d;
    }
    // The two averages stay in registers, a block of bars at a time, and go through small
    // buffers into the index: its divisions then run side by side instead of one by one.
    double gain = gainSum / p, loss = lossSum / p;
    r[p] = index(gain, loss);
    constexpr int Block = 512;
    double gains[Block], losses[Block];
    const int last = n - 1;
    // Stops before the last bar, so that the averages can be saved ahead of it. With n = 20 and p
    // = 14 the blocks cover bars 15 to 18 and step() does bar 19.
    for (int i0 = p + 1; i0 < last; i0 += Block) {
        const int m = std::min(Block, last - i0);
        for (int t = 0; t < m; ++t) {
            const double d = c[i0 + t] - c[i0 + t - 1];
            gain = smooth(gain, d > 0 ? d : 0.0, p);
            loss = smooth(loss, d < 0 ? -d : 0.0, p);
            gains[t] = gain;
            losses[t] = loss;
        }
        double *out = r + i0;
        for (int t = 0; t < m; ++t)
            out[t] = index(gains[t], losses[t]);
    }
    auto step = [&](int i) {
        const double d = c[i] - c[i - 1];
        gain = smooth(gain, d > 0 ? d : 0.0, p);
        loss = smooth(loss, d < 0 ? -d : 0.0, p);
        r[i] = index(gain, loss);
    };
    m_gainBeforeLast = gain;
    m_lossBeforeLast = loss;
    // With n = p + 1 the last bar is bar p, whose value is already written.
    if (n - 1 > p)
        step(n - 1);
}

bool RelativeStrengthIndexPlot::updateAll()
{
    if (sampleCount() == 0)
        return true;
    calculate();
    setLineSeries(m_curve, m_lines[0], period, period);
    rememberComputedBars();
    emit dataChanged();
    return true;
}

bool RelativeStrengthIndexPlot::update(bool refreshLast)
{
    const int n = sampleCount();
    const int i = n - 1;
    const int p = period;
    // The saved averages fit only a line computed for this same number of bars, with its last bar
    // beyond p.
    if (!refreshLast || !onlyLastBarChanged() || i <= p || m_lines[0].size() != n)
        return updateAll();
    const double *c = candleCloses(*samples()).constData();
    const double d = c[i] - c[i - 1];
    // The new averages are not stored back: the next tick in this bar must start again from the
    // bar before it.
    const double gain = smooth(m_gainBeforeLast, d > 0 ? d : 0.0, p);
    const double loss = smooth(m_lossBeforeLast, d < 0 ? -d : 0.0, p);
    replaceLastValue(m_curve, m_lines[0], index(gain, loss));
    emit dataChanged();
    return true;
}
