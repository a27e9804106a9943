/*
 * Turns the simulated broker's books for one account and period into a statement: named parameters
 * plus tables whose cells are all text. Deposits and closed trades are first merged into one
 * time-ordered list of postings. A running balance over that list gives the activity table and the
 * summary's opening and closing balances, and the closed trades table walks the same list again.
 * Open positions, orders and margin figures come straight from the books and show the present
 * state, whatever the period. Each table is declared column by column in a builder, filled by
 * column name, and moved into the statement at the end; the summary comes after the other tables'
 * loops because it reuses their sums.
 */
#include "platform/simbroker/AccountStatement.h"

#include "platform/simbroker/SimClock.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace simbroker {

namespace {

// Column types are plain text labels for whoever reads the table. Every cell is a string whatever
// its column's type, so nothing here checks that a cell fits its label.
const QString kDouble = QStringLiteral("DOUBLE");
const QString kInteger = QStringLiteral("INTEGER");
const QString kDate = QStringLiteral("DATE");
const QString kString = QStringLiteral("STRING");

// Zero is shown as "0.00" here, while rate() below leaves the cell empty: an amount of nothing is
// a value, but a price of 0 means there is none, as for a position without a stop.
QString money(double v) { return QString::number(v, 'f', 2); }
QString rate(double v, int digits) { return v == 0 ? QString() : QString::number(v, 'f', digits); }
QString latin(const QByteArray &b) { return QString::fromLatin1(b); }
// A date of 0 or less counts as not set and gives an empty cell, so an order without an expiry
// date does not show a day from the start of the OLE calendar.
QString oleText(double ole) { return ole > 0 ? AccountStatement::dateText(oleToMs(ole)) : QString(); }

// The balance moves in cents, as the trading engine books it.
double addCents(double balance, double amount) { return std::round((balance + amount) * 100.0) / 100.0; }

// One movement of the balance. `trade` is set for a closed trade and null for a deposit or
// withdrawal. It points into the caller's books, so a posting must not outlive them; build() keeps
// its postings local and reads the books as const, so the pointers hold.
struct Posting
{
    qint64 timeMs = 0;
    int type = AccountStatement::Deposit;
    double amount = 0;
    const ClosedTradeState *trade = nullptr;
};

using Cells = QVector<QPair<QString, QString>>;

// Collects one table. All columns must be declared before the first add(), because a row gets its
// width from the columns known at that moment and is not widened later. The order of the column()
// calls is the order of the cells in every row.
class TableBuilder
{
public:
    TableBuilder(const QString &name, const QString &title) { m_table.name = name; m_table.title = title; }

