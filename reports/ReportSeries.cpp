/*
 * Computes the points of the analysis charts from the statement tables. The series functions look
 * up their columns by name once, walk the rows in order and skip those that are not detail rows.
 * With a grouping they collect values in a QMap keyed by the start of the period, whose sorted
 * keys then give the points in ascending time. A period without rows gets no point. Nothing is
 * kept between calls, so a changed table or grouping needs a new call.
 */
#include "reports/ReportSeries.h"

#include "reports/AccountActivityModel.h"

#include <qwt_date.h>

#include <QMap>
#include <cmath>

namespace ReportSeries {

namespace {

// Rows of other types are left out of cumulativeProfit() and balanceChange(), while
// accountActivity() takes them in.
constexpr int kTradeResult = 3;

// Finds column indexes by name, before the row loop so that the search is not repeated per row. It
// keeps a reference, so the model must outlive it. A missing column gives -1, which the model's
// getters read as empty, 0 or invalid.
struct Columns
{
    explicit Columns(const ReportTableModel &model) : m(model) {}
    int operator()(const char *name) const { return m.columnIndex(QLatin1String(name)); }
    const ReportTableModel &m;
};

// Without a grouping column the value reads as 0, no row qualifies and the series comes out empty.
bool isDetail(const ReportTableModel &m, int row, int groupingColumn)
{
    return m.intAt(row, groupingColumn) == DetailRow;
}

// The period of each row's date. Rows come in time order, so many share a day: the start of a
// day, week or month is computed once per day.
class PeriodKeys
{
public:
    explicit PeriodKeys(int grouping) : m_grouping(grouping) {}

    qint64 operator()(const QDateTime &t)
    {
        // Intervals shorter than a day can differ between two rows of the same day, so the
        // remembered key must not be used for them.
        if (m_grouping < QwtDate::Day || m_grouping > QwtDate::Year)
            return periodStart(t, m_grouping);
        const QDate day = t.date();
        // The time specification belongs to the test because the same calendar day starts at
        // different instants in UTC and in local time. The initial m_day is invalid, so the first
        // valid date is computed.
        if (day != m_day || t.timeSpec() != m_spec) {
            m_day = day;
            m_spec = t.timeSpec();
            m_key = periodStart(t, m_grouping);
        }
        return m_key;
    }

private:
    int m_grouping;
    QDate m_day;
    Qt::TimeSpec m_spec = Qt::LocalTime;
    qint64 m_key = 0;
};

template <typename Value>
void appendMap(const QMap<qint64, Value> &map, Curve *curve)
{
    // The map iterates in ascending key order, so x ascends too. Milliseconds up to 2^53 convert
    // to double without loss.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        curve->x.append(double(it.key()));
        curve->y.append(double(it.value()));
    }
}

} // namespace

qint64 periodStart(const QDateTime &date, int grouping)
{
    if (grouping == 0)
        return date.toMSecsSinceEpoch();
    // With a grouping of 6, 17 March 14:30 becomes 1 March 00:00.
    return QwtDate::floor(date, QwtDate::IntervalType(grouping)).toMSecsSinceEpoch();
}

Curve accountActivity(const ReportTableModel &m, int grouping)
{
    const Columns c(m);
    const int time = c("time_posted"), balance = c("balance"), kind = c("grouping_type");
    Curve curve;
    curve.x.reserve(m.rowCount());
    curve.y.reserve(m.rowCount());
    QMap<qint64, double> periods;
    PeriodKeys period(grouping);
    bool first = true;
    double firstBalance = 0;
    for (int row = 0; row < m.rowCount(); ++row) {
        if (!isDetail(m, row, kind))
            continue;
        const double v = m.doubleAt(row, balance);
        // Taken before the date is looked at, so a first posting without a valid date still
        // supplies the opening balance.
        if (first)
            firstBalance = v;
        first = false;
        if (grouping == 0) {
            // x is the row in the table, not a running count, so skipped rows leave gaps.
            curve.x.append(row);
            curve.y.append(v);
            continue;
        }
        const QDateTime t = m.dateTimeAt(row, time);
        // A later row overwrites an earlier one of the same period, so the closing balance depends
        // on rows in time order.
        if (t.isValid())
            periods[period(t)] = v;
    }
    if (grouping != 0) {
        appendMap(periods, &curve);
        // Balances of 1000 and 1050 in the first week and 1200 in the second are collected as 1050
        // and 1200 and drawn as 1000 and 1200. The test covers a table in which no row had a valid
        // date.
        if (!curve.y.isEmpty())
            curve.y[0] = firstBalance;
    }
    return curve;
}

