/*
 * Draws four exponential averages of the close and one simple average of the open as an overlay.
 * Curves, pens, titles and lines share one index order, given by kPeriodOfCurve. calculate() fills
 * the lines and hands them to the curves, while update() replaces only the last values if the
 * lines fit the current bars and otherwise recalculates everything.
 */
#include "chart/MovingAveragePlot.h"

#include "chart/CandleColumns.h"
#include "chart/MovingAverage.h"
#include "chart/PlotCurve.h"

namespace {
// The titles and calculate() spell these periods out again, so a change has to be made there and
// in kPeriodOfCurve too.
const int kEmaPeriods[] = {5, 21, 55, 200};
const int kSmaPeriod = 8;
// Curve index of each average: EMA 5, SMA 8, EMA 21, EMA 55, EMA 200.
const int kPeriodOfCurve[] = {5, 8, 21, 55, 200};
} // namespace

MovingAveragePlot::MovingAveragePlot(QWidget *parent)
    : IndicatorPlot(parent)
{
    m_flags |= Overlay;
    for (int i = 0; i < 5; ++i)
        m_curves.append(new PlotCurve);
    for (const char *color : {"maroon", "black", "red", "blue", "green"})
        m_pens << makePen(QColor(color), 2, Qt::SolidLine);
    const QLocale l = locale();
    const QStringList titles = {
        QStringLiteral("EMA (%1)").arg(l.toString(5)),
        QStringLiteral("SMA (%1)").arg(joinParameters({l.toString(kSmaPeriod), tr("Open")}, l)),
        QStringLiteral("EMA (%1)").arg(l.toString(21)),
        QStringLiteral("EMA (%1)").arg(l.toString(55)),
        QStringLiteral("EMA (%1)").arg(l.toString(200))};
    for (int i = 0; i < 5; ++i) {
        m_curves[i]->setStyle(QwtPlotCurve::Lines);
        m_curves[i]->setPen(m_pens[i]);
        m_curves[i]->setYAxis(QwtPlot::yRight);
        m_curves[i]->setTitle(titles[i]);
    }
    QStringList emaPeriods;
    for (int p : kEmaPeriods)
        emaPeriods << l.toString(p);
    setDisplayName(QStringLiteral("EMA (%1), SMA (%2)").arg(joinParameters(emaPeriods, l), l.toString(kSmaPeriod)), true);
}

QString MovingAveragePlot::name() const { return QStringLiteral("MA"); }
QString MovingAveragePlot::type() const { return QStringLiteral("b"); }
hvta::IndicatorParameters MovingAveragePlot::parameters() const { return {}; }

void MovingAveragePlot::calculate()
{
    // The curves let go of the lines first so that they can be refilled in their own storage.
    releaseSeries(m_curves);
    m_lines.resize(5);
    MovingAverage::emaSetInto(IndicatorPlot::close(), {5, 21, 55, 200}, {&m_lines[0], &m_lines[2], &m_lines[3], &m_lines[4]});
    MovingAverage(kSmaPeriod).smaInto(IndicatorPlot::open(), m_lines[1]);
    // The period serves as the starting position, so the zeros before the first average are not
    // drawn.
    for (int i = 0; i < 5; ++i)
        setLineSeries(m_curves[i], m_lines[i], kPeriodOfCurve[i], kPeriodOfCurve[i]);
}

bool MovingAveragePlot::updateAll()
{
    if (sampleCount() == 0)
        return true;
    calculate();
    rememberComputedBars();
    emit dataChanged();
    return true;
}

bool MovingAveragePlot::update(bool refreshLast)
{
    const int n = sampleCount();
    const int i = n - 1;
    if (!refreshLast || !onlyLastBarChanged() || m_lines.size() != 5)
        return updateAll();
    // Checks all lines before any is changed, so a fallback does not start from a half-updated
    // set.
    for (int c = 0; c < 5; ++c) {
        const int p = kPeriodOfCurve[c];
        // A line still too short for its period stays empty; the last bar cannot change that.
        if (m_lines[c].isEmpty())
            continue;
        // At i equal to the period the last value is the seed and has no average before it: with
        // 22 bars, EMA 21 has 0 at index 20.
        if (m_lines[c].size() != n || i <= p)
            return updateAll();
    }
    const double close = candleCloses(*samples())[i];
    for (int c = 0; c < 5; ++c) {
        if (m_lines[c].isEmpty())
            continue;
        const int p = kPeriodOfCurve[c];
        // The average at i - 1 is not touched by a tick, so repeated ticks do not accumulate; the
        // simple average sums its window of opens afresh.
        const double v = c == 1 ? MovingAverage(p).smaAt(candleOpens(*samples()), i)
                                : MovingAverage(p).emaNext(close, m_lines[c].at(i - 1));
        replaceLastValue(m_curves[c], m_lines[c], v);
    }
    emit dataChanged();
    return true;
}
