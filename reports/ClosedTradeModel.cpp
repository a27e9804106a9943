/*
 * Passes source and parent on to the base model and answers with the fixed table name.
 */
#include "reports/ClosedTradeModel.h"

ClosedTradeModel::ClosedTradeModel(ReportAnalyticDownloader *source, QObject *parent) : ReportTableModel(source, parent)
{
}

QString ClosedTradeModel::tableName() const
{
    return QStringLiteral("closed_trades");
}
