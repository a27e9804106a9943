#pragma once

#include "chart/AbstractStudy.h"

class AbstractBarData;
class PlotTradingCurve;

// Bars drawn by the trading curve.
class CandleStudy : public AbstractBarStudy
{
public:
    CandleStudy();
    ~CandleStudy() override;

    std::pair<double, double> yRange(int from, int to) const override;
    double timeAt(int index) const override;
    int size() const override;
    QVariantMap valuesAt(int index) const override;
    void setSamples(QSharedPointer<TACandles> samples) override;
    QwtPlotItem *plotItem() const override;
    void setColorScheme(const ColorScheme &scheme) override;
    void setStyle(int style) override;
    bool ohlcAt(int index, double &open, double &high, double &low, double &close) const override;

    PlotTradingCurve *curve() const { return m_curve; }
    AbstractBarData *data() const { return m_data; }

protected:
    // Replaces the series before the first samples are handed over.
    void replaceData(AbstractBarData *data);

private:
    PlotTradingCurve *m_curve;
    AbstractBarData *m_data;
    bool m_dataHandedOver = false;
};

// Heikin-Ashi bars drawn by the trading curve.
class HeikinAshiStudy : public CandleStudy
{
public:
    HeikinAshiStudy();
};
