#pragma once

#include "reports/ReportPlot.h"

// The account's balance after each posting, or at the end of each period.
class AccountActivityPlot : public ReportPlot
{
    Q_OBJECT

public:
    explicit AccountActivityPlot(QFCReport *report, QWidget *parent = nullptr);

public slots:
    void calculate() override;
};