Curve cumulativeProfit(const ReportTableModel &m, int grouping)
{
    const Columns c(m);
    const int time = c("time_posted"), amount = c("amount"), kind = c("grouping_type"), type = c("type_id");
    Curve curve;
    curve.x.reserve(m.rowCount());
    curve.y.reserve(m.rowCount());
    QMap<qint64, double> periods;
    PeriodKeys period(grouping);
    double sum = 0;
    for (int row = 0; row < m.rowCount(); ++row) {
        if (!isDetail(m, row, kind) || m.intAt(row, type) != kTradeResult)
            continue;
        // Added before the date is checked: a result without a valid date gets no point of its own
        // in a grouped series but still counts in the later ones. Results of 10 and -4 in one week
        // and 6 in the next give 6 and 12.
        sum += m.doubleAt(row, amount);
        if (grouping == 0) {
            curve.x.append(row);
            curve.y.append(sum);
            continue;
        }
        const QDateTime t = m.dateTimeAt(row, time);
        if (t.isValid())
            periods[period(t)] = sum;
    }
    // For grouping 0 the map is empty and this adds nothing.
    appendMap(periods, &curve);
    return curve;
}

QVector<QPointF> balanceChange(const ReportTableModel &m, int grouping)
{
    const Columns c(m);
    const int time = c("time_posted"), amount = c("amount"), kind = c("grouping_type"), type = c("type_id");
    QVector<QPointF> bars;
    QMap<qint64, double> periods;
    PeriodKeys period(grouping);
    for (int row = 0; row < m.rowCount(); ++row) {
        if (!isDetail(m, row, kind) || m.intAt(row, type) != kTradeResult)
            continue;
        // Here x is a time even for grouping 0, so a row without a valid date is dropped in both
        // cases.
        const QDateTime t = m.dateTimeAt(row, time);
        if (!t.isValid())
            continue;
        const double a = m.doubleAt(row, amount);
        // A new key starts at 0, so results of 10 and -4 in one period add up to a single bar of
        // 6.
        if (grouping == 0)
            bars.append(QPointF(double(t.toMSecsSinceEpoch()), a));
        else
            periods[period(t)] += a;
    }
    for (auto it = periods.constBegin(); it != periods.constEnd(); ++it)
        bars.append(QPointF(double(it.key()), it.value()));
    return bars;
}

SymbolCounts symbolPopularity(const ReportTableModel &m)
{
    const Columns c(m);
    const int symbol = c("symbol"), quantity = c("quantity"), kind = c("grouping_type");
    QMap<QString, int> total, sales, purchases;
    for (int row = 0; row < m.rowCount(); ++row) {
        if (!isDetail(m, row, kind))
            continue;
        const QString s = m.stringAt(row, symbol);
        total[s] += 1;
        // A quantity of 0 counts as a sale. Adding 0 to the other map keeps the same symbols in
        // all three, so total equals sales plus purchases.
        if (m.intAt(row, quantity) <= 0) {
            sales[s] += 1;
            purchases[s] += 0;
        } else {
            purchases[s] += 1;
            sales[s] += 0;
        }
    }
    SymbolCounts counts;
    for (auto it = total.constBegin(); it != total.constEnd(); ++it) {
        counts.symbols.append(it.key());
        // The order total, sales, purchases is fixed: the plot assigns its colours and bar titles
        // by position.
        counts.values.append({double(it.value()), double(sales.value(it.key())), double(purchases.value(it.key()))});
    }
    return counts;
}

double pipFactor(int precision)
{
    // With 5 decimals a difference of 0.0012 is 12 pips; with 3 decimals 0.25 is 25 pips. Other
    // precisions leave the difference as it is.
    if (precision == 2 || precision == 3)
        return 100;
    if (precision == 4 || precision == 5)
        return 10000;
    return 1;
}