    TableBuilder &column(const QString &name, const QString &type, const QString &description)
    {
        m_table.columns.append({name, type, description});
        return *this;
    }
    // A row of the named cells; the others stay empty.
    void add(const Cells &cells)
    {
        // Start with one empty string per column, so that a row always has as many cells as the
        // table has columns, however few are named.
        QStringList row;
        for (int i = 0; i < m_table.columns.size(); ++i)
            row.append(QString());
        for (const auto &cell : cells) {
            // Cells are placed by name, so callers may list them in any order, and the last one
            // wins if a name comes twice. Each name must belong to a declared column; the assert
            // checks that in debug builds only.
            const int i = m_table.column(cell.first);
            Q_ASSERT(i >= 0);
            row[i] = cell.second;
        }
        m_table.rows.append(row);
    }
    // Hands the table over and leaves the builder spent: call it once, after the last add().
    StatementTable take(bool internal = false)
    {
        m_table.internal = internal;
        // The explicit move is needed because a member, unlike a local variable, is not moved by a
        // plain return; without it all the rows would be copied.
        return std::move(m_table);
    }

private:
    StatementTable m_table;
};

// Any side other than "B" counts as a sale, here and in signedQuantity(), so the two columns of a
// row agree: 1000 with "B" gives "Buy" and 1000, with "S" it gives "Sell" and -1000.
QString sideText(const QByteArray &side) { return side == "B" ? QStringLiteral("Buy") : QStringLiteral("Sell"); }
QString signedQuantity(const QByteArray &side, int amount) { return QString::number(side == "B" ? amount : -amount); }
QString detail() { return QString::number(AccountStatement::Detail); }
QString total() { return QString::number(AccountStatement::Total); }

// The columns a table of positions, open or closed, starts with.
void positionColumns(TableBuilder &t)
{
    // Declares fewer columns than positionCells() fills: pips, precision and grouping_type are
    // left to each table, which puts them after columns of its own. A table that uses both helpers
    // has to declare those three itself, or add() finds no place for the cells.
    t.column(QStringLiteral("ticket_id"), kInteger, QStringLiteral("Ticket"))
        .column(QStringLiteral("symbol"), kString, QStringLiteral("Symbol"))
        .column(QStringLiteral("quantity"), kInteger, QStringLiteral("Amount (negative: sold)"))
        .column(QStringLiteral("buy_sell"), kString, QStringLiteral("Side"))
        .column(QStringLiteral("open_date"), kDate, QStringLiteral("Opened"))
        .column(QStringLiteral("open_rate"), kDouble, QStringLiteral("Open rate"));
}

// A template because open and closed trades are separate types that share these field names. `pl`
// is the result in pips, hence the single decimal; the result in money is added by each table.
template <typename Position>
Cells positionCells(const Position &p, int digits)
{
    return {{QStringLiteral("ticket_id"), latin(p.tradeId)},
            {QStringLiteral("symbol"), latin(p.instrument)},
            {QStringLiteral("quantity"), signedQuantity(p.buySell, p.amount)},
            {QStringLiteral("buy_sell"), sideText(p.buySell)},
            {QStringLiteral("open_date"), oleText(p.openTime)},
            {QStringLiteral("open_rate"), rate(p.openRate, digits)},
            {QStringLiteral("pips"), QString::number(p.pl, 'f', 1)},
            {QStringLiteral("precision"), QString::number(digits)},
            {QStringLiteral("grouping_type"), detail()}};
}

QString orderStatusText(const QByteArray &status)
{
    if (status == "W")
        return QStringLiteral("Waiting");
    if (status == "E")
        return QStringLiteral("Executing");
    if (status == "F")
        return QStringLiteral("Executed");
    if (status == "C")
        return QStringLiteral("Cancelled");
    // An unknown status is shown as its raw code rather than dropped, so the row still tells
    // something.
    return latin(status);
}

} // namespace

// Returns -1 when no column has the name; the comparison is case-sensitive. TableBuilder::add()
// relies on this index matching the position of the cell in a row.
int StatementTable::column(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).name == name)
            return i;
    return -1;
}

// The pointer leads into `tables` and holds only while that list is left unchanged; null when no
// table has the name.
const StatementTable *AccountStatement::table(const QString &name) const
{
    for (const StatementTable &t : tables)
        if (t.name == name)
            return &t;
    return nullptr;
}

// A missing parameter gives an empty string, and so may one that is present: account_name is empty
// when the configuration does not know the account.
QString AccountStatement::parameter(const QString &name) const
{
    for (const auto &p : parameters)
        if (p.first == name)
            return p.second;
    return QString();
}

// Written in the time zone of the machine, without naming it, and cut to whole seconds. The same
// moment can therefore read differently on two machines, and two postings within one second look
// simultaneous.
QString AccountStatement::dateText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

