#include "platform/simbroker/AccountStatement.h"

#include "platform/simbroker/SimClock.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace simbroker {

namespace {

const QString kDouble = QStringLiteral("DOUBLE");
const QString kInteger = QStringLiteral("INTEGER");
const QString kDate = QStringLiteral("DATE");
const QString kString = QStringLiteral("STRING");

QString money(double v) { return QString::number(v, 'f', 2); }
QString rate(double v, int digits) { return v == 0 ? QString() : QString::number(v, 'f', digits); }
QString latin(const QByteArray &b) { return QString::fromLatin1(b); }
QString oleText(double ole) { return ole > 0 ? AccountStatement::dateText(oleToMs(ole)) : QString(); }

// The balance moves in cents, as the trading engine books it.
double addCents(double balance, double amount) { return std::round((balance + amount) * 100.0) / 100.0; }

struct Posting
{
    qint64 timeMs = 0;
    int type = AccountStatement::Deposit;
    double amount = 0;
    const ClosedTradeState *trade = nullptr;
};

class TableBuilder
{
public:
    TableBuilder(const QString &name, const QString &title) { m_table.name = name; m_table.title = title; }

    TableBuilder &column(const QString &name, const QString &type, const QString &description)
    {
        m_table.columns.append({name, type, description});
        return *this;
    }
    // A row with every column empty; fill it with set().
    QStringList &row()
    {
        m_table.rows.append(QStringList());
        QStringList &r = m_table.rows.last();
        for (int i = 0; i < m_table.columns.size(); ++i)
            r.append(QString());
        return r;
    }
    void set(QStringList &row, const QString &column, const QString &text)
    {
        const int i = m_table.column(column);
        Q_ASSERT(i >= 0);
        row[i] = text;
    }
    StatementTable take(bool internal = false)
    {
        m_table.internal = internal;
        return std::move(m_table);
    }

private:
    StatementTable m_table;
};

QString sideText(const QByteArray &side) { return side == "B" ? QStringLiteral("Buy") : QStringLiteral("Sell"); }
QString signedQuantity(const QByteArray &side, int amount) { return QString::number(side == "B" ? amount : -amount); }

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
    return latin(status);
}

} // namespace

int StatementTable::column(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).name == name)
            return i;
    return -1;
}

const StatementTable *AccountStatement::table(const QString &name) const
{
    for (const StatementTable &t : tables)
        if (t.name == name)
            return &t;
    return nullptr;
}

QString AccountStatement::parameter(const QString &name) const
{
    for (const auto &p : parameters)
        if (p.first == name)
            return p.second;
    return QString();
}

QString AccountStatement::dateText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