Curve durationProfit(const ReportTableModel &m, const AccountActivityModel &activity, int valueType)
{
    const Columns c(m);
    const int open = c("open_date"), close = c("close_date"), gross = c("gross_pl"), kind = c("grouping_type");
    const int precision = c("precision"), openRate = c("open_rate"), closeRate = c("close_rate");
    const int quantity = c("quantity"), ticket = c("ticket_id");
    // One pass over the activity instead of a search per trade.
    const QHash<int, double> balances = valueType == Percent ? activity.balancesForTickets() : QHash<int, double>();
    Curve curve;
    curve.x.reserve(m.rowCount());
    curve.y.reserve(m.rowCount());
    for (int row = 0; row < m.rowCount(); ++row) {
        if (!isDetail(m, row, kind))
            continue;
        const QDateTime opened = m.dateTimeAt(row, open);
        const QDateTime closed = m.dateTimeAt(row, close);
        if (!opened.isValid() || !closed.isValid())
            continue;
        // 5400000 ms become 1.5 hours.
        const double hours = double(closed.toMSecsSinceEpoch() - opened.toMSecsSinceEpoch()) / 1000.0 / 60.0 / 60.0;
        double y = 0;
        switch (valueType) {
        case Balance:
            y = m.doubleAt(row, gross);
            break;
        case Percent:
            // A profit of 50 on a balance of 1000 gives 5. A ticket without a balance reads as 0,
            // and the division then gives infinity or NaN, which the finite test below drops.
            y = m.doubleAt(row, gross) / balances.value(m.intAt(row, ticket)) * 100.0;
            break;
        case Pips: {
            // For a sale the difference is reversed, so that a falling price counts as a gain:
            // sold at 1.2050 and closed at 1.2000 gives +0.0050.
            const double difference = m.intAt(row, quantity) > 0 ? m.doubleAt(row, closeRate) - m.doubleAt(row, openRate)
                                                                   : m.doubleAt(row, openRate) - m.doubleAt(row, closeRate);
            y = difference * pipFactor(m.intAt(row, precision));
            break;
        }
        default:
            break;
        }
        if (!std::isfinite(y))
            continue;
        curve.x.append(hours);
        curve.y.append(y);
    }
    return curve;
}

QVector<QPointF> tradesClosed(const ReportTableModel &m, int grouping)
{
    const Columns c(m);
    const int close = c("close_date"), kind = c("grouping_type");
    // A grouping of 0 would key the trades by their exact millisecond and hardly ever count two
    // together, so days are used.
    const int g = grouping == 0 ? int(QwtDate::Day) : grouping;
    QMap<qint64, int> periods;
    PeriodKeys period(g);
    for (int row = 0; row < m.rowCount(); ++row) {
        if (!isDetail(m, row, kind))
            continue;
        const QDateTime t = m.dateTimeAt(row, close);
        if (t.isValid())
            periods[period(t)] += 1;
    }
    QVector<QPointF> bars;
    for (auto it = periods.constBegin(); it != periods.constEnd(); ++it)
        bars.append(QPointF(double(it.key()), it.value()));
    return bars;
}

PeriodCounts winnersLosers(const ReportTableModel &m, int grouping)
{
    const Columns c(m);
    const int close = c("close_date"), gross = c("gross_pl"), kind = c("grouping_type");
    const int g = grouping == 0 ? int(QwtDate::Day) : grouping;
    QMap<qint64, int> winners, losers;
    PeriodKeys period(g);
    for (int row = 0; row < m.rowCount(); ++row) {
        if (!isDetail(m, row, kind))
            continue;
        const QDateTime t = m.dateTimeAt(row, close);
        if (!t.isValid())
            continue;
        const qint64 key = period(t);
        // The result as it is: a loss of 0.40 is a loss.
        if (m.doubleAt(row, gross) < 0) {
            // Both maps must get the key. The loop that builds the result walks the winners only,
            // so a period with nothing but losses would otherwise vanish from the chart.
            losers[key] += 1;
            winners[key] += 0;
        } else {
            winners[key] += 1;
            losers[key] += 0;
        }
    }
    PeriodCounts counts;
    for (auto it = winners.constBegin(); it != winners.constEnd(); ++it) {
        counts.positions.append(double(it.key()));
        // Winners come first, then losers; the position in the list is all that tells them apart.
        counts.values.append({double(it.value()), double(losers.value(it.key()))});
    }
    return counts;
}

} // namespace ReportSeries
