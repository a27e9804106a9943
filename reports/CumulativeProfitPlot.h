#pragma once

#include "reports/ReportPlot.h"

// The running sum of the trades' results.
class CumulativeProfitPlot : public ReportPlot
{
    Q_OBJECT

public:
    explicit CumulativeProfitPlot(QFCReport *report, QWidget *parent = nullptr);

public slots:
    void calculate() override;
};
