/*
 * Passes source and parent on to the base model and answers with the fixed table name.
 */
#include "reports/AccountSummaryModel.h"

AccountSummaryModel::AccountSummaryModel(ReportAnalyticDownloader *source, QObject *parent) : ReportTableModel(source, parent)
{
}

QString AccountSummaryModel::tableName() const
{
    return QStringLiteral("account_summary");
}
