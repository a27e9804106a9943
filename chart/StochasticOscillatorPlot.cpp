#include "chart/StochasticOscillatorPlot.h"

#include "chart/CandleColumns.h"
#include "chart/MovingAverage.h"
#include "chart/PlotCurve.h"
#include "chart/SlidingExtremes.h"

#include <algorithm>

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

void StochasticOscillatorPlot::calculate()
{
    const int n = sampleCount();
    const QVector<double> close = IndicatorPlot::close();
    releaseSeries({m_kCurve, m_dCurve});
    m_lines[0].resize(n);
    std::fill(m_lines[0].begin(), m_lines[0].begin() + std::min(kPeriod, n), 0.0);
    if (n > kPeriod) {
        // The window extremes go into the two average lines, which are written afresh below:
        // no history-long buffers beside the lines.
        QVector<double> &lowest = m_lines[1], &highest = m_lines[2];
        lowest.resize(n);
        highest.resize(n);
        slidingMin(close.constData(), n, kPeriod, lowest.data());
        slidingMax(close.constData(), n, kPeriod, highest.data());
        double *k = m_lines[0].data();
        const double *c = close.constData(), *lo = lowest.constData(), *hi = highest.constData();
        for (int i = kPeriod; i < n; ++i)
            k[i] = (c[i] - lo[i]) / (hi[i] - lo[i]) * 100;
    }
    MovingAverage(dPeriod).smaInto(m_lines[0], m_lines[1]);
    MovingAverage(slowingPeriod).smaInto(m_lines[0], m_lines[2]);
}

bool StochasticOscillatorPlot::updateAll()
{
    if (sampleCount() == 0)
        return true;
    calculate();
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
    if (!refreshLast || !onlyLastBarChanged() || i <= kPeriod + std::max(dPeriod, slowingPeriod)
        || m_lines[0].size() != n || m_lines[1].size() != n || m_lines[2].size() != n)
        return updateAll();
    const double *c = candleCloses(*samples()).constData();
    double lowest = c[i], highest = c[i];
    for (int j = i - 1; j > i - kPeriod; --j) {
        lowest = std::min(lowest, c[j]);
        highest = std::max(highest, c[j]);
    }
    m_lines[0][i] = (c[i] - lowest) / (highest - lowest) * 100;
    replaceLastValue(m_dCurve, m_lines[1], MovingAverage(dPeriod).smaAt(m_lines[0], i));
    replaceLastValue(m_kCurve, m_lines[2], MovingAverage(slowingPeriod).smaAt(m_lines[0], i));
    emit dataChanged();
    return true;
}
