#include "chart/IchimokuStudy.h"

#include "chart/CandleColumns.h"
#include "chart/PlotCurve.h"
#include "chart/SlidingExtremes.h"

#include <qwt_plot_intervalcurve.h>

#include <algorithm>

IchimokuStudy::IchimokuStudy(QWidget *parent)
    : IndicatorPlot(parent)
{
    m_flags |= Overlay;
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
    m_cloud.reset(new QwtPlotIntervalCurve);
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
    const int n = sampleCount();
    if (period >= n)
        return QVector<double>();
    QVector<double> out(n, 0.0);
    QVector<double> highest(n), lowest(n);
    slidingMax(candleHighs(*samples()).constData(), n, period, highest.data());
    slidingMin(candleLows(*samples()).constData(), n, period, lowest.data());
    for (int i = period; i < n; ++i)
        out[i] = (highest[i] + lowest[i]) * 0.5;
    return out;
}

void IchimokuStudy::calculate()
{
    const QVector<double> t = midline(9);
    setLineSeries(m_curves[0], t, 9, 9);
    const QVector<double> k = midline(26);
    setLineSeries(m_curves[1], k, 26, 26);
    const int m = std::min(t.size(), k.size());
    QVector<double> a(m);
    for (int i = 0; i < m; ++i)
        a[i] = (t[i] + k[i]) * 0.5;
    setLineSeries(m_curves[2], a, 26, 52);
    const QVector<double> b = midline(52);
    setLineSeries(m_curves[3], b, 52, 78);
    setLineSeries(m_curves[4], IndicatorPlot::close(), 0, -26);
    QVector<QwtIntervalSample> cloud;
    const int c = std::min(a.size(), b.size());
    if (c > 52) {
        cloud.reserve(c - 52);
        for (int j = 52; j < c; ++j)
            cloud.append(QwtIntervalSample(j + 26, a[j], b[j]));
    }
    m_cloud->setSamples(cloud);
    addIndicatorPlotItem(m_cloud.staticCast<QwtPlotItem>());
}

bool IchimokuStudy::updateAll()
{
    if (isDirty() && sampleCount() != 0) {
        setDirty(false);
        calculate();
        emit dataChanged();
    }
    return true;
}
