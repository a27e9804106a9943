/*
 * Declares the study that pairs one curve with one data series and forwards the study interface to
 * them.
 */
#pragma once

#include "chart/AbstractStudy.h"

class LineData;
class PlotCurve;

// The close line of the line-type chart types.
class PointStudy : public AbstractTickStudy
{
public:
    PointStudy();
    ~PointStudy() override;

    std::pair<double, double> yRange(int from, int to) const override;
    double timeAt(int index) const override;
    int size() const override;
    QVariantMap valuesAt(int index) const override;
    void setSamples(QSharedPointer<TACandles> samples) override;
    QwtPlotItem *plotItem() const override;
    void setColorScheme(const ColorScheme &scheme) override;
    void setStyle(int style) override;
    double valueAt(int index) const override;

    PlotCurve *curve() const { return m_curve; }
    LineData *data() const { return m_data; }

private:
    PlotCurve *m_curve;
    LineData *m_data;
    // False while the study owns m_data, true once the curve does; the destructor relies on it to
    // avoid deleting the series twice.
    bool m_dataHandedOver = false;
};
