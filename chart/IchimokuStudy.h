#pragma once

#include "chart/IndicatorPlot.h"

class QwtPlotIntervalCurve;
#include <qwt_samples.h>

// The Ichimoku cloud system (9, 26, 52) on the price pane; recomputed only after the bar set
// changed, not for ticks.
class IchimokuStudy : public IndicatorPlot
{
    Q_OBJECT
public:
    explicit IchimokuStudy(QWidget *parent = nullptr);
    ~IchimokuStudy() override;

    QString name() const override;
    QString type() const override;
    hvta::IndicatorParameters parameters() const override;
    bool updateAll() override;
    QVector<double> midline(int period) const;
    // The same into `out`, reusing its storage.
    void midlineInto(int period, QVector<double> &out) const;
    QSharedPointer<QwtPlotIntervalCurve> cloud() const { return m_cloud; }

public slots:
    void calculate() override;

private:
    QSharedPointer<QwtPlotIntervalCurve> m_cloud;
    QVector<QVector<double>> m_lines; // Tenkan-sen, Kijun-sen, span B (span A is their mean)
};
