/*
 * Turns an alert request from a chart into an alert item with an id of its own and hands it to the
 * alert model; without a model the request is dropped.
 */
#include "chartwindow/PriceAlertChartService.h"

#include "chartwindow/PriceAlertItem.h"
#include "chartwindow/PriceAlertModel.h"

PriceAlertChartService::PriceAlertChartService(PriceAlertModel *model) : m_model(model) {}

void PriceAlertChartService::addAlert(const ChartAlertRequest &request)
{
    if (!m_model)
        return;
    // Enabled, firing once: the rest keeps the item's defaults.
    auto *item = new PriceAlertItem;
    item->id = newPriceAlertId();
    item->condition = request.condition;
    item->y1 = qint16(request.side);
    item->y2 = request.level;
    item->y3 = request.level;
    item->chartSymbol = request.symbol;
    m_model->addAlarm(item);
}
