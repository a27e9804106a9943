#pragma once

#include "reports/ReportTableModel.h"

#include <QHash>

// The statement's table "account_activity": every posting with the balance after it.
class AccountActivityModel : public ReportTableModel
{
    Q_OBJECT

public:
    explicit AccountActivityModel(ReportAnalyticDownloader *source, QObject *parent = nullptr);

    QString tableName() const override;

    // The balance before the first posting of the ticket (its "balance" less its "amount"); 0
    // when no row holds the ticket. Rows without a "ticket_id" column count as ticket 0.
    double balanceForTicket(int ticket) const;
    // The same for every ticket at once, in one pass (first posting of each ticket).
    QHash<int, double> balancesForTickets() const;
};
