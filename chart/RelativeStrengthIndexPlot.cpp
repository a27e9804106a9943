#include "chart/RelativeStrengthIndexPlot.h"

#include "chart/CandleColumns.h"
#include "chart/PlotCurve.h"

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

void RelativeStrengthIndexPlot::calculate()
{
    const int n = sampleCount();
    const int p = period;
    releaseSeries({m_curve});
    m_lines[0].resize(n);
    std::fill(m_lines[0].begin(), m_lines[0].end(), 0.0);
    if (n <= p) {
        m_avgGain.resize(0);
        m_avgLoss.resize(0);
        return;
    }
    const double *c = candleCloses(*samples()).constData();
    auto change = [c](int i) { return i == 0 ? 0.0 : c[i] - c[i - 1]; };
    double gainSum = 0, lossSum = 0;
    for (int i = p; i >= 0; --i) {
        const double d = change(i);
        if (d > 0)
            gainSum += d;
        else if (d < 0)
            lossSum += -d;
    }
    m_avgGain.resize(n);
    m_avgLoss.resize(n);
    double *ag = m_avgGain.data(), *al = m_avgLoss.data(), *r = m_lines[0].data();
    ag[p] = gainSum / p;
    al[p] = lossSum / p;
    for (int i = p + 1; i < n; ++i) {
        const double d = c[i] - c[i - 1];
        const double g = d > 0 ? d : 0.0;
        const double l = d < 0 ? -d : 0.0;
        ag[i] = ((p - 1) * ag[i - 1] + g) / p;
        al[i] = ((p - 1) * al[i - 1] + l) / p;
    }
    for (int i = p; i < n; ++i)
        r[i] = 100 - 100 / (1 + ag[i] / al[i]);
    std::fill(ag, ag + p, 0.0);
    std::fill(al, al + p, 0.0);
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
    if (!refreshLast || !onlyLastBarChanged() || i <= p || m_avgGain.size() != n || m_lines[0].size() != n)
        return updateAll();
    const double *c = candleCloses(*samples()).constData();
    const double d = c[i] - c[i - 1];
    const double g = d > 0 ? d : 0.0;
    const double l = d < 0 ? -d : 0.0;
    m_avgGain[i] = ((p - 1) * m_avgGain[i - 1] + g) / p;
    m_avgLoss[i] = ((p - 1) * m_avgLoss[i - 1] + l) / p;
    replaceLastValue(m_curve, m_lines[0], 100 - 100 / (1 + m_avgGain[i] / m_avgLoss[i]));
    emit dataChanged();
    return true;
}