AccountStatement AccountStatement::build(const StatementBooks &books, qint64 fromMs, qint64 toMs,
                                         const QString &reportName)
{
    const SimConfig &config = *books.config;
    const SimAccount *account = config.account(books.accountId);
    const QString currency = latin(config.settings.baseCurrency);
    auto inPeriod = [&](qint64 ms) { return (fromMs <= 0 || ms >= fromMs) && (toMs <= 0 || ms <= toMs); };
    auto digitsOf = [&](const QByteArray &offerId) {
        const SimInstrument *in = config.findInstrument(offerId);
        return in ? in->digits : 5;
    };

    AccountStatement s;
    s.reportName = reportName;

    // Every money movement of the account in time order; the balance runs over all of them.
    QVector<Posting> postings;
    for (const SimDeposit &d : books.deposits)
        postings.append({d.timeMs, d.amount < 0 ? Withdrawal : Deposit, d.amount, nullptr});
    for (const ClosedTradeState &c : books.closedTrades)
        if (c.accountId == books.accountId)
            postings.append({oleToMs(c.closeTime), TradeResult, c.grossPl, &c});
    std::stable_sort(postings.begin(), postings.end(), [](const Posting &a, const Posting &b) {
        if (a.timeMs != b.timeMs)
            return a.timeMs < b.timeMs;
        if (a.type != b.type)
            return a.type < b.type;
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
    double balance = 0, beginning = 0, deposits = 0, withdrawals = 0, realized = 0, periodAmount = 0;
    for (const Posting &p : qAsConst(postings)) {
        if (toMs > 0 && p.timeMs > toMs)
            break;
        balance = addCents(balance, p.amount);
        if (!inPeriod(p.timeMs)) {
            beginning = balance;
            continue;
        }
        periodAmount += p.amount;
        QStringList &r = activity.row();
        activity.set(r, QStringLiteral("time_posted"), dateText(p.timeMs));
        activity.set(r, QStringLiteral("type_id"), QString::number(p.type));
        activity.set(r, QStringLiteral("amount"), money(p.amount));
        activity.set(r, QStringLiteral("balance"), money(balance));
        activity.set(r, QStringLiteral("grouping_type"), QString::number(Detail));
        if (p.trade) {
            realized += p.amount;
            const ClosedTradeState &c = *p.trade;
            activity.set(r, QStringLiteral("ticket_id"), latin(c.tradeId));
            activity.set(r, QStringLiteral("type"), QStringLiteral("Trade P/L"));
            activity.set(r, QStringLiteral("symbol"), latin(c.instrument));
            activity.set(r, QStringLiteral("description"),
                         QStringLiteral("%1 %2 %3 closed at %4")
                             .arg(sideText(c.buySell), QString::number(c.amount), latin(c.instrument),
                                  rate(c.closeRate, digitsOf(c.offerId))));
        } else if (p.type == Deposit) {
            deposits += p.amount;
            activity.set(r, QStringLiteral("type"), QStringLiteral("Deposit"));
            activity.set(r, QStringLiteral("description"), QStringLiteral("Funds deposited"));
        } else {
            withdrawals += p.amount;
            activity.set(r, QStringLiteral("type"), QStringLiteral("Withdrawal"));
            activity.set(r, QStringLiteral("description"), QStringLiteral("Funds withdrawn"));
        }
    }
    {
        QStringList &r = activity.row();
        activity.set(r, QStringLiteral("description"), QStringLiteral("Total"));
        activity.set(r, QStringLiteral("amount"), money(periodAmount));
        activity.set(r, QStringLiteral("balance"), money(balance));
        activity.set(r, QStringLiteral("grouping_type"), QString::number(Total));
    }
    const double ending = balance;

    TableBuilder closed(QStringLiteral("closed_trades"), QStringLiteral("Closed Trades"));
    closed.column(QStringLiteral("ticket_id"), kInteger, QStringLiteral("Ticket"))
        .column(QStringLiteral("symbol"), kString, QStringLiteral("Symbol"))
        .column(QStringLiteral("quantity"), kInteger, QStringLiteral("Amount (negative: sold)"))
        .column(QStringLiteral("buy_sell"), kString, QStringLiteral("Side"))
        .column(QStringLiteral("open_date"), kDate, QStringLiteral("Opened"))
        .column(QStringLiteral("open_rate"), kDouble, QStringLiteral("Open rate"))
        .column(QStringLiteral("close_date"), kDate, QStringLiteral("Closed"))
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
    for (const Posting &p : qAsConst(postings)) {
        if (!p.trade || !inPeriod(p.timeMs))
            continue;
        const ClosedTradeState &c = *p.trade;
        const int digits = digitsOf(c.offerId);
        const double net = c.grossPl - c.commission + c.rolloverInterest;
        closedGross += c.grossPl;
        closedNet += net;
        QStringList &r = closed.row();
        closed.set(r, QStringLiteral("ticket_id"), latin(c.tradeId));
        closed.set(r, QStringLiteral("symbol"), latin(c.instrument));
        closed.set(r, QStringLiteral("quantity"), signedQuantity(c.buySell, c.amount));
        closed.set(r, QStringLiteral("buy_sell"), sideText(c.buySell));
        closed.set(r, QStringLiteral("open_date"), oleText(c.openTime));
        closed.set(r, QStringLiteral("open_rate"), rate(c.openRate, digits));
        closed.set(r, QStringLiteral("close_date"), oleText(c.closeTime));
        closed.set(r, QStringLiteral("close_rate"), rate(c.closeRate, digits));
        closed.set(r, QStringLiteral("pips"), QString::number(c.pl, 'f', 1));
        closed.set(r, QStringLiteral("gross_pl"), money(c.grossPl));
        closed.set(r, QStringLiteral("commission"), money(c.commission));
        closed.set(r, QStringLiteral("rollover"), money(c.rolloverInterest));
        closed.set(r, QStringLiteral("net_pl"), money(net));
        closed.set(r, QStringLiteral("precision"), QString::number(digits));
        closed.set(r, QStringLiteral("open_order_id"), latin(c.openOrderId));
        closed.set(r, QStringLiteral("close_order_id"), latin(c.closeOrderId));
        closed.set(r, QStringLiteral("grouping_type"), QString::number(Detail));
    }
    {
        QStringList &r = closed.row();
        closed.set(r, QStringLiteral("symbol"), QStringLiteral("Total"));
        closed.set(r, QStringLiteral("gross_pl"), money(closedGross));
        closed.set(r, QStringLiteral("net_pl"), money(closedNet));
        closed.set(r, QStringLiteral("grouping_type"), QString::number(Total));
    }

    TableBuilder open(QStringLiteral("open_floating_positions"), QStringLiteral("Open Positions"));
    open.column(QStringLiteral("ticket_id"), kInteger, QStringLiteral("Ticket"))
        .column(QStringLiteral("symbol"), kString, QStringLiteral("Symbol"))
        .column(QStringLiteral("quantity"), kInteger, QStringLiteral("Amount (negative: sold)"))
        .column(QStringLiteral("buy_sell"), kString, QStringLiteral("Side"))
        .column(QStringLiteral("open_date"), kDate, QStringLiteral("Opened"))
        .column(QStringLiteral("open_rate"), kDouble, QStringLiteral("Open rate"))
        .column(QStringLiteral("current_rate"), kDouble, QStringLiteral("Rate it would close at now"))
        .column(QStringLiteral("stop_rate"), kDouble, QStringLiteral("Stop"))
        .column(QStringLiteral("limit_rate"), kDouble, QStringLiteral("Limit"))
        .column(QStringLiteral("pips"), kDouble, QStringLiteral("Floating profit or loss in pips"))
        .column(QStringLiteral("gross_pl"), kDouble, QStringLiteral("Floating P/L (%1)").arg(currency))
        .column(QStringLiteral("used_margin"), kDouble, QStringLiteral("Used margin (%1)").arg(currency))
        .column(QStringLiteral("precision"), kInteger, QStringLiteral("Price decimals"))
        .column(QStringLiteral("grouping_type"), kInteger, QStringLiteral("Row kind: 2 detail, 3 total"));
    double floating = 0, margin = 0;
    int positions = 0;
    for (const TradeState &t : books.trades) {
        if (t.accountId != books.accountId)
            continue;
        const int digits = digitsOf(t.offerId);
        floating += t.grossPl;
        margin += t.usedMargin;
        ++positions;
        QStringList &r = open.row();
        open.set(r, QStringLiteral("ticket_id"), latin(t.tradeId));
        open.set(r, QStringLiteral("symbol"), latin(t.instrument));
        open.set(r, QStringLiteral("quantity"), signedQuantity(t.buySell, t.amount));
        open.set(r, QStringLiteral("buy_sell"), sideText(t.buySell));
        open.set(r, QStringLiteral("open_date"), oleText(t.openTime));
        open.set(r, QStringLiteral("open_rate"), rate(t.openRate, digits));
        open.set(r, QStringLiteral("current_rate"), rate(t.close, digits));
        open.set(r, QStringLiteral("stop_rate"), rate(t.stop, digits));
        open.set(r, QStringLiteral("limit_rate"), rate(t.limit, digits));
        open.set(r, QStringLiteral("pips"), QString::number(t.pl, 'f', 1));
        open.set(r, QStringLiteral("gross_pl"), money(t.grossPl));
        open.set(r, QStringLiteral("used_margin"), money(t.usedMargin));
        open.set(r, QStringLiteral("precision"), QString::number(digits));
        open.set(r, QStringLiteral("grouping_type"), QString::number(Detail));
    }
    {
        QStringList &r = open.row();
        open.set(r, QStringLiteral("symbol"), QStringLiteral("Total"));
        open.set(r, QStringLiteral("gross_pl"), money(floating));
        open.set(r, QStringLiteral("used_margin"), money(margin));
        open.set(r, QStringLiteral("grouping_type"), QString::number(Total));
    }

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
    for (const OrderState &o : books.orders) {
        if (o.accountId != books.accountId)
            continue;
        const int digits = digitsOf(o.offerId);
        QStringList &r = orders.row();
        orders.set(r, QStringLiteral("order_id"), latin(o.orderId));
        orders.set(r, QStringLiteral("ticket_id"), latin(o.tradeId));
        orders.set(r, QStringLiteral("symbol"), latin(o.instrument));
        orders.set(r, QStringLiteral("order_type"), latin(o.type));
        orders.set(r, QStringLiteral("buy_sell"), sideText(o.buySell));
        orders.set(r, QStringLiteral("quantity"), signedQuantity(o.buySell, o.amount));
        orders.set(r, QStringLiteral("rate"), rate(o.rate, digits));
        orders.set(r, QStringLiteral("stop_rate"), rate(o.stop, digits));
        orders.set(r, QStringLiteral("limit_rate"), rate(o.limit, digits));
        orders.set(r, QStringLiteral("status"), orderStatusText(o.status));
        orders.set(r, QStringLiteral("time_posted"), oleText(o.statusTime));
        orders.set(r, QStringLiteral("expire_date"), oleText(o.expireDate));
        orders.set(r, QStringLiteral("precision"), QString::number(digits));
        orders.set(r, QStringLiteral("grouping_type"), QString::number(Detail));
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
    {
        QStringList &r = summary.row();
        summary.set(r, QStringLiteral("account_id"), latin(books.accountId));
        summary.set(r, QStringLiteral("currency"), currency);
        summary.set(r, QStringLiteral("beginning_balance"), money(beginning));
        summary.set(r, QStringLiteral("deposits"), money(deposits));
        summary.set(r, QStringLiteral("withdrawals"), money(withdrawals));
        summary.set(r, QStringLiteral("realized_pl"), money(realized));
        summary.set(r, QStringLiteral("ending_balance"), money(ending));
        summary.set(r, QStringLiteral("floating_pl"), money(floating));
        summary.set(r, QStringLiteral("equity"), money(books.account.equity));
        summary.set(r, QStringLiteral("used_margin"), money(books.account.usedMargin));
        summary.set(r, QStringLiteral("usable_margin"), money(books.account.usableMargin));
        summary.set(r, QStringLiteral("open_positions"), QString::number(positions));
        summary.set(r, QStringLiteral("grouping_type"), QString::number(Detail));
    }

    TableBuilder user(QStringLiteral("account_info_user"), QStringLiteral("Account Holder"));
    user.column(QStringLiteral("account_id"), kString, QStringLiteral("Account"))
        .column(QStringLiteral("account_name"), kString, QStringLiteral("Name"))
        .column(QStringLiteral("account_kind"), kString, QStringLiteral("Kind"));
    {
        QStringList &r = user.row();
        user.set(r, QStringLiteral("account_id"), latin(books.accountId));
        user.set(r, QStringLiteral("account_name"), account ? latin(account->name) : QString());
        user.set(r, QStringLiteral("account_kind"), account ? latin(account->kind) : QString());
    }

    const qint64 firstMs = postings.isEmpty() ? books.nowMs : postings.first().timeMs;
    s.parameters = {{QStringLiteral("account"), latin(books.accountId)},
                    {QStringLiteral("account_name"), account ? latin(account->name) : QString()},
                    {QStringLiteral("currency"), currency},
                    {QStringLiteral("from"), dateText(fromMs > 0 ? fromMs : firstMs)},
                    {QStringLiteral("till"), dateText(toMs > 0 ? std::min(toMs, books.nowMs) : books.nowMs)},
                    {QStringLiteral("generated"), dateText(books.nowMs)},
                    {QStringLiteral("report_name"), reportName}};
    s.tables = {user.take(true), summary.take(), activity.take(), closed.take(), open.take(), orders.take()};
    return s;
}

} // namespace simbroker
