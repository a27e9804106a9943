#pragma once

#include "platform/simbroker/SimConfig.h"
#include "platform/simbroker/SimRows.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace simbroker {

// Money paid into (positive) or out of (negative) an account.
struct SimDeposit
{
    qint64 timeMs = 0;
    double amount = 0;
};

// What the statement of one account is built from: the books as they stand now plus the
// account's money movements. Rows of other accounts are ignored.
struct StatementBooks
{
    const SimConfig *config = nullptr;   // instruments (names, digits) and the account
    QByteArray accountId;
    AccountState account;                // current row of the accounts table
    QVector<SimDeposit> deposits;
    QVector<ClosedTradeState> closedTrades;
    QVector<TradeState> trades;
    QVector<OrderState> orders;
    qint64 nowMs = 0;
};

// One column of a statement table. `type` is "DOUBLE", "INTEGER", "DATE" or "STRING".
struct StatementColumn
{
    QString name;
    QString type;
    QString description;
};

// A table of the statement; every row holds one text per column, an empty text for a cell
// the row does not have.
struct StatementTable
{
    QString name;
    QString title;
    bool internal = false;               // account details the analysis does not use
    QVector<StatementColumn> columns;
    QVector<QStringList> rows;

    int column(const QString &name) const;
};

// The account statement: parameters and tables with their texts ready to be written.
// Rows carry "grouping_type" 2 for details and 3 for totals; account activity types are
// 1 deposit, 2 withdrawal and 3 trade profit or loss. Times are written in local time as
// "yyyy-MM-dd hh:mm:ss", numbers with "." and the account's or the instrument's decimals.
struct AccountStatement
{
    enum ActivityType { Deposit = 1, Withdrawal = 2, TradeResult = 3 };
    enum Grouping { Detail = 2, Total = 3 };

    QString reportName;
    QVector<QPair<QString, QString>> parameters;
    QVector<StatementTable> tables;

    const StatementTable *table(const QString &name) const;
    QString parameter(const QString &name) const;

    // The statement for the period [fromMs, toMs] (0 leaves a side open): activity and closed
    // trades of the period with the balance after every posting, the positions and orders
    // open now, and a summary.
    static AccountStatement build(const StatementBooks &books, qint64 fromMs, qint64 toMs,
                                  const QString &reportName = QStringLiteral("REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT"));

    static QString dateText(qint64 ms);
};

} // namespace simbroker
