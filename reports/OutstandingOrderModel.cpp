/*
 * Supplies the table name "orders" and passes downloader and parent on to ReportTableModel.
 */
#include "reports/OutstandingOrderModel.h"

OutstandingOrderModel::OutstandingOrderModel(ReportAnalyticDownloader *source, QObject *parent) : ReportTableModel(source, parent)
{
}

QString OutstandingOrderModel::tableName() const
{
    return QStringLiteral("orders");
}
