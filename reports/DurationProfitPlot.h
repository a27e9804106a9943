#pragma once

#include "reports/ReportPlot.h"

// Each closed trade as a dot: its duration in hours against its result in the chosen unit.
class DurationProfitPlot : public ReportPlot
{
    Q_OBJECT

public:
    explicit DurationProfitPlot(QFCReport *report, QWidget *parent = nullptr);

public slots:
    void calculate() override;
};
