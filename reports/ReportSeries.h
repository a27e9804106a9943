#pragma once

#include <QDateTime>
#include <QPointF>
#include <QStringList>
#include <QVector>

class AccountActivityModel;
class ReportTableModel;

// The series of the analysis plots, computed from the report's models without widgets. Only
// detail rows ("grouping_type" 2) count. A grouping of 0 means one point per row; any other is
// a QwtDate interval type (4 day, 5 week, 6 month) whose periods group the rows by date.
namespace ReportSeries {

enum { DetailRow = 2 };
enum ValueType { Balance = 0, Percent = 1, Pips = 2 };

struct Curve
{
    QVector<double> x;
    QVector<double> y;
};

// Per symbol, in ascending order: the number of trades, of sales and of purchases.
struct SymbolCounts
{
    QStringList symbols;
    QVector<QVector<double>> values;
};

// Per period, in ascending order: its position on the time axis, winners and losers.
struct PeriodCounts
{
    QVector<double> positions;
    QVector<QVector<double>> values;
};

// The start of the date's period (QwtDate::floor) in milliseconds since the epoch; the date
// itself for grouping 0.
qint64 periodStart(const QDateTime &date, int grouping);

// The balance after each posting (grouping 0: x is the row), or after the last posting of each
// period with the first period showing the balance after the first posting.
Curve accountActivity(const ReportTableModel &activity, int grouping);
// The running sum of trade results (type_id 3), per row or at the end of each period.
Curve cumulativeProfit(const ReportTableModel &activity, int grouping);
// Trade results (type_id 3): one bar per posting at its time, or the sum per period.
QVector<QPointF> balanceChange(const ReportTableModel &activity, int grouping);
SymbolCounts symbolPopularity(const ReportTableModel &closedTrades);
// Per closed trade: its duration in hours and its result as money, percent of the balance
// before it, or pips. Trades without dates, or without a balance to refer to, are left out.
Curve durationProfit(const ReportTableModel &closedTrades, const AccountActivityModel &activity, int valueType);
// Closed trades per period (a grouping of 0 counts per day).
QVector<QPointF> tradesClosed(const ReportTableModel &closedTrades, int grouping);
// Winners (a result of 0 or more) and losers per period (a grouping of 0 counts per day).
PeriodCounts winnersLosers(const ReportTableModel &closedTrades, int grouping);

// The factor that turns a price difference into pips, by the instrument's decimals.
double pipFactor(int precision);

} // namespace ReportSeries
