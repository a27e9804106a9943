/*
 * Feeds a bar series to a trading curve that paints it against the right-hand axis. The study owns
 * the curve throughout, but the series only until the first setSamples call passes it to the
 * curve; m_dataHandedOver records which stage applies. Range, time, size and value queries go
 * straight to the series, so they answer from the samples set last.
 */
#include "chart/CandleStudy.h"

#include "chart/CandlestickData.h"
#include "chart/HeikinAshiData.h"
#include "chart/PlotTradingCurve.h"

#include <qwt_plot.h>

CandleStudy::CandleStudy()
    : m_curve(new PlotTradingCurve(QString())), m_data(new CandlestickData)
{
    m_curve->setItemAttribute(QwtPlotItem::Legend, false);
    m_curve->setYAxis(QwtPlot::yRight);
}

CandleStudy::~CandleStudy()
{
    if (!m_dataHandedOver)
        delete m_data;
    delete m_curve;
}

void CandleStudy::replaceData(AbstractBarData *data)
{
    // After the hand-over the old series is left to the curve. Clearing the flag below makes the
    // next setSamples pass the new series on.
    if (!m_dataHandedOver)
        delete m_data;
    m_data = data;
    m_dataHandedOver = false;
}

std::pair<double, double> CandleStudy::yRange(int from, int to) const
{
    return m_data->priceRange(from, to);
}

double CandleStudy::timeAt(int index) const
{
    return m_data->timeAt(index);
}

int CandleStudy::size() const
{
    return int(m_data->size());
}

QVariantMap CandleStudy::valuesAt(int index) const
{
    return m_data->valuesAt(index);
}

void CandleStudy::setSamples(QSharedPointer<TACandles> samples)
{
    m_data->setSamples(samples);
    if (!m_dataHandedOver) {
        m_curve->setBarData(m_data);
        m_dataHandedOver = true;
    } else {
        // The curve already holds this series, so it only has to learn that the contents changed.
        m_curve->itemChanged();
    }
}

QwtPlotItem *CandleStudy::plotItem() const
{
    return m_curve;
}

void CandleStudy::setColorScheme(const ColorScheme &scheme)
{
    m_curve->setColorScheme(scheme);
    AbstractStudy::setColorScheme(scheme);
}

void CandleStudy::setStyle(int style)
{
    m_curve->setSymbolStyle(QwtPlotTradingCurve::SymbolStyle(style));
}

bool CandleStudy::ohlcAt(int index, double &open, double &high, double &low, double &close) const
{
    // On false the four outputs keep whatever the caller put in them.
    if (index < 0 || size_t(index) >= m_data->size())
        return false;
    const QwtOHLCSample s = m_data->sample(size_t(index));
    open = s.open;
    high = s.high;
    low = s.low;
    close = s.close;
    return true;
}

HeikinAshiStudy::HeikinAshiStudy()
{
    replaceData(new HeikinAshiData);
}
