/*
 * Declares a ReportTableModel that adds nothing to its base except its own table name.
 */
#pragma once

#include "reports/ReportTableModel.h"

// The statement's table "orders".
class OutstandingOrderModel : public ReportTableModel
{
    Q_OBJECT

public:
    explicit OutstandingOrderModel(ReportAnalyticDownloader *source, QObject *parent = nullptr);

    QString tableName() const override;
};
