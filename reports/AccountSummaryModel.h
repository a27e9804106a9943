/*
 * Declares a table model that adds nothing to its base but the table name.
 */
#pragma once

#include "reports/ReportTableModel.h"

// The statement's table "account_summary".
class AccountSummaryModel : public ReportTableModel
{
    Q_OBJECT

public:
    explicit AccountSummaryModel(ReportAnalyticDownloader *source, QObject *parent = nullptr);

    QString tableName() const override;
};
