/*
 * Declares a ReportTableModel that adds nothing to its base except its own table name.
 */
#pragma once

#include "reports/ReportTableModel.h"

// The statement's table "open_floating_positions".
class OpenPositionModel : public ReportTableModel
{
    Q_OBJECT

public:
    explicit OpenPositionModel(ReportAnalyticDownloader *source, QObject *parent = nullptr);

    QString tableName() const override;
};
