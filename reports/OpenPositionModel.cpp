/*
 * Supplies the table name "open_floating_positions" and passes downloader and parent on to
 * ReportTableModel.
 */
#include "reports/OpenPositionModel.h"

OpenPositionModel::OpenPositionModel(ReportAnalyticDownloader *source, QObject *parent) : ReportTableModel(source, parent)
{
}

QString OpenPositionModel::tableName() const
{
    return QStringLiteral("open_floating_positions");
}
