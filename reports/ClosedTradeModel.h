/*
 * Declares a table model that adds nothing to its base but the table name.
 */
#pragma once

#include "reports/ReportTableModel.h"

// The statement's table "closed_trades".
class ClosedTradeModel : public ReportTableModel
{
    Q_OBJECT

public:
    explicit ClosedTradeModel(ReportAnalyticDownloader *source, QObject *parent = nullptr);

    QString tableName() const override;
};
