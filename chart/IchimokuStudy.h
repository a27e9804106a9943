#pragma once

#include "chart/IndicatorPlot.h"

class QwtPlotIntervalCurve;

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
    QSharedPointer<QwtPlotIntervalCurve> cloud() const { return m_cloud; }

public slots:
    void calculate() override;

private:
    QSharedPointer<QwtPlotIntervalCurve> m_cloud;
};
