#pragma once

#include "chartwindow/ChartAlertService.h"

#include <QPointer>

class PriceAlertModel;

// "Create Alarm" of the charts: a new alert in the program's alert list.
class PriceAlertChartService : public ChartAlertService
{
public:
    explicit PriceAlertChartService(PriceAlertModel *model);

    void addAlert(const ChartAlertRequest &request) override;

private:
    QPointer<PriceAlertModel> m_model;
};
