/*
 * Shows closing prices as a line by joining a PlotCurve to a LineData series. Lookups go to the
 * series, drawing settings to the curve, and the first setSamples() hands the series over to the
 * curve.
 */
#include "chart/PointStudy.h"

#include "chart/LineData.h"
#include "chart/PlotCurve.h"

#include <QObject>
#include <qwt_plot.h>

PointStudy::PointStudy()
    : m_curve(new PlotCurve(QObject::tr("Close"))), m_data(new LineData)
{
    m_curve->setItemAttribute(QwtPlotItem::Legend, false);
    m_curve->setZ(5);
    m_curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
}

PointStudy::~PointStudy()
{
    // Until the first setSamples() the curve does not know the series; afterwards the curve
    // deletes it.
    if (!m_dataHandedOver)
        delete m_data;
    delete m_curve;
}

std::pair<double, double> PointStudy::yRange(int from, int to) const
{
    return m_data->valueRange(from, to);
}

double PointStudy::timeAt(int index) const
{
    return m_data->timestamp(index);
}

int PointStudy::size() const
{
    return int(m_data->size());
}

QVariantMap PointStudy::valuesAt(int index) const
{
    return m_data->valuesAt(index);
}

void PointStudy::setSamples(QSharedPointer<TACandles> samples)
{
    m_data->setSamples(samples);
    if (!m_dataHandedOver) {
        m_curve->setSamples(m_data);
        m_dataHandedOver = true;
    } else {
        // The curve already holds this series object and just its contents changed, so the curve
        // must be told to redraw.
        m_curve->itemChanged();
    }
}

QwtPlotItem *PointStudy::plotItem() const
{
    return m_curve;
}

void PointStudy::setColorScheme(const ColorScheme &scheme)
{
    m_curve->setColorScheme(scheme);
    AbstractStudy::setColorScheme(scheme);
}

void PointStudy::setStyle(int style)
{
    m_curve->setStyle(QwtPlotCurve::CurveStyle(style));
}

double PointStudy::valueAt(int index) const
{
    // Before the first setSamples() the curve is empty, so 0 is returned.
    if (index < 0 || size_t(index) >= m_curve->dataSize())
        return 0;
    return m_curve->sample(size_t(index)).y();
}
