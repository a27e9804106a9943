/*
 * Computes the lines and the cloud of an Ichimoku overlay from midlines, the mean of the highest
 * high and lowest low over windows of 9, 26 and 52 bars. updateAll() runs calculate() only while
 * the study is dirty and has bars, then emits dataChanged(). The midlines live in m_lines, whose
 * storage is reused from run to run and shared with the curves and the cloud, so calculate() first
 * makes those let go of it.
 */
#include "chart/IchimokuStudy.h"

#include "chart/CandleColumns.h"
#include "chart/CombinedLineData.h"
#include "chart/PlotCurve.h"
#include "chart/ResizeForOverwrite.h"
#include "chart/SlidingExtremes.h"

#include "chart/PlotIntervalCurve.h"

#include <algorithm>

IchimokuStudy::IchimokuStudy(QWidget *parent)
    : IndicatorPlot(parent)
{
    m_flags |= Overlay;
    // The curves are raw pointers; the base class destructor deletes them.
    for (int i = 0; i < 5; ++i)
        m_curves.append(new PlotCurve);
    for (const char *color : {"red", "maroon", "green", "blue", "deeppink"})
        m_pens << makePen(QColor(color), 2, Qt::SolidLine);
    const QStringList titles = {tr("Tenkan-sen"), tr("Kijun-sen"), tr("Senkou Span A"), tr("Senkou Span B"),
                                tr("Chikou Span")};
    for (int i = 0; i < 5; ++i) {
        m_curves[i]->setStyle(QwtPlotCurve::Lines);
        m_curves[i]->setPen(m_pens[i]);
        m_curves[i]->setYAxis(QwtPlot::yRight);
        m_curves[i]->setTitle(titles[i]);
    }
    m_cloud.reset(new PlotIntervalCurve);
    m_cloud->setStyle(QwtPlotIntervalCurve::Tube);
    m_cloud->setYAxis(QwtPlot::yRight);
    m_cloud->setBrush(QBrush(QColor("lime"), Qt::Dense6Pattern));
    m_cloud->setPen(QPen(Qt::NoPen));
    m_cloud->setItemAttribute(QwtPlotItem::Legend, true);
    m_cloud->setZ(10);
    const QLocale l = locale();
    setDisplayName(QStringLiteral("Ichimoku (%1)").arg(joinParameters({l.toString(9), l.toString(26), l.toString(52)}, l)),
                   true);
}

IchimokuStudy::~IchimokuStudy()
{
    m_cloud.reset();
}

QString IchimokuStudy::name() const { return QStringLiteral("ICHIMOKU"); }
QString IchimokuStudy::type() const { return QStringLiteral("b"); }
hvta::IndicatorParameters IchimokuStudy::parameters() const { return {}; }

QVector<double> IchimokuStudy::midline(int period) const
{
    QVector<double> out;
    midlineInto(period, out);
    return out;
}

void IchimokuStudy::midlineInto(int period, QVector<double> &out) const
{
    const int n = sampleCount();
    // A period equal to the bar count also gives an empty line, so the 26 line needs at least 27
    // bars.
    if (period >= n) {
        out.resize(0);
        return;
    }
    resizeForOverwrite(out, n);
    double *o = out.data();
    // Entries before index period are fillers, not midlines; calculate() hides them by giving a
    // midline's series a first index equal to its period.
    std::fill(o, o + period, 0.0);
    const double *highs = candleHighs(*samples()).constData(), *lows = candleLows(*samples()).constData();
    forEachWindowExtremes(highs, lows, period, n, period,
                          [o](int i, double highest, double lowest) { o[i] = (highest + lowest) * 0.5; });
}

void IchimokuStudy::calculate()
{
    releaseSeries(m_curves);
    // The cloud reads span A and span B in place: let go of them before they are recomputed.
    m_cloud->setSamples(QVector<QwtIntervalSample>());
    m_lines.resize(3);
    QVector<double> &t = m_lines[0], &k = m_lines[1], &b = m_lines[2];
    midlineInto(9, t);
    setLineSeries(m_curves[0], t, 9, 9);
    midlineInto(26, k);
    setLineSeries(m_curves[1], k, 26, 26);
    // Span A is the mean of the two midlines, worked out where it is read.
    auto *spanA = new CombinedLineData(t, k, CombinedLineData::Mean, 52);
    // Both inputs hold midlines only from index 26 on, the longer of their two windows. Value 26
    // is drawn at x 52, 26 bars ahead of its own bar.
    spanA->setFirstIndex(26);
    m_curves[2]->setData(spanA);
    midlineInto(52, b);
    // Value 52 lands at x 78, again 26 bars ahead, while the closes below start at x -26, 26 bars
    // behind.
    setLineSeries(m_curves[3], b, 52, 78);
    setLineSeries(m_curves[4], IndicatorPlot::close(), 0, -26);
    // One sample per bar from 52 on: position j + 26, span A below, span B above. The cloud
    // reads the two lines where they are instead of copying them into samples.
    const int c = std::min(std::min(t.size(), k.size()), b.size());
    // With 60 bars c is 60 and the band gets 8 samples; with 52 or fewer the span B line is empty,
    // c is 0 and so is the count.
    m_cloud->setSamples(new BandData(t, k, b, 52, c > 52 ? c - 52 : 0, 26));
    addIndicatorPlotItem(m_cloud.staticCast<QwtPlotItem>());
}

bool IchimokuStudy::updateAll()
{
    if (isDirty() && sampleCount() != 0) {
        // Cleared before the work, so a setDirty() made during calculate() or by a dataChanged()
        // listener still counts at the next call.
        setDirty(false);
        calculate();
        emit dataChanged();
    }
    return true;
}