AccountStatement AccountStatement::build(const StatementBooks &books, qint64 fromMs, qint64 toMs,
                                         const QString &reportName)
{
    // The configuration is required and used unchecked, whereas the account may be unknown to it:
    // `account` is then null, which the holder table and the parameters below allow for.
    const SimConfig &config = *books.config;
    const SimAccount *account = config.account(books.accountId);
    const QString currency = latin(config.settings.baseCurrency);
    // Both ends belong to the period, and a bound of 0 or less leaves that side open. With 0 and 0
    // the statement covers everything.
    auto inPeriod = [&](qint64 ms) { return (fromMs <= 0 || ms >= fromMs) && (toMs <= 0 || ms <= toMs); };
    // An instrument missing from the configuration gets 5 decimals, so old trades in it can still
    // be printed.
    auto digitsOf = [&](const QByteArray &offerId) {
        const SimInstrument *in = config.findInstrument(offerId);
        return in ? in->digits : 5;
    };

    AccountStatement s;
    s.reportName = reportName;

    // Every money movement of the account in time order; the balance runs over all of them.
    QVector<Posting> postings;
    // Deposits carry no account check, unlike the trades below, so the books must hold those of
    // this account alone. The sign decides the type: -200 is a withdrawal, while 0 counts as a
    // deposit.
    for (const SimDeposit &d : books.deposits)
        postings.append({d.timeMs, d.amount < 0 ? Withdrawal : Deposit, d.amount, nullptr});
    // A trade moves the balance by its gross result at the time it closed. Commission and rollover
    // are not posted; they show up in the closed trades table.
    for (const ClosedTradeState &c : books.closedTrades)
        if (c.accountId == books.accountId)
            postings.append({oleToMs(c.closeTime), TradeResult, c.grossPl, &c});
    // The order must be the same on every run, since each row shows the balance after it. Postings
    // of one moment go by type code, then trades by ticket; whatever is still equal, such as two
    // deposits, keeps the order of the books.
    std::stable_sort(postings.begin(), postings.end(), [](const Posting &a, const Posting &b) {
        if (a.timeMs != b.timeMs)
            return a.timeMs < b.timeMs;
        if (a.type != b.type)
            return a.type < b.type;
        // Tickets are compared as numbers: 9 comes before 10, which a comparison of the texts
        // would reverse.
        return a.trade && b.trade && a.trade->tradeId.toLongLong() < b.trade->tradeId.toLongLong();
    });

    TableBuilder activity(QStringLiteral("account_activity"), QStringLiteral("Account Activity"));
    activity.column(QStringLiteral("time_posted"), kDate, QStringLiteral("Posted"))
        .column(QStringLiteral("ticket_id"), kInteger, QStringLiteral("Ticket"))
        .column(QStringLiteral("type_id"), kInteger, QStringLiteral("Type code"))
        .column(QStringLiteral("type"), kString, QStringLiteral("Type"))
        .column(QStringLiteral("symbol"), kString, QStringLiteral("Symbol"))
        .column(QStringLiteral("description"), kString, QStringLiteral("Description"))
        .column(QStringLiteral("amount"), kDouble, QStringLiteral("Amount (%1)").arg(currency))
        .column(QStringLiteral("balance"), kDouble, QStringLiteral("Balance (%1)").arg(currency))
        .column(QStringLiteral("grouping_type"), kInteger, QStringLiteral("Row kind: 2 detail, 3 total"));
    // `balance` starts from 0 at the account's first posting, not at the start of the period, so
    // that the opening balance can be derived from the history.
    double balance = 0, beginning = 0, deposits = 0, withdrawals = 0, realized = 0, periodAmount = 0;
    for (const Posting &p : qAsConst(postings)) {
        // The list is sorted, so nothing after this posting can belong to the period; `balance`
        // stays at its value for the end of the period.
        if (toMs > 0 && p.timeMs > toMs)
            break;
        // Rounded at each posting, not once at the end: 100.00 plus 0.125 is booked as 100.13, and
        // the next amount is added to that.
        balance = addCents(balance, p.amount);
        // Later postings have already ended the loop, so what fails here lies before the period.
        // The last such balance is the opening one. With deposits of 1000 and 500 before the
        // period it ends at 1500; with nothing earlier it stays 0.
        if (!inPeriod(p.timeMs)) {
            beginning = balance;
            continue;
        }
        periodAmount += p.amount;
        Cells cells = {{QStringLiteral("time_posted"), dateText(p.timeMs)},
                       {QStringLiteral("type_id"), QString::number(p.type)},
                       {QStringLiteral("amount"), money(p.amount)},
                       {QStringLiteral("balance"), money(balance)},
                       {QStringLiteral("grouping_type"), detail()}};
        if (p.trade) {
            realized += p.amount;
            const ClosedTradeState &c = *p.trade;
            cells += {{QStringLiteral("ticket_id"), latin(c.tradeId)},
                      {QStringLiteral("type"), QStringLiteral("Trade P/L")},
                      {QStringLiteral("symbol"), latin(c.instrument)},
                      {QStringLiteral("description"), QStringLiteral("%1 %2 %3 closed at %4")
                                                          .arg(sideText(c.buySell), QString::number(c.amount),
                                                               latin(c.instrument), rate(c.closeRate, digitsOf(c.offerId)))}};
        } else if (p.type == Deposit) {
            deposits += p.amount;
            cells += {{QStringLiteral("type"), QStringLiteral("Deposit")},
                      {QStringLiteral("description"), QStringLiteral("Funds deposited")}};
        } else {
            // The amounts are negative and are summed as they are, so the summary shows
            // withdrawals with a minus sign.
            withdrawals += p.amount;
            cells += {{QStringLiteral("type"), QStringLiteral("Withdrawal")},
                      {QStringLiteral("description"), QStringLiteral("Funds withdrawn")}};
        }
        activity.add(cells);
    }
    // Added even when the period has no postings; the amount is then 0.00 and the balance is the
    // one carried in.
    activity.add({{QStringLiteral("description"), QStringLiteral("Total")},
                  {QStringLiteral("amount"), money(periodAmount)},
                  {QStringLiteral("balance"), money(balance)},
                  {QStringLiteral("grouping_type"), total()}});
    const double ending = balance;

    TableBuilder closed(QStringLiteral("closed_trades"), QStringLiteral("Closed Trades"));
    positionColumns(closed);
    closed.column(QStringLiteral("close_date"), kDate, QStringLiteral("Closed"))
        .column(QStringLiteral("close_rate"), kDouble, QStringLiteral("Close rate"))
        .column(QStringLiteral("pips"), kDouble, QStringLiteral("Profit or loss in pips"))
        .column(QStringLiteral("gross_pl"), kDouble, QStringLiteral("Gross P/L (%1)").arg(currency))
        .column(QStringLiteral("commission"), kDouble, QStringLiteral("Commission (%1)").arg(currency))
        .column(QStringLiteral("rollover"), kDouble, QStringLiteral("Rollover (%1)").arg(currency))
        .column(QStringLiteral("net_pl"), kDouble, QStringLiteral("Net P/L (%1)").arg(currency))
        .column(QStringLiteral("precision"), kInteger, QStringLiteral("Price decimals"))
        .column(QStringLiteral("open_order_id"), kString, QStringLiteral("Opening order"))
        .column(QStringLiteral("close_order_id"), kString, QStringLiteral("Closing order"))
        .column(QStringLiteral("grouping_type"), kInteger, QStringLiteral("Row kind: 2 detail, 3 total"));
    double closedGross = 0, closedNet = 0;
    // Walking the postings instead of the books gives the trades already limited to this account
    // and in the same order as in the activity table. This loop has no early exit, so inPeriod()
    // has to check both ends.
    for (const Posting &p : qAsConst(postings)) {
        if (!p.trade || !inPeriod(p.timeMs))
            continue;
        const ClosedTradeState &c = *p.trade;
        const int digits = digitsOf(c.offerId);
        // Commission is a cost held as a positive number, and rollover is signed, positive when
        // earned: a gross 50.00 with commission 4.00 and rollover -1.50 nets 44.50.
        const double net = c.grossPl - c.commission + c.rolloverInterest;
        closedGross += c.grossPl;
        closedNet += net;
        closed.add(positionCells(c, digits)
                   + Cells{{QStringLiteral("close_date"), oleText(c.closeTime)},
                           {QStringLiteral("close_rate"), rate(c.closeRate, digits)},
                           {QStringLiteral("gross_pl"), money(c.grossPl)},
                           {QStringLiteral("commission"), money(c.commission)},
                           {QStringLiteral("rollover"), money(c.rolloverInterest)},
                           {QStringLiteral("net_pl"), money(net)},
                           {QStringLiteral("open_order_id"), latin(c.openOrderId)},
                           {QStringLiteral("close_order_id"), latin(c.closeOrderId)}});
    }
    // Commission and rollover have no totals, so those cells stay empty, and the gross and net
    // totals differ by their combined effect.
    closed.add({{QStringLiteral("symbol"), QStringLiteral("Total")},
                {QStringLiteral("gross_pl"), money(closedGross)},
                {QStringLiteral("net_pl"), money(closedNet)},
                {QStringLiteral("grouping_type"), total()}});

    TableBuilder open(QStringLiteral("open_floating_positions"), QStringLiteral("Open Positions"));
    positionColumns(open);
    open.column(QStringLiteral("current_rate"), kDouble, QStringLiteral("Rate it would close at now"))
        .column(QStringLiteral("stop_rate"), kDouble, QStringLiteral("Stop"))
        .column(QStringLiteral("limit_rate"), kDouble, QStringLiteral("Limit"))
        .column(QStringLiteral("pips"), kDouble, QStringLiteral("Floating profit or loss in pips"))
        .column(QStringLiteral("gross_pl"), kDouble, QStringLiteral("Floating P/L (%1)").arg(currency))
        .column(QStringLiteral("used_margin"), kDouble, QStringLiteral("Used margin (%1)").arg(currency))
        .column(QStringLiteral("precision"), kInteger, QStringLiteral("Price decimals"))
        .column(QStringLiteral("grouping_type"), kInteger, QStringLiteral("Row kind: 2 detail, 3 total"));
    double floating = 0, margin = 0;
    int positions = 0;
    // No period check here: a position that is open now is listed even when the statement covers
    // last month.
    for (const TradeState &t : books.trades) {
        if (t.accountId != books.accountId)
            continue;
        const int digits = digitsOf(t.offerId);
        floating += t.grossPl;
        margin += t.usedMargin;
        ++positions;
        open.add(positionCells(t, digits)
                 + Cells{{QStringLiteral("current_rate"), rate(t.close, digits)},
                         {QStringLiteral("stop_rate"), rate(t.stop, digits)},
                         {QStringLiteral("limit_rate"), rate(t.limit, digits)},
                         {QStringLiteral("gross_pl"), money(t.grossPl)},
                         {QStringLiteral("used_margin"), money(t.usedMargin)}});
    }
    open.add({{QStringLiteral("symbol"), QStringLiteral("Total")},
              {QStringLiteral("gross_pl"), money(floating)},
              {QStringLiteral("used_margin"), money(margin)},
              {QStringLiteral("grouping_type"), total()}});

    TableBuilder orders(QStringLiteral("orders"), QStringLiteral("Open Orders"));
    orders.column(QStringLiteral("order_id"), kInteger, QStringLiteral("Order"))
        .column(QStringLiteral("ticket_id"), kInteger, QStringLiteral("Position the order belongs to"))
        .column(QStringLiteral("symbol"), kString, QStringLiteral("Symbol"))
        .column(QStringLiteral("order_type"), kString, QStringLiteral("Order type"))
        .column(QStringLiteral("buy_sell"), kString, QStringLiteral("Side"))
        .column(QStringLiteral("quantity"), kInteger, QStringLiteral("Amount (negative: sell)"))
        .column(QStringLiteral("rate"), kDouble, QStringLiteral("Rate"))
        .column(QStringLiteral("stop_rate"), kDouble, QStringLiteral("Stop"))
        .column(QStringLiteral("limit_rate"), kDouble, QStringLiteral("Limit"))
        .column(QStringLiteral("status"), kString, QStringLiteral("Status"))
        .column(QStringLiteral("time_posted"), kDate, QStringLiteral("Last change"))
        .column(QStringLiteral("expire_date"), kDate, QStringLiteral("Expires"))
        .column(QStringLiteral("precision"), kInteger, QStringLiteral("Price decimals"))
        .column(QStringLiteral("grouping_type"), kInteger, QStringLiteral("Row kind: 2 detail, 3 total"));
    // Orders, too, are listed as they stand now, for this account alone. The table has no total
    // row, as amounts of different symbols do not add up to anything.
    for (const OrderState &o : books.orders) {
        if (o.accountId != books.accountId)
            continue;
        const int digits = digitsOf(o.offerId);
        orders.add({{QStringLiteral("order_id"), latin(o.orderId)},
                    {QStringLiteral("ticket_id"), latin(o.tradeId)},
                    {QStringLiteral("symbol"), latin(o.instrument)},
                    {QStringLiteral("order_type"), latin(o.type)},
                    {QStringLiteral("buy_sell"), sideText(o.buySell)},
                    {QStringLiteral("quantity"), signedQuantity(o.buySell, o.amount)},
                    {QStringLiteral("rate"), rate(o.rate, digits)},
                    {QStringLiteral("stop_rate"), rate(o.stop, digits)},
                    {QStringLiteral("limit_rate"), rate(o.limit, digits)},
                    {QStringLiteral("status"), orderStatusText(o.status)},
                    {QStringLiteral("time_posted"), oleText(o.statusTime)},
                    {QStringLiteral("expire_date"), oleText(o.expireDate)},
                    {QStringLiteral("precision"), QString::number(digits)},
                    {QStringLiteral("grouping_type"), detail()}});
    }

    TableBuilder summary(QStringLiteral("account_summary"), QStringLiteral("Account Summary"));
    summary.column(QStringLiteral("account_id"), kString, QStringLiteral("Account"))
        .column(QStringLiteral("currency"), kString, QStringLiteral("Account currency"))
        .column(QStringLiteral("beginning_balance"), kDouble, QStringLiteral("Balance at the start of the period"))
        .column(QStringLiteral("deposits"), kDouble, QStringLiteral("Deposits in the period"))
        .column(QStringLiteral("withdrawals"), kDouble, QStringLiteral("Withdrawals in the period"))
        .column(QStringLiteral("realized_pl"), kDouble, QStringLiteral("Realized P/L in the period"))
        .column(QStringLiteral("ending_balance"), kDouble, QStringLiteral("Balance at the end of the period"))
        .column(QStringLiteral("floating_pl"), kDouble, QStringLiteral("Floating P/L now"))
        .column(QStringLiteral("equity"), kDouble, QStringLiteral("Equity now"))
        .column(QStringLiteral("used_margin"), kDouble, QStringLiteral("Used margin now"))
        .column(QStringLiteral("usable_margin"), kDouble, QStringLiteral("Usable margin now"))
        .column(QStringLiteral("open_positions"), kInteger, QStringLiteral("Open positions now"))
        .column(QStringLiteral("grouping_type"), kInteger, QStringLiteral("Row kind: 2 detail, 3 total"));
    // Mixes two points in time. The balances and sums belong to the period: 1000 at the start,
    // deposits 500, withdrawals -200 and realized 50 end at 1350. Floating result, equity and
    // margins are of now, equity being taken from the account state rather than computed, so for a
    // past period it need not equal ending balance plus floating result.
    summary.add({{QStringLiteral("account_id"), latin(books.accountId)},
                 {QStringLiteral("currency"), currency},
                 {QStringLiteral("beginning_balance"), money(beginning)},
                 {QStringLiteral("deposits"), money(deposits)},
                 {QStringLiteral("withdrawals"), money(withdrawals)},
                 {QStringLiteral("realized_pl"), money(realized)},
                 {QStringLiteral("ending_balance"), money(ending)},
                 {QStringLiteral("floating_pl"), money(floating)},
                 {QStringLiteral("equity"), money(books.account.equity)},
                 {QStringLiteral("used_margin"), money(books.account.usedMargin)},
                 {QStringLiteral("usable_margin"), money(books.account.usableMargin)},
                 {QStringLiteral("open_positions"), QString::number(positions)},
                 {QStringLiteral("grouping_type"), detail()}});

    TableBuilder user(QStringLiteral("account_info_user"), QStringLiteral("Account Holder"));
    user.column(QStringLiteral("account_id"), kString, QStringLiteral("Account"))
        .column(QStringLiteral("account_name"), kString, QStringLiteral("Name"))
        .column(QStringLiteral("account_kind"), kString, QStringLiteral("Kind"));
    user.add({{QStringLiteral("account_id"), latin(books.accountId)},
              {QStringLiteral("account_name"), account ? latin(account->name) : QString()},
              {QStringLiteral("account_kind"), account ? latin(account->kind) : QString()}});

    // With an open start the statement is dated from the earliest posting, which the sort has put
    // first, or from now when the account has none.
    const qint64 firstMs = postings.isEmpty() ? books.nowMs : postings.first().timeMs;
    // The end shown is never later than now: a period reaching to the end of the month, asked for
    // on the 10th, reads as ending on the 10th.
    s.parameters = {{QStringLiteral("account"), latin(books.accountId)},
                    {QStringLiteral("account_name"), account ? latin(account->name) : QString()},
                    {QStringLiteral("currency"), currency},
                    {QStringLiteral("from"), dateText(fromMs > 0 ? fromMs : firstMs)},
                    {QStringLiteral("till"), dateText(toMs > 0 ? std::min(toMs, books.nowMs) : books.nowMs)},
                    {QStringLiteral("generated"), dateText(books.nowMs)},
                    {QStringLiteral("report_name"), reportName}};
    // Each take() empties its builder, so no row can be added past this point. The order here is
    // the order of the tables in the statement, and the holder table alone is marked internal.
    s.tables = {user.take(true), summary.take(), activity.take(), closed.take(), open.take(), orders.take()};
    return s;
}

} // namespace simbroker
