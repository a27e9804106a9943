/*
 * Derives from the report's rows the balance an account held just before a ticket's posting, for
 * one ticket by a scan or for all tickets in a single pass.
 */
#include "reports/AccountActivityModel.h"

AccountActivityModel::AccountActivityModel(ReportAnalyticDownloader *source, QObject *parent)
    : ReportTableModel(source, parent)
{
}

QString AccountActivityModel::tableName() const
{
    return QStringLiteral("account_activity");
}

// The balance column holds the balance after the posting; the percent of a trade's result
// refers to what the account held before it.
double AccountActivityModel::balanceForTicket(int ticket) const
{
    const int amount = columnIndex(QStringLiteral("amount"));
    const int ticketColumn = columnIndex(QStringLiteral("ticket_id"));
    const int balance = columnIndex(QStringLiteral("balance"));
    // The first row with the ticket decides: a balance of 1050 after an amount of 50 gives 1000.
    for (int row = 0; row < rowCount(); ++row)
        if (intAt(row, ticketColumn) == ticket)
            return doubleAt(row, balance) - doubleAt(row, amount);
    // An unknown ticket also gives 0, so callers cannot tell it from a true zero balance.
    return 0;
}

QHash<int, double> AccountActivityModel::balancesForTickets() const
{
    const int amount = columnIndex(QStringLiteral("amount"));
    const int ticketColumn = columnIndex(QStringLiteral("ticket_id"));
    const int balance = columnIndex(QStringLiteral("balance"));
    QHash<int, double> balances;
    balances.reserve(rowCount());
    for (int row = 0; row < rowCount(); ++row) {
        const int ticket = intAt(row, ticketColumn);
        // QHash::insert would overwrite, so this check keeps the first row of a repeated ticket,
        // matching balanceForTicket.
        if (!balances.contains(ticket))
            balances.insert(ticket, doubleAt(row, balance) - doubleAt(row, amount));
    }
    return balances;
}
