/*
 * Keeps an account book against simulated prices: requests open, change and close positions, and
 * price ticks fill orders, trail stops and close trades. execute() checks a request's shape, then
 * one handler checks the rest before it touches a table; an empty error text means success.
 * applyQuotes() stores a tick first and then runs triggers, expiry, revaluation and margin calls
 * in that order. Both paths share the row tables and the id counters, and append row events to the
 * Ctx they pass down. initQuotes() must run before restore(), which prices the kept trades and
 * compares trading days.
 */
#include "platform/simbroker/TradingEngine.h"

#include "platform/simbroker/MarketCalendar.h"
#include "platform/simbroker/SimClock.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace simbroker {

namespace {

// Decides what checkShape accepts for a value: a TextParam must arrive as a string, while a
// NumberParam may be an int or a double but not a string.
enum ParamKind { TextParam, NumberParam };

// One known request key, with the kind of value it must carry and the words that error texts use
// for it.
struct KeyInfo
{
    int key;
    ParamKind kind;
    // Goes into the middle of sentences such as "The request has no stop rate", so it is lower
    // case and has no article.
    const char *name;
};

// A key missing here is refused by checkShape, even when allowedKeys lists it. The readers in
// Params look up names here without testing for a miss, so they may be called only with keys from
// this table.
const KeyInfo kKeys[] = {
    {KeyCommand, TextParam, "command"},          {KeyAccountId, TextParam, "account"},
    {KeyOfferId, TextParam, "offer"},            {KeyTradeId, TextParam, "trade"},
    {KeyBuySell, TextParam, "side"},             {KeyAmount, NumberParam, "amount"},
    {KeyRate, NumberParam, "rate"},              {KeyRateStop, NumberParam, "stop rate"},
    {KeyRateLimit, NumberParam, "limit rate"},   {KeyTrailStep, NumberParam, "trailing step"},
    {KeyTimeInForce, TextParam, "time in force"}, {KeyOrderId, TextParam, "order"},
    {KeyPegOffsetStop, NumberParam, "stop offset"}, {KeyPegOffsetLimit, NumberParam, "limit offset"},
    {KeyPegTypeStop, TextParam, "stop offset reference"}, {KeyPegTypeLimit, TextParam, "limit offset reference"},
    {KeyPegOffset, NumberParam, "offset"},       {KeyPegType, TextParam, "offset reference"},
    {KeyNetQuantity, TextParam, "net quantity"}, {KeyOrderType, TextParam, "order type"},
    {KeyRateMin, NumberParam, "lowest rate"},    {KeyRateMax, NumberParam, "highest rate"},
    {KeySubscriptionStatus, TextParam, "subscription status"}, {KeySymbol, TextParam, "instrument"},
    {KeyNewPassword, TextParam, "new password"}, {KeyExpireDateTime, TextParam, "expiry"},
};

// Searches the table from the top. Null means the key is unknown, which checkShape turns into a
// refusal.
const KeyInfo *keyInfo(int key)
{
    for (const KeyInfo &k : kKeys)
        if (k.key == key)
            return &k;
    return nullptr;
}

// Gives the key numbers a command may carry. Key 1, the command itself, is in each non-empty set,
// so an empty set can stand for an unknown command. A new parameter must be added both here and in
// kKeys, since checkShape asks for it in both.
QSet<int> allowedKeys(const QByteArray &command)
{
    if (command == "CreateOrder")
        return {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 38, 82};
    if (command == "EditOrder")
        return {1, 2, 6, 7, 11, 14, 19, 20};
    if (command == "DeleteOrder")
        return {1, 2, 14};
    if (command == "SetSubscriptionStatus")
        return {1, 3, 26};
    if (command == "UpdateMarginRequirements")
        return {1};
    if (command == "ChangePassword")
        return {1, 39};
    return {};
}

// Row and request bytes are read as Latin-1, and message texts go back through toLatin1(), so the
// two conversions have to stay a pair.
QString latin(const QByteArray &b) { return QString::fromLatin1(b); }

// Texts of the broker's messages use English number formats.
QString money(double v) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(v, 'f', 2); }

// The integer form groups the digits and adds no decimals: 10000 gives "10,000".
QString amountText(int v) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(v); }

// Any value other than "B" gives "B", so a side must have been checked as "B" or "S" before it
// gets here.
QByteArray opposite(const QByteArray &side) { return side == "B" ? QByteArray("S") : QByteArray("B"); }

// Reads typed parameters of a request and remembers the first problem.
class Params
{
public:
    // Keeps a reference to the request and not a copy, so the request must outlive this object.
    explicit Params(const SimRequest &r) : m_r(r) {}
    QString error;

    bool has(int key) const { return m_r.find(key) != nullptr; }

    // An absent optional key and a present but empty text both give an empty array, so callers
    // that must tell them apart ask has(). A missing required key also sets the error.
    QByteArray text(int key, bool required)
    {
        const SimValue *v = m_r.find(key);
        if (!v) {
            if (required)
                setError(QStringLiteral("The request has no %1 (key %2).").arg(QLatin1String(keyInfo(key)->name)).arg(key));
            return {};
        }
        return v->text;
    }

    // Numbers may come as int or double; NaN and infinities are refused.
    bool number(int key, double *out, bool required)
    {
        const SimValue *v = m_r.find(key);
        if (!v) {
            if (required)
                setError(QStringLiteral("The request has no %1 (key %2).").arg(QLatin1String(keyInfo(key)->name)).arg(key));
            return false;
        }
        // checkShape has already refused strings for number keys, so what is not an Int is read as
        // a real.
        const double d = v->type == SimValue::Int ? double(v->integer) : v->real;
        // When a read fails, here or for a missing key, *out keeps the value the caller gave it,
        // which is 0 for the variables used in this file's handlers.
        if (!std::isfinite(d)) {
            setError(QStringLiteral("The %1 (key %2) is not a finite number.").arg(QLatin1String(keyInfo(key)->name)).arg(key));
            return false;
        }
        *out = d;
        return true;
    }

    // Reads through number() and then narrows: 10000.0 passes as 10000, while 0.5 and 3000000000
    // are refused. The range test must come before the cast, because converting a double outside
    // the int range is undefined in C++.
    bool integer(int key, int *out, bool required)
    {
        double d = 0;
        if (!number(key, &d, required))
            return false;
        if (d != std::floor(d) || std::fabs(d) > 2147483647.0) {
            setError(QStringLiteral("The %1 (key %2) must be a whole number.").arg(QLatin1String(keyInfo(key)->name)).arg(key));
            return false;
        }
        *out = int(d);
        return true;
    }

    // Keeps the first text and drops later ones, so a caller can read several parameters in a row
    // and test the error once, still getting the earliest problem.
    void setError(const QString &e)
    {
        if (error.isEmpty())
            error = e;
    }

private:
    const SimRequest &m_r;
};

// Checks the command, then the key and value kind of each parameter, and returns at the first
// mismatch. Whether a required key is present is left to the command's handler.
QString checkShape(const SimRequest &r)
{
    const QByteArray command = r.command();
    if (command.isEmpty())
        return QStringLiteral("The request has no command (key 1).");
    const QSet<int> allowed = allowedKeys(command);
    if (allowed.isEmpty())
        return QStringLiteral("Unknown command \"%1\".").arg(latin(command));
    for (const SimParam &p : r.params) {
        const KeyInfo *info = keyInfo(p.key);
        // Both tests are needed: info is null for a key outside kKeys and is used just below, and
        // a known key may still belong to another command.
        if (!info || !allowed.contains(p.key))
            return QStringLiteral("Parameter %1 is not valid for %2.").arg(p.key).arg(latin(command));
        if (info->kind == TextParam && p.value.type != SimValue::String)
            return QStringLiteral("The %1 (key %2) must be a text.").arg(QLatin1String(info->name)).arg(p.key);
        if (info->kind == NumberParam && p.value.type == SimValue::String)
            return QStringLiteral("The %1 (key %2) must be a number.").arg(QLatin1String(info->name)).arg(p.key);
    }
    return {};
}

// ST is the trailing form of S. createStopLimit and editOrder choose between them by the trailing
// step, so a test for a stop has to accept both.
bool isStopType(const QByteArray &type) { return type == "S" || type == "ST"; }
bool isStopLimitType(const QByteArray &type) { return type == "S" || type == "ST" || type == "L"; }
// Orders of these two types wait in m_orders until checkTriggers fills them or they are deleted,
// rejected or expired.
bool isEntryType(const QByteArray &type) { return type == "LE" || type == "SE"; }

} // namespace

// Builds one offer row per configured instrument, without live prices, which initQuotes fills in
// later. m_instrumentIndex stores positions in the configured list, so that list must keep its
// order.
TradingEngine::TradingEngine(const SimConfig &config) : m_config(config), m_pipCosts(config)
{
    for (int i = 0; i < config.instruments.size(); ++i) {
        const SimInstrument &in = config.instruments.at(i);
        m_instrumentIndex.insert(in.offerId, i);
        OfferState o;
        o.offerId = in.offerId;
        o.instrument = in.name;
        // Stays "0" until the first applyQuotes, since initQuotes does not set a quote id. Trades
        // opened before that carry "0" as their open quote.
        o.quoteId = "0";
        o.bidTradable = "T";
        o.askTradable = "T";
        o.contractCurrency = in.contractCurrency;
        o.digits = in.digits;
        o.pointSize = in.pointSize;
        o.subscriptionStatus = in.subscriptionStatus;
        o.instrumentType = in.instrumentType;
        o.contractMultiplier = in.contractMultiplier;
        o.tradingStatus = in.tradingStatus;
        o.pipCost = in.pipCost;
        m_offers.insert(o.offerId, o);
    }
    initAccounts();
}

// Without positions, equity and usable margin equal the balance, so they start from the same
// configured amount. resetBooks() comes through here too, which drops balances and margin call
// dates gathered so far.
void TradingEngine::initAccounts()
{
    m_accounts.clear();
    for (const SimAccount &a : m_config.accounts) {
        AccountState s;
        s.accountId = a.id;
        s.accountName = a.name;
        s.accountKind = a.kind;
        s.balance = a.balance;
        s.m2mEquity = a.balance;
        s.equity = a.balance;
        s.usableMargin = a.balance;
        s.marginCallFlag = "N";
        s.maintenanceType = a.maintenanceType;
        s.amountLimit = a.amountLimit;
        s.baseUnitSize = a.baseUnitSize;
        s.leverageProfileId = a.leverageProfileId;
        m_accounts.insert(a.id, s);
    }
}

// Sets the starting prices, the market state and the trading day. No events are built, so a
// receiver has to read the rows themselves.
void TradingEngine::initQuotes(const QVector<Quote> &quotes, qint64 nowMs, bool open)
{
    m_marketOpen = open;
    m_day = MarketCalendar::tradingDay(nowMs);
    for (const Quote &q : quotes) {
        const SimInstrument &in = m_config.instruments.at(q.instrument);
        OfferState &o = m_offers[in.offerId];
        o.bid = q.bid;
        o.ask = q.ask;
        o.low = q.low;
        o.high = q.high;
        o.volume = q.volume;
        o.time = msToOle(nowMs);
        // An instrument that the configuration does not mark "O" stays closed even while the
        // market is open.
        o.tradingStatus = (open && in.tradingStatus == "O") ? "O" : "C";
        o.valueDate = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).toString(QStringLiteral("yyyyMMdd")).toLatin1();
    }
    // Runs after the loop because the pip cost of one instrument may depend on the price of
    // another.
    updatePipCosts();
}

// Works from one consistent set of prices: the first loop takes the mid prices of all instruments,
// the second derives the costs from them. The returned offer ids let applyQuotes flag the changed
// column and revalue the trades it affects.
QSet<QByteArray> TradingEngine::updatePipCosts()
{
    QVector<double> mids(m_config.instruments.size(), 0.0);
    for (int i = 0; i < mids.size(); ++i) {
        const OfferState &o = m_offers[m_config.instruments.at(i).offerId];
        // An instrument without both prices keeps a mid of 0.0. With a bid of 1.1000 and an ask of
        // 1.1002 the mid is 1.1001.
        if (o.bid > 0 && o.ask > 0)
            mids[i] = (o.bid + o.ask) / 2.0;
    }
    const auto mid = [&mids](int i) { return mids.at(i); };
    QSet<QByteArray> changed;
    for (int i = 0; i < mids.size(); ++i) {
        OfferState &o = m_offers[m_config.instruments.at(i).offerId];
        const double cost = m_pipCosts.pipCost(i, mid);
        if (cost != o.pipCost) {
            o.pipCost = cost;
            changed.insert(o.offerId);
        }
    }
    return changed;
}

// Prefers the live cost in the offer row; the configured one serves when there is no such row.
double TradingEngine::pipCost(const SimInstrument &instrument) const
{
    const OfferState *o = offer(instrument.offerId);
    return o ? o->pipCost : instrument.pipCost;
}

// The pointer leads into m_offers, so use it before that table changes. Null means an unknown id.
const OfferState *TradingEngine::offer(const QByteArray &offerId) const
{
    auto it = m_offers.constFind(offerId);
    return it == m_offers.constEnd() ? nullptr : &it.value();
}

// Looks up by offer id. Requests that name the instrument go through m_config.instrumentByName
// instead.
const SimInstrument *TradingEngine::instrumentOf(const QByteArray &offerId) const
{
    auto it = m_instrumentIndex.constFind(offerId);
    return it == m_instrumentIndex.constEnd() ? nullptr : &m_config.instruments.at(it.value());
}

// An empty m_allowedAccounts means no restriction. An account outside a non-empty set gives null,
// which the handlers report as unknown, just like an id that does not exist. Fills and margin
// calls read m_config.account directly and are not bound by this set.
const SimAccount *TradingEngine::accountFor(const QByteArray &id) const
{
    if (!m_allowedAccounts.isEmpty() && !m_allowedAccounts.contains(id))
        return nullptr;
    return m_config.account(id);
}

// Appends the change in call order, so a row's insert has to be emitted before its updates and its
// delete. Changes of balances and subscriptions are kept as well, but they raise the revision in
// updateAccount and setSubscription, because most events of those tables just follow the prices.
void TradingEngine::emitEvent(Ctx &ctx, int table, int kind, const QByteArray &id, const AnyRow &row, quint64 mask)
{
    // Offers, summaries and the P/L columns of trades follow the prices; the rest is kept.
    if (table == OrdersTable || table == ClosedTradesTable || table == MessagesTable
        || (table == TradesTable && kind != RowUpdated))
        ++m_revision;
    TableEvent e;
    e.table = table;
    e.kind = kind;
    e.rowId = id;
    e.row = row;
    e.changedMask = mask;
    ctx.events->append(e);
}

// Raises the counter first, so a counter holds the last id given out: at 41 the next id is "42".
// restore() relies on this when it keeps the larger of two counters.
QByteArray TradingEngine::nextId(qint64 *counter)
{
    return QByteArray::number(++*counter);
}

// Scales by a power of ten, rounds and scales back: with 5 digits, 1.234567 becomes 123456.7, then
// 123457, then 1.23457. std::round takes halves away from zero.
double TradingEngine::roundRate(const SimInstrument &instrument, double rate) const
{
    const double scale = std::pow(10.0, instrument.digits);
    return std::round(rate * scale) / scale;
}

// The side is that of the position: a buy position is closed by selling at the bid, a sell
// position by buying at the ask. An unknown offer gives 0.
double TradingEngine::closePrice(const QByteArray &offerId, const QByteArray &side) const
{
    const OfferState *o = offer(offerId);
    return o ? (side == "B" ? o->bid : o->ask) : 0.0;
}

// The side is that of the order being executed. For a closing order this gives the same price as
// closePrice does for the position on the opposite side.
double TradingEngine::openPrice(const QByteArray &offerId, const QByteArray &side) const
{
    const OfferState *o = offer(offerId);
    return o ? (side == "B" ? o->ask : o->bid) : 0.0;
}

// Type 1 instruments take the unit from the account, the others from the lot size. The floor of 1
// keeps the modulo in checkAmount and createClose from dividing by zero.
int TradingEngine::baseUnit(const SimInstrument &instrument, const SimAccount &account) const
{
    return instrument.instrumentType == 1 ? std::max(1, account.baseUnitSize) : std::max(1, instrument.lotSize);
}

double TradingEngine::marginFor(const SimInstrument &in, const SimAccount &account, int amount, double price) const
{
    // A configured margin is per lot and takes precedence: 20 per lot of 1,000 makes 100 for an
    // amount of 5,000. Price and leverage play no part on this path.
    if (in.mmr > 0)
        return in.mmr * double(amount) / double(in.lotSize);
    // Notional in account money: the pip cost per unit over the pip size is the value of one
    // unit of the quote currency.
    const double notional = double(amount) * price * pipCost(in) / (double(in.lotSize) * in.pointSize);
    // With a lot of 1,000, a pip of 0.0001 and a pip cost of 0.10, 10,000 units at 1.1000 have a
    // notional of 11,000, and leverage 100 makes that 110. Leverage below 1 counts as 1, which
    // also avoids a division by zero.
    return notional / std::max(1.0, account.leverage);
}

// Returns the first reason not to trade, or an empty text. The tests go from market to
// subscription to price, so a closed market hides the other reasons.
QString TradingEngine::checkTradable(const SimInstrument &in) const
{
    const OfferState *o = offer(in.offerId);
    if (!m_marketOpen || !o || o->tradingStatus != "O")
        return QStringLiteral("%1 is not tradable now: the market is closed.").arg(latin(in.name));
    if (o->subscriptionStatus != "T")
        return QStringLiteral("%1 is not tradable: the offer is not subscribed.").arg(latin(in.name));
    // The negated comparison refuses a NaN price along with zero and negative ones.
    if (!(o->bid > 0) || !(o->ask > 0))
        return QStringLiteral("%1 is not tradable: there is no price.").arg(latin(in.name));
    return {};
}

// The amount has to pass the unit, then the minimum, then the smaller of the instrument's and the
// account's maximum. With a unit of 1,000, 3,000 passes the first test and 1,500 does not.
QString TradingEngine::checkAmount(const SimInstrument &in, const SimAccount &account, int amount) const
{
    const int unit = baseUnit(in, account);
    if (amount <= 0 || amount % unit != 0)
        return QStringLiteral("Amount %1 is not a positive multiple of the base unit %2.")
            .arg(amountText(amount), amountText(unit));
    if (amount < in.minQuantity)
        return QStringLiteral("Amount %1 is below the minimum of %2.").arg(amountText(amount), amountText(in.minQuantity));
    int maximum = in.maxQuantity;
    // An account limit of 0 or less means that the account sets no maximum of its own.
    if (account.amountLimit > 0)
        maximum = std::min(maximum, account.amountLimit);
    if (amount > maximum)
        return QStringLiteral("Amount %1 is above the maximum of %2.").arg(amountText(amount), amountText(maximum));
    return {};
}

QString TradingEngine::checkMargin(const SimInstrument &in, const SimAccount &account, int amount, double price) const
{
    // The usable margin is the figure updateAccount stored last; it is not worked out anew here.
    // An order that needs exactly the usable amount passes.
    const double needed = marginFor(in, account, amount, price);
    const double usable = m_accounts.value(account.id).usableMargin;
    if (needed > usable)
        return QStringLiteral("Not enough usable margin: the order needs %1 %2, %3 %2 is usable.")
            .arg(money(needed), latin(m_config.settings.baseCurrency), money(usable));
    return {};
}

// Fills the columns that the order kinds have in common and spends an order id. The row is only
// returned: callers set the rest, insert it and emit the event. Call it after the last check,
// since an id taken for a refused request would leave a gap.
OrderState TradingEngine::newOrder(Ctx &ctx, const SimAccount &account, const SimInstrument &in, const QByteArray &type,
                                   const QByteArray &side, int amount)
{
    OrderState o;
    o.orderId = nextId(&m_orderCounter);
    o.requestId = ctx.requestId;
    o.accountId = account.id;
    o.accountName = account.name;
    o.accountKind = account.kind;
    o.offerId = in.offerId;
    o.instrument = in.name;
    o.buySell = side;
    o.type = type;
    o.stage = "O";
    o.status = "W";
    o.statusTime = ctx.ole;
    o.amount = amount;
    o.originAmount = amount;
    o.valueDate = m_offers.value(in.offerId).valueDate;
    return o;
}

// Recomputes the columns that follow the prices: close, P/L in pips, P/L in money and used margin.
// Nothing is emitted, so the caller decides whether the row has to be sent.
void TradingEngine::fillTradeColumns(TradeState &t) const
{
    const SimInstrument *in = instrumentOf(t.offerId);
    if (!in)
        return;
    t.close = closePrice(t.offerId, t.buySell);
    const double dir = t.buySell == "B" ? 1.0 : -1.0;
    // Pips with one decimal: a buy opened at 1.1000 with a close of 1.1012 and a pip of 0.0001
    // shows 12.0, and the direction factor makes the same move -12.0 for a sell.
    t.pl = std::round((t.close - t.openRate) * dir / in->pointSize * 10.0) / 10.0;
    // Money is derived from the rounded pips: 12.0 pips at a pip cost of 0.10 per 1,000 units give
    // 12.00 on 10,000 units. closeTrade takes the same steps, so at the same price it books what
    // was shown.
    t.grossPl = std::round(t.pl * pipCost(*in) * double(t.amount) / double(in->lotSize) * 100.0) / 100.0;
    // The margin is taken at the open rate, so later prices can change it only through the pip
    // cost.
    if (const SimAccount *a = m_config.account(t.accountId))
        t.usedMargin = marginFor(*in, *a, t.amount, t.openRate);
}

// The message is stored in its table as well as emitted, so it becomes part of the kept book.
void TradingEngine::message(Ctx &ctx, const QByteArray &subject, const QByteArray &text)
{
    MessageState m;
    m.msgId = nextId(&m_messageCounter);
    m.time = ctx.ole;
    m.from = "Dealing desk";
    m.type = "0";
    m.feature = "Trading";
    m.subject = subject;
    m.text = text;
    m_messages.insert(m.msgId, m);
    emitEvent(ctx, MessagesTable, RowInserted, m.msgId, m);
}

// Rebuilds the sums from the account's trades instead of adding differences, so it needs m_trades
// and the balance to be up to date. With force set the row is sent even when none of the compared
// columns changed.
void TradingEngine::updateAccount(Ctx &ctx, const QByteArray &accountId, bool force)
{
    auto it = m_accounts.find(accountId);
    if (it == m_accounts.end())
        return;
    AccountState &a = it.value();
    const AccountState before = a;
    double gross = 0, used = 0;
    for (const TradeState &t : qAsConst(m_trades)) {
        if (t.accountId != accountId)
            continue;
        // Sums the columns stored in the trades, so fillTradeColumns must have run on them first.
        gross += t.grossPl;
        used += t.usedMargin;
    }
    a.grossPl = std::round(gross * 100.0) / 100.0;
    a.usedMargin = std::round(used * 100.0) / 100.0;
    a.usedMargin3 = a.usedMargin;
    // A balance of 1,000 with an open P/L of -200 and a used margin of 300 gives an equity of 800
    // and a usable margin of 500.
    a.equity = std::round((a.balance + a.grossPl) * 100.0) / 100.0;
    a.m2mEquity = a.equity;
    a.usableMargin = std::round((a.equity - a.usedMargin) * 100.0) / 100.0;
    // The day's result is what was realised since the trading day began plus the whole open P/L,
    // including that of older positions.
    a.dayPl = std::round((m_dayRealised.value(accountId) + a.grossPl) * 100.0) / 100.0;
    QByteArray flag = "N";
    // At a level of 1.0 and a used margin of 300, equity below 300 gives "Y", and equity from 300
    // up to but not including 450 gives "W". Without used margin the flag stays "N".
    if (a.usedMargin > 0 && a.equity < a.usedMargin * m_config.settings.marginCallLevel)
        flag = "Y";
    else if (a.usedMargin > 0 && a.equity < a.usedMargin * m_config.settings.marginCallLevel * 1.5)
        flag = "W";
    // Dated on the change to "Y" and not while it lasts, so the field tells when the latest margin
    // call began.
    if (flag == "Y" && a.marginCallFlag != "Y")
        a.lastMarginCallDate = ctx.ole;
    a.marginCallFlag = flag;
    const bool changed = force || before.grossPl != a.grossPl || before.usedMargin != a.usedMargin
                         || before.balance != a.balance || before.marginCallFlag != a.marginCallFlag
                         || before.dayPl != a.dayPl;
    // These two columns are what restore() takes from a kept account row. The other figures follow
    // the prices and are rebuilt, so a change in them makes no new revision.
    if (before.balance != a.balance || before.lastMarginCallDate != a.lastMarginCallDate)
        ++m_revision;
    if (changed)
        emitEvent(ctx, AccountsTable, RowUpdated, a.accountId, a);
}

// Rebuilds the summary row of one offer from its open trades and finds out by itself whether the
// row is new, changed or gone. Call it after m_trades has changed.
void TradingEngine::updateSummary(Ctx &ctx, const QByteArray &offerId)
{
    const SimInstrument *in = instrumentOf(offerId);
    if (!in)
        return;
    SummaryState s;
    s.offerId = offerId;
    s.defaultSortOrder = in->defaultSortOrder;
    s.instrument = in->name;
    double buyCost = 0, sellCost = 0;
    int trades = 0;
    for (const TradeState &t : qAsConst(m_trades)) {
        if (t.offerId != offerId)
            continue;
        ++trades;
        if (t.buySell == "B") {
            s.buyAmount += t.amount;
            // Weights the open rate by the amount: 10,000 at 1.1000 and 30,000 at 1.1040 average
            // to 1.1030.
            buyCost += t.openRate * t.amount;
            s.buyNetPl += t.grossPl - t.commission;
        } else {
            s.sellAmount += t.amount;
            sellCost += t.openRate * t.amount;
            s.sellNetPl += t.grossPl - t.commission;
        }
        s.grossPl += t.grossPl;
        s.netPl += t.grossPl - t.commission;
    }
    // Read before the table is touched, because it decides between an insert and an update event,
    // and whether there is a row to delete.
    const bool existed = m_summaries.contains(offerId);
    if (trades == 0) {
        if (existed) {
            // take() hands out the old row while removing it, so its last contents can go into the
            // delete event.
            const SummaryState old = m_summaries.take(offerId);
            emitEvent(ctx, SummaryTable, RowDeleted, offerId, old);
        }
        return;
    }
    // The tests keep a side without positions from dividing by zero; its average then stays at the
    // default.
    if (s.buyAmount > 0)
        s.buyAvgOpen = roundRate(*in, buyCost / s.buyAmount);
    if (s.sellAmount > 0)
        s.sellAvgOpen = roundRate(*in, sellCost / s.sellAmount);
    s.buyClose = closePrice(offerId, "B");
    s.sellClose = closePrice(offerId, "S");
    // The net position: 40,000 bought and 10,000 sold leave 30,000, and a negative figure means
    // more was sold than bought.
    s.amount = s.buyAmount - s.sellAmount;
    // Rounding once after the sum removes the small binary remainders that adding cents leaves
    // behind.
    s.grossPl = std::round(s.grossPl * 100.0) / 100.0;
    s.netPl = std::round(s.netPl * 100.0) / 100.0;
    s.buyNetPl = std::round(s.buyNetPl * 100.0) / 100.0;
    s.sellNetPl = std::round(s.sellNetPl * 100.0) / 100.0;
    m_summaries.insert(offerId, s);
    emitEvent(ctx, SummaryTable, existed ? RowUpdated : RowInserted, offerId, s);
}

// ---- the kept book ---------------------------------------------------------------------------

TradingEngine::KeptRows TradingEngine::rows() const
{
    // Qt containers share their data on assignment until one side changes, so the snapshot is
    // cheap to take, and book() does the copying into vectors. Summaries and offer prices are left
    // out: restore() rebuilds the former, and the latter come from quotes.
    KeptRows r;
    r.accounts = m_accounts;
    r.orders = m_orders;
    r.trades = m_trades;
    r.closedTrades = m_closed;
    r.messages = m_messages;
    for (const OfferState &o : m_offers)
        r.subscriptions.insert(o.offerId, o.subscriptionStatus);
    r.orderCounter = m_orderCounter;
    r.tradeCounter = m_tradeCounter;
    r.messageCounter = m_messageCounter;
    r.groupCounter = m_groupCounter;
    r.day = m_day;
    r.dayRealised = m_dayRealised;
    return r;
}

// Works on the snapshot alone, without the engine, so trading that goes on meanwhile does not show
// in the result.
SimBook TradingEngine::KeptRows::book() const
{
    SimBook b;
    b.accounts = accounts.values().toVector();
    b.orders = orders.values().toVector();
    b.trades = trades.values().toVector();
    b.closedTrades = closedTrades.values().toVector();
    b.messages = messages.values().toVector();
    b.subscriptions = subscriptions;
    b.orderCounter = orderCounter;
    b.tradeCounter = tradeCounter;
    b.messageCounter = messageCounter;
    b.groupCounter = groupCounter;
    b.day = day;
    b.dayRealised = dayRealised;
    return b;
}

// Orders, trades, closed trades and messages are replaced as a whole. Accounts and subscriptions
// are merged into the configured rows, so entries for accounts or offers that are not configured
// are skipped.
void TradingEngine::restore(const SimBook &book)
{
    // Names, kinds and limits come from the configuration; money from the book.
    for (const AccountState &kept : book.accounts) {
        auto it = m_accounts.find(kept.accountId);
        if (it == m_accounts.end())
            continue;
        it->balance = kept.balance;
        it->lastMarginCallDate = kept.lastMarginCallDate;
    }
    m_orders.clear();
    for (const OrderState &o : book.orders)
        m_orders.insert(o.orderId, o);
    m_trades.clear();
    for (const TradeState &t : book.trades)
        m_trades.insert(t.tradeId, t);
    m_closed.clear();
    for (const ClosedTradeState &t : book.closedTrades)
        m_closed.insert(t.tradeId, t);
    m_messages.clear();
    for (const MessageState &m : book.messages)
        m_messages.insert(m.msgId, m);
    for (auto it = book.subscriptions.begin(); it != book.subscriptions.end(); ++it) {
        auto offer = m_offers.find(it.key());
        // A status other than the three that setSubscription accepts is ignored, and the row keeps
        // the one it has.
        if (offer != m_offers.end() && (it.value() == "T" || it.value() == "D" || it.value() == "V"))
            offer->subscriptionStatus = it.value();
    }
    // The larger value wins, so ids given out before the restore, here or in the kept book, are
    // not used again.
    m_orderCounter = std::max(m_orderCounter, book.orderCounter);
    m_tradeCounter = std::max(m_tradeCounter, book.tradeCounter);
    m_messageCounter = std::max(m_messageCounter, book.messageCounter);
    m_groupCounter = std::max(m_groupCounter, book.groupCounter);
    m_dayRealised.clear();
    // Realised results carry over only within the same trading day; on a later day the sums start
    // empty.
    if (book.day == m_day)
        m_dayRealised = book.dayRealised;

    // The helpers need a list for their events, but this one is dropped at the end: a restore
    // sends no updates.
    QVector<TableEvent> events;
    Ctx ctx;
    ctx.events = &events;
    m_summaries.clear();
    // Trades are priced first, because the summaries and the accounts below add up their P/L and
    // margin columns.
    for (auto it = m_trades.begin(); it != m_trades.end(); ++it)
        fillTradeColumns(it.value());
    for (const QByteArray &offerId : m_offers.keys())
        updateSummary(ctx, offerId);
    for (const QByteArray &accountId : m_accounts.keys())
        updateAccount(ctx, accountId, true);
}

// Goes back to the configured accounts and subscriptions and empties the book. The counters are
// left alone, so earlier ids do not come back, and prices and the market state stay too. No events
// are built.
void TradingEngine::resetBooks()
{
    initAccounts();
    m_orders.clear();
    m_trades.clear();
    m_closed.clear();
    m_messages.clear();
    m_summaries.clear();
    m_dayRealised.clear();
    for (int i = 0; i < m_config.instruments.size(); ++i) {
        const SimInstrument &in = m_config.instruments.at(i);
        m_offers[in.offerId].subscriptionStatus = in.subscriptionStatus;
    }
    // Nothing above goes through emitEvent, so the revision has to be raised here for the empty
    // book to count as a change.
    ++m_revision;
}

// Stores a message without handing its event to a caller. The local list serves to learn the id of
// the new row.
void TradingEngine::postMessage(const QByteArray &subject, const QByteArray &text, qint64 nowMs)
{
    QVector<TableEvent> events;
    Ctx ctx;
    ctx.now = nowMs;
    ctx.ole = msToOle(nowMs);
    ctx.events = &events;
    message(ctx, subject, text);
    // message() signs as the dealing desk, so the sender is replaced in the stored row. The event
    // still has the old sender, which does not matter because it is dropped.
    m_messages[events.constLast().rowId].from = "Demo account";
}

// ---- requests -------------------------------------------------------------------------------

RequestResult TradingEngine::execute(const SimRequest &request, qint64 nowMs)
{
    RequestResult result;
    result.requestId = request.requestId;
    QVector<TableEvent> events;
    Ctx ctx;
    ctx.now = nowMs;
    ctx.ole = msToOle(nowMs);
    ctx.events = &events;
    // newOrder copies this id into the orders it builds, which ties the rows to the request that
    // caused them.
    ctx.requestId = request.requestId;

    // A malformed request goes no further, so the handlers can rely on allowed keys and on the
    // kinds of their values.
    QString error = checkShape(request);
    const QByteArray command = request.command();
    QByteArray orderId;
    if (error.isEmpty()) {
        if (command == "CreateOrder") {
            // Set before the handler runs, so a refusal carries the response type as well.
            result.responseType = CreateOrderResponse;
            error = createOrder(request, ctx, &orderId);
        } else if (command == "EditOrder") {
            error = editOrder(request, ctx);
        } else if (command == "DeleteOrder") {
            error = deleteOrder(request, ctx);
        } else if (command == "SetSubscriptionStatus") {
            error = setSubscription(request, ctx);
        } else if (command == "UpdateMarginRequirements") {
            result.responseType = MarginRequirementsResponse;
            error = updateMargin(ctx);
        } else if (command == "ChangePassword") {
            Params p(request);
            const QByteArray pw = p.text(KeyNewPassword, true);
            error = p.error;
            if (error.isEmpty() && pw.isEmpty())
                error = QStringLiteral("The new password must not be empty.");
            // The handler answers with an error text, or an empty one for success. Without a
            // handler the request is refused.
            if (error.isEmpty())
                error = changePasswordHandler ? changePasswordHandler(pw) : QStringLiteral("Not logged in.");
        }
    }
    if (!error.isEmpty()) {
        // A refused request leaves the books as they were; nothing it built is sent.
        result.ok = false;
        result.error = error;
        return result;
    }
    result.ok = true;
    result.orderId = orderId;
    result.events = events;
    return result;
}

// Picks the handler by order type: OM and OR open at the market, LE and SE wait for a price, C, CR
// and CM close, S and L attach to a position or an entry order. Each handler reads the request
// again with a Params of its own.
QString TradingEngine::createOrder(const SimRequest &r, Ctx &ctx, QByteArray *orderId)
{
    Params p(r);
    const QByteArray type = p.text(KeyOrderType, true);
    if (!p.error.isEmpty())
        return p.error;
    if (type == "OM" || type == "OR")
        return createMarket(r, ctx, type, orderId);
    if (type == "LE" || type == "SE")
        return createEntry(r, ctx, type, orderId);
    if (type == "C" || type == "CR" || type == "CM")
        return createClose(r, ctx, type, orderId);
    if (type == "S" || type == "L")
        return createStopLimit(r, ctx, type, orderId);
    return QStringLiteral("Unknown order type \"%1\".").arg(latin(type));
}

namespace {

// Common fields of the opening requests.
struct OpenParams
{
    const SimAccount *account = nullptr;
    const SimInstrument *instrument = nullptr;
    QByteArray side;
    int amount = 0;
    QByteArray tif;
    double expire = 0;
};

// Applies the default, GTC for entry orders and IOC for the others, and then checks the value. The
// expiry is written only for a GTD entry order, so the caller's 0 otherwise stands for no expiry.
QString readTimeInForce(Params &p, bool entry, QByteArray *tif, double *expire, double nowOle)
{
    *tif = p.text(KeyTimeInForce, false);
    if (tif->isEmpty())
        *tif = entry ? "GTC" : "IOC";
    static const QList<QByteArray> known = {"GTC", "IOC", "FOK", "DAY", "GTD"};
    if (!known.contains(*tif))
        return QStringLiteral("Unknown time in force \"%1\".").arg(latin(*tif));
    // Entry orders exist to wait for a price, so the two values that call for an immediate fill
    // are refused.
    if (entry && (*tif == "IOC" || *tif == "FOK"))
        return QStringLiteral("Time in force %1 is not allowed for entry orders.").arg(latin(*tif));
    if (*tif == "GTD" && entry) {
        // A missing expiry is read as an empty text here and then fails the length test with the
        // same message as a malformed one.
        const QByteArray text = p.text(KeyExpireDateTime, false);
        // Read as UTC directly: parsing as local time first could trip over a DST gap.
        const QDate date = QDate::fromString(latin(text.left(8)), QStringLiteral("yyyyMMdd"));
        const QTime time = QTime::fromString(latin(text.mid(9)), QStringLiteral("hh:mm:ss"));
        const QDateTime dt(date, time, Qt::UTC);
        // Eight characters of date, a dash and eight of time make 17. Neither parser sees the dash
        // at index 8, so it needs its own test.
        if (text.size() != 17 || text.at(8) != '-' || !date.isValid() || !time.isValid())
            return QStringLiteral("The expiry \"%1\" is not a date of the form yyyyMMdd-hh:mm:ss.").arg(latin(text));
        *expire = msToOle(dt.toMSecsSinceEpoch());
        // An expiry equal to the present moment is refused too, as checkExpiry would already count
        // it as expired.
        if (*expire <= nowOle)
            return QStringLiteral("The expiry %1 is in the past.").arg(latin(text));
    }
    return {};
}

} // namespace

// Does all checks first and then fills the order within the same call: order row in, trade opened,
// stop and limit attached, sums and message last. An order of this kind is therefore not left
// waiting.
QString TradingEngine::createMarket(const SimRequest &r, Ctx &ctx, const QByteArray &type, QByteArray *orderId)
{
    Params p(r);
    const QByteArray accountId = p.text(KeyAccountId, true);
    // The offer id wins when both keys are given. Otherwise the variable holds an instrument name,
    // and the lookup below branches on the same key; after that, use in->offerId.
    const QByteArray offerId = p.has(KeySymbol) && !p.has(KeyOfferId) ? p.text(KeySymbol, true) : p.text(KeyOfferId, true);
    const QByteArray side = p.text(KeyBuySell, true);
    int amount = 0;
    p.integer(KeyAmount, &amount, true);
    if (!p.error.isEmpty())
        return p.error;
    const SimAccount *account = accountFor(accountId);
    if (!account)
        return QStringLiteral("Unknown account \"%1\".").arg(latin(accountId));
    const SimInstrument *in = p.has(KeyOfferId) ? instrumentOf(offerId) : m_config.instrumentByName(offerId);
    if (!in)
        return QStringLiteral("Unknown offer \"%1\".").arg(latin(offerId));
    if (side != "B" && side != "S")
        return QStringLiteral("The side must be \"B\" or \"S\", not \"%1\".").arg(latin(side));
    QString e = checkAmount(*in, *account, amount);
    if (!e.isEmpty())
        return e;
    e = checkTradable(*in);
    if (!e.isEmpty())
        return e;
    QByteArray tif;
    double expire = 0;
    e = readTimeInForce(p, false, &tif, &expire, ctx.ole);
    if (!e.isEmpty())
        return e;
    if (p.has(KeyTrailStep) || p.has(KeyRate) || p.has(KeyTradeId) || p.has(KeyNetQuantity) || p.has(KeyPegOffset))
        return QStringLiteral("Parameters of another order kind were given with an %1 order.").arg(latin(type));

    // The two sides of the spread: a buy fills at the ask, while its stop and limit are measured
    // against the bid, where the position could be closed.
    const double fill = openPrice(in->offerId, side);
    const double close = closePrice(in->offerId, side);
    double rateMin = 0, rateMax = 0;
    if (type == "OR") {
        p.number(KeyRateMin, &rateMin, true);
        p.number(KeyRateMax, &rateMax, true);
        if (!p.error.isEmpty())
            return p.error;
        if (rateMin > rateMax)
            return QStringLiteral("The lowest rate %1 is above the highest rate %2.").arg(rateMin).arg(rateMax);
        // Both ends belong to the range, so a fill exactly on one of them passes. Outside it the
        // order is refused and does not wait for the price to return.
        if (fill < rateMin || fill > rateMax)
            return QStringLiteral("The market rate %1 is outside the range %2 … %3.").arg(fill).arg(rateMin).arg(rateMax);
    } else if (p.has(KeyRateMin) || p.has(KeyRateMax)) {
        return QStringLiteral("A rate range was given with a market order.");
    }

    // Stop and limit: rates (8, 9) or offsets in pips (17 "M" + 15, 18 "O" + 16).
    const double dir = side == "B" ? 1.0 : -1.0;
    double stop = 0, limit = 0;
    if (p.has(KeyRateStop)) {
        p.number(KeyRateStop, &stop, true);
    }
    if (p.has(KeyRateLimit))
        p.number(KeyRateLimit, &limit, true);
    // Either key brings the block in, and then both are required. The offset is signed: a buy with
    // a close of 1.1000, -20 pips from "M" and a pip of 0.0001 gets its stop at 1.0980. An offset
    // other than 0 replaces a rate given in the same request.
    if (p.has(KeyPegOffsetStop) || p.has(KeyPegTypeStop)) {
        double pips = 0;
        p.number(KeyPegOffsetStop, &pips, true);
        const QByteArray ref = p.text(KeyPegTypeStop, true);
        if (p.error.isEmpty() && ref != "M" && ref != "O")
            return QStringLiteral("Unknown stop offset reference \"%1\".").arg(latin(ref));
        if (p.error.isEmpty() && pips != 0)
            stop = (ref == "M" ? close : fill) + pips * in->pointSize;
    }
    if (p.has(KeyPegOffsetLimit) || p.has(KeyPegTypeLimit)) {
        double pips = 0;
        p.number(KeyPegOffsetLimit, &pips, true);
        const QByteArray ref = p.text(KeyPegTypeLimit, true);
        if (p.error.isEmpty() && ref != "M" && ref != "O")
            return QStringLiteral("Unknown limit offset reference \"%1\".").arg(latin(ref));
        if (p.error.isEmpty() && pips != 0)
            limit = (ref == "M" ? close : fill) + pips * in->pointSize;
    }
    if (!p.error.isEmpty())
        return p.error;
    // From here on 0 stands for no stop or no limit, so it skips both the rounding and the side
    // tests.
    stop = stop != 0 ? roundRate(*in, stop) : 0;
    limit = limit != 0 ? roundRate(*in, limit) : 0;
    if (stop < 0 || limit < 0)
        return QStringLiteral("Stop and limit rates must not be negative.");
    // The direction factor covers both sides with one test. For a buy with a close of 1.1000, a
    // stop at 1.0980 gives a negative product and passes; a stop at the close itself gives 0 and
    // is refused, because that price would already count as a hit.
    if (stop != 0 && (stop - close) * dir >= 0)
        return QStringLiteral("The stop %1 is on the wrong side of the market %2: a %3 position's stop must be %4 it.")
            .arg(stop).arg(close).arg(side == "B" ? QStringLiteral("buy") : QStringLiteral("sell"),
                                      side == "B" ? QStringLiteral("below") : QStringLiteral("above"));
    if (limit != 0 && (limit - close) * dir <= 0)
        return QStringLiteral("The limit %1 is on the wrong side of the market %2: a %3 position's limit must be %4 it.")
            .arg(limit).arg(close).arg(side == "B" ? QStringLiteral("buy") : QStringLiteral("sell"),
                                       side == "B" ? QStringLiteral("above") : QStringLiteral("below"));
    e = checkMargin(*in, *account, amount, fill);
    if (!e.isEmpty())
        return e;

    // Nothing below can refuse the request, so ids are spent and tables are changed only from here
    // on.
    OrderState o = newOrder(ctx, *account, *in, type, side, amount);
    o.timeInForce = tif;
    o.rate = fill;
    o.rateMin = rateMin;
    o.rateMax = rateMax;
    o.atMarket = 0;
    o.stop = stop;
    o.limit = limit;
    // The trade id is fixed before the trade exists, so that the order row and the attached stop
    // and limit can carry it.
    o.tradeId = nextId(&m_tradeCounter);
    o.workingIndicator = true;
    m_orders.insert(o.orderId, o);
    emitEvent(ctx, OrdersTable, RowInserted, o.orderId, o);
    *orderId = o.orderId;
    // Hands over the row in the table, which openTrade removes. The local copy stays valid, and
    // the lines below depend on that.
    openTrade(ctx, m_orders[o.orderId], fill, o.tradeId);

    // Attach the stop and limit to the new trade.
    auto attach = [&](const QByteArray &t, double rate) {
        // Closing a buy takes a sell, hence the opposite side. With primaryId left empty the order
        // works on the position at once, unlike one that is attached to an entry order.
        OrderState s = newOrder(ctx, *account, *in, t, opposite(side), amount);
        s.rate = rate;
        s.stage = "C";
        s.tradeId = o.tradeId;
        s.timeInForce = "GTC";
        s.workingIndicator = true;
        m_orders.insert(s.orderId, s);
        emitEvent(ctx, OrdersTable, RowInserted, s.orderId, s);
    };
    if (stop != 0)
        attach("S", stop);
    if (limit != 0)
        attach("L", limit);
    // Called once after both inserts, so the trade gets a single update that shows both rates.
    if (stop != 0 || limit != 0)
        refreshTradeStops(ctx, o.tradeId);
    // The new trade must be in m_trades by now, since both sums are read from there.
    updateAccount(ctx, account->id, true);
    updateSummary(ctx, in->offerId);
    message(ctx, "Order filled",
            QStringLiteral("Order %1 filled: %2 %3 %4 at %5.")
                .arg(latin(o.orderId), side == "B" ? QStringLiteral("Buy") : QStringLiteral("Sell"),
                     amountText(amount), latin(in->name), QString::number(fill, 'f', in->digits))
                .toLatin1());
    return {};
}

// Turns an order into a trade. The order is shown as executing, removed as filled, and then the
// trade is inserted, so the events come in that order. The trade id passed in must not refer to
// the order's own row, because that row is erased before the id is used.
void TradingEngine::openTrade(Ctx &ctx, OrderState &opening, double fillRate, const QByteArray &tradeId)
{
    const SimInstrument *in = instrumentOf(opening.offerId);
    opening.status = "E";
    opening.statusTime = ctx.ole;
    emitEvent(ctx, OrdersTable, RowUpdated, opening.orderId, opening);
    // Copied before the removal, because the trade below is built from these fields.
    OrderState done = opening;
    done.status = "F";
    done.executionRate = fillRate;
    done.filledAmount = done.amount;
    m_orders.remove(done.orderId); // `opening` dangles from here on
    emitEvent(ctx, OrdersTable, RowDeleted, done.orderId, done);

    TradeState t;
    t.tradeId = tradeId;
    t.accountId = done.accountId;
    t.accountName = done.accountName;
    t.accountKind = done.accountKind;
    t.offerId = done.offerId;
    t.instrument = in ? in->name : QByteArray();
    t.amount = done.amount;
    t.buySell = done.buySell;
    t.openRate = fillRate;
    t.openTime = ctx.ole;
    t.openQuoteId = m_offers.value(done.offerId).quoteId;
    t.openOrderId = done.orderId;
    t.openOrderReqId = done.requestId;
    t.openOrderRequestTxt = done.requestTxt;
    t.tradeIdOrigin = QByteArray();
    t.valueDate = done.valueDate;
    // Done before the insert, so the first event of the trade already has its close, P/L and
    // margin.
    fillTradeColumns(t);
    m_trades.insert(t.tradeId, t);
    emitEvent(ctx, TradesTable, RowInserted, t.tradeId, t);
}

// Copies the rates of the working stop and limit into the trade row, where 0 means there is none.
// Both start at 0, so the column of a deleted order is cleared. Call it after attaching, changing
// or deleting such an order.
void TradingEngine::refreshTradeStops(Ctx &ctx, const QByteArray &tradeId)
{
    auto it = m_trades.find(tradeId);
    if (it == m_trades.end())
        return;
    double stop = 0, limit = 0;
    for (const OrderState &o : qAsConst(m_orders)) {
        // An order with a primaryId still waits on an entry order and does not act on a position.
        if (o.tradeId != tradeId || !o.primaryId.isEmpty())
            continue;
        if (isStopType(o.type))
            stop = o.rate;
        else if (o.type == "L")
            limit = o.rate;
    }
    // The comparison keeps an unchanged row from being sent again.
    if (it->stop != stop || it->limit != limit) {
        it->stop = stop;
        it->limit = limit;
        emitEvent(ctx, TradesTable, RowUpdated, tradeId, *it);
    }
}

// Does for an entry order what refreshTradeStops does for a trade, but finds the attached orders
// by primaryId and carries the trailing step as well.
void TradingEngine::refreshEntryStops(Ctx &ctx, const QByteArray &orderId)
{
    auto it = m_orders.find(orderId);
    if (it == m_orders.end())
        return;
    double stop = 0, limit = 0;
    int trail = 0;
    for (const OrderState &o : qAsConst(m_orders)) {
        if (o.primaryId != orderId)
            continue;
        if (isStopType(o.type)) {
            stop = o.rate;
            trail = o.trailStep;
        } else if (o.type == "L") {
            limit = o.rate;
        }
    }
    if (it->stop != stop || it->limit != limit || it->stopTrailStep != trail) {
        it->stop = stop;
        it->limit = limit;
        it->stopTrailStep = trail;
        emitEvent(ctx, OrdersTable, RowUpdated, orderId, *it);
    }
}

// Places an order that waits in m_orders. Margin is not checked here but in checkTriggers, at the
// price and with the usable margin of the fill.
QString TradingEngine::createEntry(const SimRequest &r, Ctx &ctx, const QByteArray &type, QByteArray *orderId)
{
    Params p(r);
    const QByteArray accountId = p.text(KeyAccountId, true);
    const QByteArray offerId = p.has(KeySymbol) && !p.has(KeyOfferId) ? p.text(KeySymbol, true) : p.text(KeyOfferId, true);
    const QByteArray side = p.text(KeyBuySell, true);
    double rate = 0;
    p.number(KeyRate, &rate, true);
    int amount = 0;
    p.integer(KeyAmount, &amount, true);
    if (!p.error.isEmpty())
        return p.error;
    const SimAccount *account = accountFor(accountId);
    if (!account)
        return QStringLiteral("Unknown account \"%1\".").arg(latin(accountId));
    const SimInstrument *in = p.has(KeyOfferId) ? instrumentOf(offerId) : m_config.instrumentByName(offerId);
    if (!in)
        return QStringLiteral("Unknown offer \"%1\".").arg(latin(offerId));
    if (side != "B" && side != "S")
        return QStringLiteral("The side must be \"B\" or \"S\", not \"%1\".").arg(latin(side));
    QString e = checkAmount(*in, *account, amount);
    if (!e.isEmpty())
        return e;
    e = checkTradable(*in);
    if (!e.isEmpty())
        return e;
    if (p.has(KeyTradeId) || p.has(KeyNetQuantity) || p.has(KeyRateMin) || p.has(KeyRateMax) || p.has(KeyTrailStep))
        return QStringLiteral("Parameters of another order kind were given with an entry order.");
    QByteArray tif;
    double expire = 0;
    e = readTimeInForce(p, true, &tif, &expire, ctx.ole);
    if (!e.isEmpty())
        return e;
    // Rounded before the comparisons, so the rate that is tested is the rate that is stored.
    rate = roundRate(*in, rate);
    if (!(rate > 0))
        return QStringLiteral("The rate must be above 0.");
    const double market = openPrice(in->offerId, side);
    // A limit entry buys below (sells above) the market; a stop entry buys above (sells below).
    const bool buy = side == "B";
    // At exactly the market price both are false, so neither a limit nor a stop entry is accepted
    // there.
    const bool above = rate > market, below = rate < market;
    // With an ask of 1.1000, a buy at 1.0950 is valid as LE and a buy at 1.1050 as SE. The other
    // way round, the trigger condition would be met already.
    if (type == "LE" && !(buy ? below : above))
        return QStringLiteral("The rate %1 of a %2 limit entry order must be %3 the market %4.")
            .arg(rate).arg(buy ? QStringLiteral("buy") : QStringLiteral("sell"),
                           buy ? QStringLiteral("below") : QStringLiteral("above")).arg(market);
    if (type == "SE" && !(buy ? above : below))
        return QStringLiteral("The rate %1 of a %2 stop entry order must be %3 the market %4.")
            .arg(rate).arg(buy ? QStringLiteral("buy") : QStringLiteral("sell"),
                           buy ? QStringLiteral("above") : QStringLiteral("below")).arg(market);
    double stop = 0, limit = 0;
    if (p.has(KeyRateStop))
        p.number(KeyRateStop, &stop, true);
    if (p.has(KeyRateLimit))
        p.number(KeyRateLimit, &limit, true);
    if (!p.error.isEmpty())
        return p.error;
    stop = stop != 0 ? roundRate(*in, stop) : 0;
    limit = limit != 0 ? roundRate(*in, limit) : 0;
    const double dir = buy ? 1.0 : -1.0;
    if (stop < 0 || limit < 0)
        return QStringLiteral("Stop and limit rates must not be negative.");
    // Measured against the entry rate and not the market, since the position does not exist yet
    // and is planned to start there.
    if (stop != 0 && (stop - rate) * dir >= 0)
        return QStringLiteral("The stop %1 is on the wrong side of the entry rate %2.").arg(stop).arg(rate);
    if (limit != 0 && (limit - rate) * dir <= 0)
        return QStringLiteral("The limit %1 is on the wrong side of the entry rate %2.").arg(limit).arg(rate);

    OrderState o = newOrder(ctx, *account, *in, type, side, amount);
    o.rate = rate;
    o.timeInForce = tif;
    o.expireDate = expire;
    // Reserves the id of the future trade. createStopLimit can find the waiting order by it, and
    // the fill opens the trade under it.
    o.tradeId = nextId(&m_tradeCounter);
    o.workingIndicator = true;
    // Set before the insert, so the entry row shows both rates from its first event and needs no
    // refreshEntryStops.
    o.stop = stop;
    o.limit = limit;
    const bool contingent = stop != 0 || limit != 0;
    // One group id joins the entry with its stop and limit. Without either of them no number is
    // spent.
    const QByteArray group = contingent ? nextId(&m_groupCounter) : QByteArray();
    if (contingent) {
        o.contingencyType = 3;
        o.contingentOrderId = group;
    }
    m_orders.insert(o.orderId, o);
    emitEvent(ctx, OrdersTable, RowInserted, o.orderId, o);
    *orderId = o.orderId;
    auto attach = [&](const QByteArray &t, double r2) {
        // Shares the trade id and the group with the entry, and does not work until the entry
        // fills. Fills, edits, deletions and expiry find it by primaryId, so that field must be
        // set.
        OrderState s = newOrder(ctx, *account, *in, t, opposite(side), amount);
        s.rate = r2;
        s.stage = "C";
        s.tradeId = o.tradeId;
        s.primaryId = o.orderId;
        s.contingencyType = 3;
        s.contingentOrderId = group;
        s.timeInForce = "GTC";
        s.workingIndicator = false;
        m_orders.insert(s.orderId, s);
        emitEvent(ctx, OrdersTable, RowInserted, s.orderId, s);
    };
    if (stop != 0)
        attach("S", stop);
    if (limit != 0)
        attach("L", limit);
    message(ctx, "Order placed",
            QStringLiteral("Order %1 placed: %2 %3 %4 %5 at %6.")
                .arg(latin(o.orderId), latin(type), buy ? QStringLiteral("Buy") : QStringLiteral("Sell"),
                     amountText(amount), latin(in->name), QString::number(rate, 'f', in->digits))
                .toLatin1());
    return {};
}

// Checks the request, gathers the trades to close and then closes them one by one. The side in the
// request is that of the closing order, so a buy position is closed with "S".
QString TradingEngine::createClose(const SimRequest &r, Ctx &ctx, const QByteArray &type, QByteArray *orderId)
{
    Params p(r);
    const QByteArray accountId = p.text(KeyAccountId, true);
    const QByteArray offerId = p.has(KeySymbol) && !p.has(KeyOfferId) ? p.text(KeySymbol, true) : p.text(KeyOfferId, true);
    const QByteArray side = p.text(KeyBuySell, true);
    const QByteArray net = p.text(KeyNetQuantity, false);
    if (!p.error.isEmpty())
        return p.error;
    const SimAccount *account = accountFor(accountId);
    if (!account)
        return QStringLiteral("Unknown account \"%1\".").arg(latin(accountId));
    const SimInstrument *in = p.has(KeyOfferId) ? instrumentOf(offerId) : m_config.instrumentByName(offerId);
    if (!in)
        return QStringLiteral("Unknown offer \"%1\".").arg(latin(offerId));
    if (side != "B" && side != "S")
        return QStringLiteral("The side must be \"B\" or \"S\", not \"%1\".").arg(latin(side));
    if (!net.isEmpty() && net != "Y")
        return QStringLiteral("The net quantity flag must be \"Y\", not \"%1\".").arg(latin(net));
    QString e = checkTradable(*in);
    if (!e.isEmpty())
        return e;
    if (p.has(KeyRateStop) || p.has(KeyRateLimit) || p.has(KeyPegOffsetStop) || p.has(KeyPegOffsetLimit)
        || p.has(KeyTrailStep))
        return QStringLiteral("Stop or limit parameters were given with a close order.");

    // Positions to close: one trade, or with the net-quantity flag every position of the
    // account and offer on the other side.
    QVector<QPair<QByteArray, int>> targets;
    if (net == "Y") {
        if (type != "CM")
            return QStringLiteral("Net quantity closes must be market closes (CM).");
        // Gathered into a list first, because closeTrade removes rows from m_trades and must not
        // run inside this loop.
        for (const TradeState &t : qAsConst(m_trades))
            if (t.accountId == accountId && t.offerId == in->offerId && t.buySell == opposite(side))
                targets.append({t.tradeId, t.amount});
        if (targets.isEmpty())
            return QStringLiteral("There is no %1 position of %2 in account %3 to close.")
                .arg(side == "B" ? QStringLiteral("sell") : QStringLiteral("buy"), latin(in->name), latin(accountId));
    } else {
        const QByteArray tradeId = p.text(KeyTradeId, true);
        int amount = 0;
        p.integer(KeyAmount, &amount, true);
        if (!p.error.isEmpty())
            return p.error;
        auto it = m_trades.constFind(tradeId);
        if (it == m_trades.constEnd())
            return QStringLiteral("Unknown trade \"%1\".").arg(latin(tradeId));
        if (it->accountId != accountId)
            return QStringLiteral("Trade %1 does not belong to account %2.").arg(latin(tradeId), latin(accountId));
        if (it->offerId != in->offerId)
            return QStringLiteral("Trade %1 is not a position of %2.").arg(latin(tradeId), latin(in->name));
        if (it->buySell == side)
            return QStringLiteral("A close order of trade %1 must be on the side opposite the position.").arg(latin(tradeId));
        const int unit = baseUnit(*in, *account);
        // An amount off the unit is accepted when it is the whole position: with a unit of 1,000,
        // a position of 1,500 can be closed in full but not by 500.
        if (amount <= 0 || (amount % unit != 0 && amount != it->amount))
            return QStringLiteral("Amount %1 is not a positive multiple of the base unit %2.")
                .arg(amountText(amount), amountText(unit));
        if (amount > it->amount)
            return QStringLiteral("Amount %1 is above the position's amount %2.").arg(amountText(amount), amountText(it->amount));
        targets.append({tradeId, amount});
    }
    // For the closing side this is the price that closeTrade will take, so the range test below
    // judges the rate of the execution.
    const double market = openPrice(in->offerId, side);
    double rate = 0, rateMin = 0, rateMax = 0;
    if (type == "C") {
        p.number(KeyRate, &rate, true);
        if (!p.error.isEmpty())
            return p.error;
        if (!(rate > 0))
            return QStringLiteral("The rate must be above 0.");
    } else if (type == "CR") {
        p.number(KeyRateMin, &rateMin, true);
        p.number(KeyRateMax, &rateMax, true);
        if (!p.error.isEmpty())
            return p.error;
        if (rateMin > rateMax)
            return QStringLiteral("The lowest rate %1 is above the highest rate %2.").arg(rateMin).arg(rateMax);
        if (market < rateMin || market > rateMax)
            return QStringLiteral("The market rate %1 is outside the range %2 … %3.").arg(market).arg(rateMin).arg(rateMax);
    }
    QByteArray tif;
    double expire = 0;
    // The value is checked and shown on the order rows, while the expiry stays 0 because only
    // entry orders can have one.
    e = readTimeInForce(p, false, &tif, &expire, ctx.ole);
    if (!e.isEmpty())
        return e;

    // A net close makes one order per position, and each is closed before the next one is built,
    // so the book is consistent between them.
    for (const auto &target : qAsConst(targets)) {
        OrderState o = newOrder(ctx, *account, *in, type, side, target.second);
        o.stage = "C";
        o.tradeId = target.first;
        o.rate = type == "C" ? rate : market;
        o.rateMin = rateMin;
        o.rateMax = rateMax;
        o.netQuantity = net == "Y";
        o.timeInForce = tif;
        o.workingIndicator = true;
        m_orders.insert(o.orderId, o);
        emitEvent(ctx, OrdersTable, RowInserted, o.orderId, o);
        // When several orders are made, the id of the first one is reported.
        if (orderId->isEmpty())
            *orderId = o.orderId;
        closeTrade(ctx, target.first, target.second, o, "Position closed");
    }
    return {};
}

// Closes all or part of a trade at the current price, books the result and refreshes the sums. The
// trade id and the closing order are read after rows have been removed, so they must be copies
// outside the tables. An unknown trade or instrument returns without a change.
void TradingEngine::closeTrade(Ctx &ctx, const QByteArray &tradeId, int amount, const OrderState &closingOrder,
                               const QByteArray &reason)
{
    auto it = m_trades.find(tradeId);
    if (it == m_trades.end())
        return;
    const SimInstrument *in = instrumentOf(it->offerId);
    if (!in)
        return;
    const double rate = closePrice(it->offerId, it->buySell);
    // The closing order executes: in the table while it runs, then gone.
    if (m_orders.contains(closingOrder.orderId)) {
        OrderState &o = m_orders[closingOrder.orderId];
        o.status = "E";
        o.statusTime = ctx.ole;
        emitEvent(ctx, OrdersTable, RowUpdated, o.orderId, o);
        // The final state goes into a copy, since the removal destroys the row in the table and
        // the delete event still needs it.
        OrderState done = o;
        done.status = "F";
        done.executionRate = rate;
        done.filledAmount = amount;
        m_orders.remove(done.orderId);
        emitEvent(ctx, OrdersTable, RowDeleted, done.orderId, done);
    }

    // A copy, because the row is erased further down while its fields are needed for the rest, the
    // sums and the message.
    TradeState t = it.value();
    const double dir = t.buySell == "B" ? 1.0 : -1.0;
    const double pips = std::round((rate - t.openRate) * dir / in->pointSize * 10.0) / 10.0;
    // Uses the closed amount and not the whole position: a sell from 1.1050 closed at 1.1020 makes
    // 30.0 pips, and 2,000 units at 0.10 per 1,000 bring 6.00.
    const double gross = std::round(pips * pipCost(*in) * double(amount) / double(in->lotSize) * 100.0) / 100.0;

    ClosedTradeState c;
    c.tradeId = t.tradeId;
    c.accountId = t.accountId;
    c.accountName = t.accountName;
    c.accountKind = t.accountKind;
    c.offerId = t.offerId;
    c.instrument = t.instrument;
    c.amount = amount;
    c.buySell = t.buySell;
    c.grossPl = gross;
    c.commission = 0;
    c.rolloverInterest = 0;
    c.openRate = t.openRate;
    c.openQuoteId = t.openQuoteId;
    c.openTime = t.openTime;
    c.openOrderId = t.openOrderId;
    c.openOrderReqId = t.openOrderReqId;
    c.openOrderRequestTxt = t.openOrderRequestTxt;
    c.closeRate = rate;
    c.closeQuoteId = m_offers.value(t.offerId).quoteId;
    c.closeTime = ctx.ole;
    c.closeOrderId = closingOrder.orderId;
    c.closeOrderReqId = closingOrder.requestId;
    c.closeOrderRequestTxt = closingOrder.requestTxt;
    c.tradeIdOrigin = t.tradeIdOrigin;
    c.valueDate = t.valueDate;
    c.pl = pips;

    // Stops and limits of the position.
    QVector<QByteArray> attached;
    // The ids are gathered now because the loops below remove or change the rows. The closing
    // order is already out of the table, so a stop that was hit is not among them.
    for (const OrderState &o : qAsConst(m_orders))
        if (o.tradeId == tradeId && o.primaryId.isEmpty() && isStopLimitType(o.type))
            attached.append(o.orderId);

    m_trades.erase(it);
    if (amount >= t.amount) {
        emitEvent(ctx, TradesTable, RowDeleted, tradeId, t);
        // No position is left to act on, so the remaining stop or limit is cancelled with it.
        for (const QByteArray &id : qAsConst(attached))
            removeOrder(ctx, id, "C");
    } else {
        // A partial close leaves the rest as a new position.
        TradeState rest = t;
        // The rest needs a new id, because the old one goes to the closed part and m_closed is
        // keyed by trade id.
        rest.tradeId = nextId(&m_tradeCounter);
        // Points to the first trade of the chain: trade 7 closed in part leaves 8 with origin 7,
        // and closing part of 8 leaves 9, again with origin 7.
        rest.tradeIdOrigin = t.tradeIdOrigin.isEmpty() ? t.tradeId : t.tradeIdOrigin;
        rest.amount = t.amount - amount;
        fillTradeColumns(rest);
        c.tradeIdRemain = rest.tradeId;
        emitEvent(ctx, TradesTable, RowDeleted, tradeId, t);
        m_trades.insert(rest.tradeId, rest);
        emitEvent(ctx, TradesTable, RowInserted, rest.tradeId, rest);
        for (const QByteArray &id : qAsConst(attached)) {
            OrderState &o = m_orders[id];
            o.tradeId = rest.tradeId;
            // An attached order may not exceed its position: a stop over 10,000 shrinks to 6,000
            // when 4,000 are closed, while one over 5,000 stays as it is.
            o.amount = std::min(o.amount, rest.amount);
            emitEvent(ctx, OrdersTable, RowUpdated, id, o);
        }
    }
    m_closed.insert(c.tradeId, c);
    emitEvent(ctx, ClosedTradesTable, RowInserted, c.tradeId, c);

    // The result moves from open P/L to the balance. The trade is out of m_trades by now, so
    // updateAccount does not count it twice.
    AccountState &a = m_accounts[t.accountId];
    a.balance = std::round((a.balance + gross) * 100.0) / 100.0;
    // Adds up per account until applyQuotes sees a new trading day.
    m_dayRealised[t.accountId] += gross;
    updateAccount(ctx, t.accountId, true);
    updateSummary(ctx, t.offerId);
    message(ctx, reason,
            QStringLiteral("Trade %1: %2 %3 %4 closed at %5, P/L %6 pips, %7 %8.")
                .arg(latin(tradeId), t.buySell == "B" ? QStringLiteral("Buy") : QStringLiteral("Sell"),
                     amountText(amount), latin(t.instrument), QString::number(rate, 'f', in->digits),
                     QString::number(pips), money(gross), latin(m_config.settings.baseCurrency))
                .toLatin1());
}

// Takes an order out and reports its last state with the given status: "C" when it is cancelled or
// expired, "R" when an entry order could not be filled. An unknown id does nothing. Updating the
// stop and limit columns of the parent is left to the caller.
void TradingEngine::removeOrder(Ctx &ctx, const QByteArray &orderId, const QByteArray &status)
{
    auto it = m_orders.find(orderId);
    if (it == m_orders.end())
        return;
    OrderState o = it.value();
    m_orders.erase(it);
    o.status = status;
    o.statusTime = ctx.ole;
    emitEvent(ctx, OrdersTable, RowDeleted, orderId, o);
}

// Attaches a stop or limit to an open trade or to a waiting entry order. The request names a trade
// id in both cases; trades are searched first, so at most one of the two parent pointers is set.
QString TradingEngine::createStopLimit(const SimRequest &r, Ctx &ctx, const QByteArray &type, QByteArray *orderId)
{
    Params p(r);
    const QByteArray accountId = p.text(KeyAccountId, true);
    const QByteArray tradeId = p.text(KeyTradeId, true);
    const QByteArray side = p.text(KeyBuySell, true);
    int amount = 0;
    p.integer(KeyAmount, &amount, true);
    if (!p.error.isEmpty())
        return p.error;
    const SimAccount *account = accountFor(accountId);
    if (!account)
        return QStringLiteral("Unknown account \"%1\".").arg(latin(accountId));
    if (side != "B" && side != "S")
        return QStringLiteral("The side must be \"B\" or \"S\", not \"%1\".").arg(latin(side));

    // The parent: an open position, or a waiting entry order whose future trade id this is.
    const TradeState *trade = nullptr;
    const OrderState *entry = nullptr;
    auto tit = m_trades.constFind(tradeId);
    if (tit != m_trades.constEnd()) {
        trade = &tit.value();
    } else {
        for (const OrderState &o : qAsConst(m_orders))
            if (o.tradeId == tradeId && isEntryType(o.type)) {
                entry = &o;
                break;
            }
    }
    if (!trade && !entry)
        return QStringLiteral("Unknown trade \"%1\".").arg(latin(tradeId));
    const QByteArray parentAccount = trade ? trade->accountId : entry->accountId;
    const QByteArray parentOffer = trade ? trade->offerId : entry->offerId;
    const QByteArray parentSide = trade ? trade->buySell : entry->buySell;
    if (parentAccount != accountId)
        return QStringLiteral("Trade %1 does not belong to account %2.").arg(latin(tradeId), latin(accountId));
    const SimInstrument *in = instrumentOf(parentOffer);
    if (p.has(KeyOfferId) && p.text(KeyOfferId, false) != parentOffer)
        return QStringLiteral("Trade %1 is not a position of offer %2.").arg(latin(tradeId), latin(p.text(KeyOfferId, false)));
    if (p.has(KeySymbol) && p.text(KeySymbol, false) != in->name)
        return QStringLiteral("Trade %1 is not a position of %2.").arg(latin(tradeId), latin(p.text(KeySymbol, false)));
    if (side == parentSide)
        return QStringLiteral("A %1 order must be on the side opposite its position.")
            .arg(type == "S" ? QStringLiteral("stop") : QStringLiteral("limit"));
    const int parentAmount = trade ? trade->amount : entry->amount;
    // Less than the whole position is allowed; when such an order is hit, only its part is closed.
    if (amount <= 0 || amount > parentAmount)
        return QStringLiteral("Amount %1 must be above 0 and at most the position's amount %2.")
            .arg(amountText(amount), amountText(parentAmount));
    for (const OrderState &o : qAsConst(m_orders)) {
        // S and ST count as the same kind, so a parent can have one stop, fixed or trailing, and
        // one limit.
        const bool same = type == "S" ? isStopType(o.type) : o.type == "L";
        if (!same)
            continue;
        if ((trade && o.tradeId == tradeId && o.primaryId.isEmpty()) || (entry && o.primaryId == entry->orderId))
            return QStringLiteral("Trade %1 already has a %2 order (%3); change that one.")
                .arg(latin(tradeId), type == "S" ? QStringLiteral("stop") : QStringLiteral("limit"), latin(o.orderId));
    }
    QString e = checkTradable(*in);
    if (!e.isEmpty())
        return e;

    double rate = 0;
    QByteArray pegType;
    double pegOffset = 0;
    // What an offset from "O" counts from: the open rate of a position, or the planned rate of an
    // entry order.
    const double base = trade ? trade->openRate : entry->rate;
    if (p.has(KeyPegOffset) || p.has(KeyPegType)) {
        pegType = p.text(KeyPegType, true);
        p.number(KeyPegOffset, &pegOffset, true);
        if (!p.error.isEmpty())
            return p.error;
        if (pegType != "O" && pegType != "M")
            return QStringLiteral("Unknown offset reference \"%1\".").arg(latin(pegType));
        const double ref = pegType == "O" ? base : closePrice(parentOffer, parentSide);
        // The offset is in signed pips: from 1.1000 with a pip of 0.0001, -30 gives 1.0970.
        rate = ref + pegOffset * in->pointSize;
        if (trade)
            pegType.clear(); // a position's peg is resolved now
    } else {
        p.number(KeyRate, &rate, true);
        if (!p.error.isEmpty())
            return p.error;
    }
    rate = roundRate(*in, rate);
    if (!(rate > 0))
        return QStringLiteral("The rate must be above 0.");
    int trail = 0;
    if (p.has(KeyTrailStep)) {
        p.integer(KeyTrailStep, &trail, true);
        if (!p.error.isEmpty())
            return p.error;
        if (trail != 0 && type != "S")
            return QStringLiteral("Only stop orders can trail.");
        // A step of 0 is a fixed stop and 1 a dynamic one; other steps must lie within the
        // configured bounds, both ends included.
        if (trail < 0 || (trail > 1 && (trail < m_config.settings.minTrailingStep || trail > m_config.settings.maxTrailingStep)))
            return QStringLiteral("The trailing step %1 is outside %2 … %3 pips (or 1 for dynamic).")
                .arg(trail).arg(m_config.settings.minTrailingStep).arg(m_config.settings.maxTrailingStep);
    }
    const double dir = parentSide == "B" ? 1.0 : -1.0;
    // A position is measured against the price at which it would close now, an entry order against
    // its own rate.
    const double ref = trade ? closePrice(parentOffer, parentSide) : entry->rate;
    const QString refName = trade ? QStringLiteral("market") : QStringLiteral("entry rate");
    if (type == "S" && (rate - ref) * dir >= 0)
        return QStringLiteral("The stop %1 is on the wrong side of the %2 %3: it must be %4 it.")
            .arg(rate).arg(refName).arg(ref).arg(dir > 0 ? QStringLiteral("below") : QStringLiteral("above"));
    if (type == "L" && (rate - ref) * dir <= 0)
        return QStringLiteral("The limit %1 is on the wrong side of the %2 %3: it must be %4 it.")
            .arg(rate).arg(refName).arg(ref).arg(dir > 0 ? QStringLiteral("above") : QStringLiteral("below"));

    // A trailing step turns S into ST, the type that checkTriggers asks for before it moves a
    // stop.
    OrderState o = newOrder(ctx, *account, *in, trail != 0 ? QByteArray("ST") : type, side, amount);
    o.stage = "C";
    o.rate = rate;
    o.tradeId = tradeId;
    o.timeInForce = "GTC";
    o.trailStep = trail;
    // The price from which the next gain is counted. For a stop on an entry order it is set again
    // when the entry fills.
    o.trailRate = trail != 0 ? closePrice(parentOffer, parentSide) : 0;
    // Still filled only for an entry order, where the peg has to last because the rate it counts
    // from can change with an edit or with the actual fill.
    o.pegType = pegType;
    o.pegOffset = pegType.isEmpty() ? 0 : pegOffset;
    if (entry) {
        // Copied first: non-const access and the insert below can move the rows of m_orders, after
        // which the entry pointer must not be used.
        const QByteArray entryId = entry->orderId;
        OrderState &parent = m_orders[entryId];
        // An entry order placed without stop or limit has no group yet, so the first one attached
        // to it creates the group.
        if (parent.contingentOrderId.isEmpty()) {
            parent.contingentOrderId = nextId(&m_groupCounter);
            parent.contingencyType = 3;
        }
        o.primaryId = entryId;
        o.contingencyType = 3;
        o.contingentOrderId = parent.contingentOrderId;
        o.workingIndicator = false;
        m_orders.insert(o.orderId, o);
        emitEvent(ctx, OrdersTable, RowInserted, o.orderId, o);
        refreshEntryStops(ctx, entryId);
    } else {
        o.workingIndicator = true;
        m_orders.insert(o.orderId, o);
        emitEvent(ctx, OrdersTable, RowInserted, o.orderId, o);
        refreshTradeStops(ctx, tradeId);
    }
    *orderId = o.orderId;
    return {};
}

// Builds the changed row in a copy and writes it back after the last check, so a refusal changes
// nothing. It serves entry orders as well as stops and limits, on positions and on waiting
// entries.
QString TradingEngine::editOrder(const SimRequest &r, Ctx &ctx)
{
    Params p(r);
    const QByteArray orderId = p.text(KeyOrderId, true);
    const QByteArray accountId = p.text(KeyAccountId, true);
    if (!p.error.isEmpty())
        return p.error;
    auto it = m_orders.find(orderId);
    if (it == m_orders.end())
        return QStringLiteral("Unknown order \"%1\".").arg(latin(orderId));
    if (it->accountId != accountId)
        return QStringLiteral("Order %1 does not belong to account %2.").arg(latin(orderId), latin(accountId));
    OrderState o = it.value();
    const SimInstrument *in = instrumentOf(o.offerId);
    const SimAccount *account = accountFor(accountId);
    if (!in || !account)
        return QStringLiteral("Unknown account \"%1\".").arg(latin(accountId));
    if (!isEntryType(o.type) && !isStopLimitType(o.type))
        return QStringLiteral("Order %1 can no longer be changed.").arg(latin(orderId));
    QString e = checkTradable(*in);
    if (!e.isEmpty())
        return e;

    // For a stop or limit exactly one of primary and trade gets set, and the dereferences below
    // depend on that. For an entry order both stay null.
    const OrderState *primary = nullptr;
    if (!o.primaryId.isEmpty()) {
        auto pit = m_orders.constFind(o.primaryId);
        if (pit == m_orders.constEnd())
            return QStringLiteral("Unknown order \"%1\".").arg(latin(o.primaryId));
        primary = &pit.value();
    }
    const TradeState *trade = nullptr;
    if (isStopLimitType(o.type) && !primary) {
        auto tit = m_trades.constFind(o.tradeId);
        if (tit == m_trades.constEnd())
            return QStringLiteral("Unknown trade \"%1\".").arg(latin(o.tradeId));
        trade = &tit.value();
    }

    // Without a new rate the old one still goes through the checks below, so even a change of the
    // amount alone is refused when the market has passed the rate.
    double rate = o.rate;
    if (p.has(KeyPegOffset) || p.has(KeyPegType)) {
        const QByteArray pegType = p.text(KeyPegType, true);
        double pegOffset = 0;
        p.number(KeyPegOffset, &pegOffset, true);
        if (!p.error.isEmpty())
            return p.error;
        if (pegType != "O")
            return QStringLiteral("Unknown offset reference \"%1\".").arg(latin(pegType));
        if (!isStopLimitType(o.type))
            return QStringLiteral("Only stop and limit orders take an offset.");
        const double base = primary ? primary->rate : trade->openRate;
        rate = base + pegOffset * in->pointSize;
        // A peg to a waiting entry is remembered so that it can follow later changes. On an open
        // position the offset is settled here and leaves just a rate.
        if (primary) {
            o.pegType = pegType;
            o.pegOffset = pegOffset;
        }
    } else if (p.has(KeyRate)) {
        p.number(KeyRate, &rate, true);
        if (!p.error.isEmpty())
            return p.error;
        // A plain rate ends the peg; otherwise the next rate change or the fill of the entry order
        // would overwrite it.
        o.pegType.clear();
        o.pegOffset = 0;
    }
    rate = roundRate(*in, rate);
    if (!(rate > 0))
        return QStringLiteral("The rate must be above 0.");
    int amount = o.amount;
    if (p.has(KeyAmount)) {
        p.integer(KeyAmount, &amount, true);
        if (!p.error.isEmpty())
            return p.error;
        // An entry order has to meet the size rules for opening a position, while an attached
        // order only has to fit into its parent.
        if (isEntryType(o.type)) {
            e = checkAmount(*in, *account, amount);
            if (!e.isEmpty())
                return e;
        } else {
            const int parentAmount = trade ? trade->amount : primary->amount;
            if (amount <= 0 || amount > parentAmount)
                return QStringLiteral("Amount %1 must be above 0 and at most the position's amount %2.")
                    .arg(amountText(amount), amountText(parentAmount));
        }
    }
    // The direction of the position and not of the order: a sell stop belongs to a buy position,
    // so the side of an attached order is turned round.
    const bool buy = (isEntryType(o.type) ? o.buySell : opposite(o.buySell)) == "B";
    const double dir = buy ? 1.0 : -1.0;
    if (isEntryType(o.type)) {
        const double market = openPrice(o.offerId, o.buySell);
        // A buy limit entry has to lie below the ask, which makes the product negative. A rate
        // equal to the market gives 0 and is refused, as in createEntry.
        if (o.type == "LE" && (rate - market) * dir >= 0)
            return QStringLiteral("The rate %1 of a %2 limit entry order must be %3 the market %4.")
                .arg(rate).arg(buy ? QStringLiteral("buy") : QStringLiteral("sell"),
                               buy ? QStringLiteral("below") : QStringLiteral("above")).arg(market);
        if (o.type == "SE" && (rate - market) * dir <= 0)
            return QStringLiteral("The rate %1 of a %2 stop entry order must be %3 the market %4.")
                .arg(rate).arg(buy ? QStringLiteral("buy") : QStringLiteral("sell"),
                               buy ? QStringLiteral("above") : QStringLiteral("below")).arg(market);
    } else {
        const double ref = primary ? primary->rate : closePrice(o.offerId, trade->buySell);
        if (isStopType(o.type) && (rate - ref) * dir >= 0)
            return QStringLiteral("The stop %1 is on the wrong side of %2: it must be %3 it.")
                .arg(rate).arg(ref).arg(buy ? QStringLiteral("below") : QStringLiteral("above"));
        if (o.type == "L" && (rate - ref) * dir <= 0)
            return QStringLiteral("The limit %1 is on the wrong side of %2: it must be %3 it.")
                .arg(rate).arg(ref).arg(buy ? QStringLiteral("above") : QStringLiteral("below"));
    }
    if (p.has(KeyTrailStep)) {
        int trail = 0;
        p.integer(KeyTrailStep, &trail, true);
        if (!p.error.isEmpty())
            return p.error;
        if (trail != 0 && !isStopType(o.type))
            return QStringLiteral("Only stop orders can trail.");
        if (trail < 0 || (trail > 1 && (trail < m_config.settings.minTrailingStep || trail > m_config.settings.maxTrailingStep)))
            return QStringLiteral("The trailing step %1 is outside %2 … %3 pips (or 1 for dynamic).")
                .arg(trail).arg(m_config.settings.minTrailingStep).arg(m_config.settings.maxTrailingStep);
        if (isStopType(o.type)) {
            o.trailStep = trail;
            // A step of 0 turns a trailing stop back into a fixed one, and another step starts
            // trailing from the current closing price. The order is opposite to its position, so
            // its side is reversed to find that price.
            o.type = trail != 0 ? "ST" : "S";
            o.trailRate = trail != 0 ? closePrice(o.offerId, opposite(o.buySell)) : 0;
        }
    }

    // Saved because the row is overwritten next, and pegged orders need to move only when the rate
    // really changed.
    const double oldRate = o.rate;
    o.rate = rate;
    o.amount = amount;
    // This also gives a DAY order a new day, because checkExpiry takes the day of an order from
    // statusTime.
    o.statusTime = ctx.ole;
    it.value() = o;
    emitEvent(ctx, OrdersTable, RowUpdated, orderId, o);
    if (isEntryType(o.type)) {
        // Pegged stops and limits follow their entry order.
        if (oldRate != rate) {
            for (auto oit = m_orders.begin(); oit != m_orders.end(); ++oit) {
                if (oit->primaryId != orderId || oit->pegType != "O")
                    continue;
                // Moving an entry from 1.1000 to 1.0950 takes a stop pegged at -30 pips from
                // 1.0970 to 1.0920. Attached orders with a plain rate stay where they are.
                oit->rate = roundRate(*in, rate + oit->pegOffset * in->pointSize);
                emitEvent(ctx, OrdersTable, RowUpdated, oit->orderId, *oit);
            }
        }
        // Runs after the pegged orders have moved, so that the entry row takes over their new
        // rates.
        refreshEntryStops(ctx, orderId);
    } else if (primary) {
        refreshEntryStops(ctx, o.primaryId);
    } else {
        refreshTradeStops(ctx, o.tradeId);
    }
    return {};
}

// Removes the order and tidies up around it: an entry takes its stops and limits along, and for an
// attached order the parent's column is cleared. Neither price nor market state is checked, so an
// order can be deleted while the market is closed.
QString TradingEngine::deleteOrder(const SimRequest &r, Ctx &ctx)
{
    Params p(r);
    const QByteArray orderId = p.text(KeyOrderId, true);
    const QByteArray accountId = p.text(KeyAccountId, true);
    if (!p.error.isEmpty())
        return p.error;
    auto it = m_orders.constFind(orderId);
    if (it == m_orders.constEnd())
        return QStringLiteral("Unknown order \"%1\".").arg(latin(orderId));
    if (it->accountId != accountId)
        return QStringLiteral("Order %1 does not belong to account %2.").arg(latin(orderId), latin(accountId));
    // Copied because the row is gone by the time its type and its parent are needed.
    const OrderState o = it.value();
    removeOrder(ctx, orderId, "C");
    if (isEntryType(o.type)) {
        // Ids are gathered first, since removeOrder must not change m_orders during a loop over
        // it.
        QVector<QByteArray> attached;
        for (const OrderState &a : qAsConst(m_orders))
            if (a.primaryId == orderId)
                attached.append(a.orderId);
        for (const QByteArray &id : qAsConst(attached))
            removeOrder(ctx, id, "C");
    } else if (!o.primaryId.isEmpty()) {
        refreshEntryStops(ctx, o.primaryId);
    } else {
        refreshTradeStops(ctx, o.tradeId);
    }
    message(ctx, "Order deleted", QStringLiteral("Order %1 deleted.").arg(latin(orderId)).toLatin1());
    return {};
}

QString TradingEngine::setSubscription(const SimRequest &r, Ctx &ctx)
{
    Params p(r);
    const QByteArray status = p.text(KeySubscriptionStatus, true);
    const QByteArray offerId = p.text(KeyOfferId, true);
    if (!p.error.isEmpty())
        return p.error;
    auto it = m_offers.find(offerId);
    if (it == m_offers.end())
        return QStringLiteral("Unknown offer \"%1\".").arg(latin(offerId));
    if (status != "T" && status != "D" && status != "V")
        return QStringLiteral("Unknown subscription status \"%1\".").arg(latin(status));
    // Leaving "T" is refused while the offer is in use, because checkTradable would then block
    // closing its positions and changing its orders.
    if (status != "T") {
        for (const TradeState &t : qAsConst(m_trades))
            if (t.offerId == offerId)
                return QStringLiteral("%1 has open positions and cannot be unsubscribed.").arg(latin(it->instrument));
        for (const OrderState &o : qAsConst(m_orders))
            if (o.offerId == offerId)
                return QStringLiteral("%1 has orders and cannot be unsubscribed.").arg(latin(it->instrument));
    }
    if (it->subscriptionStatus != status) {
        // An offer at "D" has been sent no price updates, so a receiver's copy is out of date and
        // the whole row has to go out. Otherwise the id and the new status are enough.
        const bool wasSilent = it->subscriptionStatus == "D";
        it->subscriptionStatus = status;
        // emitEvent does not raise the revision for offers, but the subscription is part of the
        // kept book.
        ++m_revision;
        emitEvent(ctx, OffersTable, RowUpdated, offerId, *it,
                  wasSilent ? AllOfferColumns
                            : (quint64(1) << OfferIdColumn) | (quint64(1) << SubscriptionStatusColumn));
    }
    return {};
}

// Revalues the trades at the stored prices without sending them, then sends the accounts whose
// figures changed.
QString TradingEngine::updateMargin(Ctx &ctx)
{
    for (auto it = m_trades.begin(); it != m_trades.end(); ++it)
        fillTradeColumns(it.value());
    // values() returns a copy, so updateAccount can write to m_accounts during the loop.
    for (const AccountState &a : m_accounts.values())
        updateAccount(ctx, a.accountId, false);
    return {};
}

// ---- price moves ----------------------------------------------------------------------------

QVector<TableEvent> TradingEngine::setMarketOpen(bool open, qint64 nowMs)
{
    QVector<TableEvent> events;
    // Repeating the present state sends nothing, so the market messages appear once per change.
    if (open == m_marketOpen)
        return events;
    m_marketOpen = open;
    Ctx ctx;
    ctx.now = nowMs;
    ctx.ole = msToOle(nowMs);
    ctx.events = &events;
    for (auto it = m_offers.begin(); it != m_offers.end(); ++it) {
        const SimInstrument *in = instrumentOf(it.key());
        const QByteArray status = (open && in && in->tradingStatus == "O") ? "O" : "C";
        if (it->tradingStatus != status) {
            it->tradingStatus = status;
            emitEvent(ctx, OffersTable, RowUpdated, it.key(), *it,
                      (quint64(1) << OfferIdColumn) | (quint64(1) << TradingStatusColumn));
        }
    }
    message(ctx, open ? "Market open" : "Market closed",
            open ? "The market is open." : "The market is closed for the weekend.");
    return events;
}

QVector<TableEvent> TradingEngine::applyQuotes(const QVector<Quote> &quotes, qint64 nowMs)
{
    QVector<TableEvent> events;
    Ctx ctx;
    ctx.now = nowMs;
    ctx.ole = msToOle(nowMs);
    ctx.events = &events;
    const qint64 day = MarketCalendar::tradingDay(nowMs);
    // Done before triggers and margin calls, so a trade closed by the first tick of a new day
    // counts for that day.
    if (day != m_day) {
        m_day = day;
        m_dayRealised.clear();
    }
    // Offers whose bid or ask changed. Triggers are checked for these alone, and trades in other
    // offers are revalued only if their pip cost moved.
    QSet<QByteArray> moved;
    QVector<QPair<QByteArray, quint64>> updates; // offer id, columns carried
    for (const Quote &q : quotes) {
        const SimInstrument &in = m_config.instruments.at(q.instrument);
        OfferState &o = m_offers[in.offerId];
        // Bit n stands for column n. Id, time and quote id go with each update; the others are
        // added when they differ, which has to be tested before the new values are stored.
        quint64 mask = (quint64(1) << OfferIdColumn) | (quint64(1) << TimeColumn) | (quint64(1) << QuoteIdColumn);
        if (o.bid != q.bid)
            mask |= quint64(1) << BidColumn;
        if (o.ask != q.ask)
            mask |= quint64(1) << AskColumn;
        if (o.low != q.low)
            mask |= quint64(1) << LowColumn;
        if (o.high != q.high)
            mask |= quint64(1) << HighColumn;
        if (o.volume != q.volume)
            mask |= quint64(1) << VolumeColumn;
        const bool priceChanged = o.bid != q.bid || o.ask != q.ask;
        o.bid = q.bid;
        o.ask = q.ask;
        o.low = q.low;
        o.high = q.high;
        o.volume = q.volume;
        o.time = ctx.ole;
        // The quote id is the time of the tick in milliseconds, so the offers of one tick share
        // it.
        o.quoteId = QByteArray::number(nowMs);
        updates.append({o.offerId, mask});
        if (priceChanged)
            moved.insert(o.offerId);
    }
    // A pip cost moves with the pair that converts its instrument's quote currency. It goes out
    // with the offer's own update: every tick quotes every instrument, and an offer update
    // without a quote would reach the price stream as a repeated tick.
    const QSet<QByteArray> repriced = updatePipCosts();
    for (auto &u : updates)
        if (repriced.contains(u.first))
            u.second |= quint64(1) << PipCostColumn;
    // Offers that are not subscribed get no updates (their row is sent whole again when they
    // are subscribed).
    for (const auto &u : qAsConst(updates)) {
        const OfferState &o = m_offers[u.first];
        if (o.subscriptionStatus != "D")
            emitEvent(ctx, OffersTable, RowUpdated, o.offerId, o, u.second);
    }
    // While the market is closed, prices are stored and sent, but orders, trades and accounts are
    // left alone.
    if (!m_marketOpen)
        return events;
    // Comes before the revaluation, so trades closed here are not updated once more, and trades
    // opened here take part in it.
    for (const QByteArray &offerId : qAsConst(moved))
        checkTriggers(ctx, offerId);
    checkExpiry(ctx);
    // Positions, summaries and accounts follow the new prices.
    QSet<QByteArray> accounts;
    for (auto it = m_trades.begin(); it != m_trades.end(); ++it) {
        // A changed pip cost is enough to revalue a trade, since money P/L and margin depend on it
        // even when its own price stands still.
        if (!moved.contains(it->offerId) && !repriced.contains(it->offerId))
            continue;
        const TradeState before = it.value();
        fillTradeColumns(it.value());
        if (before.close != it->close || before.grossPl != it->grossPl || before.pl != it->pl
            || before.usedMargin != it->usedMargin)
            emitEvent(ctx, TradesTable, RowUpdated, it.key(), it.value());
        accounts.insert(it->accountId);
    }
    // An offer can be in both sets; the union handles it once.
    for (const QByteArray &offerId : moved + repriced)
        if (m_summaries.contains(offerId))
            updateSummary(ctx, offerId);
    for (const QByteArray &a : qAsConst(accounts))
        updateAccount(ctx, a, false);
    // Comes last because it decides by the usable margin that updateAccount has just stored.
    checkMarginCalls(ctx);
    return events;
}

// Works in two rounds, entry fills first and then stops and limits, so a stop that starts working
// on a fill is tested against the same prices. In both rounds the hits are collected before they
// are acted on, because acting on them changes m_orders.
void TradingEngine::checkTriggers(Ctx &ctx, const QByteArray &offerId)
{
    const OfferState *offerRow = offer(offerId);
    if (!offerRow || offerRow->tradingStatus != "O")
        return;
    const SimInstrument *in = instrumentOf(offerId);
    // Entry orders.
    QVector<QByteArray> fills;
    for (const OrderState &o : qAsConst(m_orders)) {
        if (o.offerId != offerId || !isEntryType(o.type))
            continue;
        const double market = o.buySell == "B" ? offerRow->ask : offerRow->bid;
        const bool buy = o.buySell == "B";
        // A buy LE at 1.0950 fills once the ask is 1.0950 or less, and a buy SE at 1.1050 once the
        // ask is 1.1050 or more; for sells the bid and the reversed comparisons apply.
        const bool hit = o.type == "LE" ? (buy ? market <= o.rate : market >= o.rate)
                                        : (buy ? market >= o.rate : market <= o.rate);
        if (hit)
            fills.append(o.orderId);
    }
    for (const QByteArray &id : qAsConst(fills)) {
        if (!m_orders.contains(id))
            continue;
        // A copy, since a rejection and a fill both remove the row.
        OrderState o = m_orders.value(id);
        const SimAccount *account = m_config.account(o.accountId);
        // The fill takes the current price and not the order's rate, so after a jump it can be
        // better than the rate for LE and worse for SE.
        const double fill = openPrice(offerId, o.buySell);
        // Earlier fills in this loop have already used up margin, so an order can fail here
        // although it would have fitted on its own.
        if (!account || !checkMargin(*in, *account, o.amount, fill).isEmpty()) {
            // There is no second try on the next tick: the order is removed, and its stops and
            // limits go with it.
            removeOrder(ctx, id, "R");
            QVector<QByteArray> attached;
            for (const OrderState &a : qAsConst(m_orders))
                if (a.primaryId == id)
                    attached.append(a.orderId);
            for (const QByteArray &aid : qAsConst(attached))
                removeOrder(ctx, aid, "C");
            message(ctx, "Order rejected",
                    QStringLiteral("Order %1 was not filled: not enough usable margin.").arg(latin(id)).toLatin1());
            continue;
        }
        openTrade(ctx, m_orders[id], fill, o.tradeId);
        // Its stops and limits start working on the new position.
        bool any = false;
        for (auto it = m_orders.begin(); it != m_orders.end(); ++it) {
            if (it->primaryId != id)
                continue;
            // The peg now counts from the real fill: an entry at 1.1000 that fills at 1.1004 puts
            // a stop of -30 pips at 1.0974.
            if (it->pegType == "O")
                it->rate = roundRate(*in, fill + it->pegOffset * in->pointSize);
            it->pegType.clear();
            it->pegOffset = 0;
            // Clearing this field makes the order a working one: the loop over stops below,
            // refreshTradeStops and closeTrade pass over orders that still have it.
            it->primaryId.clear();
            it->contingencyType = 0;
            it->contingentOrderId.clear();
            it->workingIndicator = true;
            // Trailing starts from the closing price at the moment of the fill; the side of the
            // entry is the side of the new position.
            if (it->trailStep != 0)
                it->trailRate = closePrice(offerId, o.buySell);
            emitEvent(ctx, OrdersTable, RowUpdated, it.key(), it.value());
            any = true;
        }
        if (any)
            refreshTradeStops(ctx, o.tradeId);
        updateAccount(ctx, o.accountId, true);
        updateSummary(ctx, offerId);
        message(ctx, "Order filled",
                QStringLiteral("Order %1 filled: %2 %3 %4 at %5.")
                    .arg(latin(id), o.buySell == "B" ? QStringLiteral("Buy") : QStringLiteral("Sell"),
                         amountText(o.amount), latin(in->name), QString::number(fill, 'f', in->digits))
                    .toLatin1());
    }

    // Trailing stops move, then stops and limits close their positions.
    QVector<QByteArray> hits;
    for (auto it = m_orders.begin(); it != m_orders.end(); ++it) {
        OrderState &o = it.value();
        if (o.offerId != offerId || !isStopLimitType(o.type) || !o.primaryId.isEmpty())
            continue;
        auto tit = m_trades.constFind(o.tradeId);
        if (tit == m_trades.constEnd())
            continue;
        const bool buyPos = tit->buySell == "B";
        // The price at which the position would close, so a buy's stop and limit are judged by the
        // bid although it was opened at the ask.
        const double market = buyPos ? offerRow->bid : offerRow->ask;
        const double dir = buyPos ? 1.0 : -1.0;
        if (o.type == "ST" && o.trailStep != 0) {
            // Counted from trailRate, the reference of the last move, and not from the open rate.
            // It is negative while the market goes against the position.
            const double gain = (market - o.trailRate) * dir;
            double move = 0;
            // Step 1 follows each gain in full. A larger step moves in whole steps: with 10 pips a
            // gain of 25 moves the stop by 20, and the other 5 count towards the next move.
            if (o.trailStep == 1)
                move = gain > 0 ? gain : 0;
            else if (gain >= o.trailStep * in->pointSize)
                move = std::floor(gain / (o.trailStep * in->pointSize)) * o.trailStep * in->pointSize;
            // A stop moves only in the position's favour. The rate and its reference go by the
            // same distance, which keeps the gap between them.
            if (move > 0) {
                o.rate = roundRate(*in, o.rate + move * dir);
                o.trailRate = roundRate(*in, o.trailRate + move * dir);
                emitEvent(ctx, OrdersTable, RowUpdated, o.orderId, o);
                refreshTradeStops(ctx, o.tradeId);
            }
        }
        // Tested after the move, with the new rate. A buy's stop is hit at or below its rate and
        // its limit at or above; the direction factor mirrors this for a sell.
        const bool hit = isStopType(o.type) ? (market - o.rate) * dir <= 0 : (market - o.rate) * dir >= 0;
        if (hit)
            hits.append(o.orderId);
    }
    for (const QByteArray &id : qAsConst(hits)) {
        // Closing a position by one order cancels the other order attached to it, so a later id in
        // the list may be gone.
        if (!m_orders.contains(id))
            continue;
        // Read afresh, because a partial close by an earlier hit gives the orders that remain a
        // new trade id and perhaps a smaller amount.
        const OrderState o = m_orders.value(id);
        if (!m_trades.contains(o.tradeId))
            continue;
        // The order may cover less than the position; the rest then stays open as a new trade.
        const int amount = std::min(o.amount, m_trades.value(o.tradeId).amount);
        closeTrade(ctx, o.tradeId, amount, o, isStopType(o.type) ? "Stop hit" : "Limit hit");
    }
}

// Removes entry orders whose time is up; stops and limits are GTC and go with their parent.
// applyQuotes calls this after the triggers, so an order that is hit on the tick of its expiry
// still fills.
void TradingEngine::checkExpiry(Ctx &ctx)
{
    QVector<QByteArray> expired;
    for (const OrderState &o : qAsConst(m_orders)) {
        if (!isEntryType(o.type))
            continue;
        // The moment of expiry itself already counts as expired. An expiry of 0 means none was
        // set.
        if (o.timeInForce == "GTD" && o.expireDate > 0 && ctx.ole >= o.expireDate)
            expired.append(o.orderId);
        else if (o.timeInForce == "DAY" && MarketCalendar::tradingDay(oleToMs(o.statusTime)) != m_day)
            expired.append(o.orderId);
    }
    for (const QByteArray &id : qAsConst(expired)) {
        removeOrder(ctx, id, "C");
        QVector<QByteArray> attached;
        for (const OrderState &a : qAsConst(m_orders))
            if (a.primaryId == id)
                attached.append(a.orderId);
        for (const QByteArray &aid : qAsConst(attached))
            removeOrder(ctx, aid, "C");
        message(ctx, "Order expired", QStringLiteral("Order %1 expired.").arg(latin(id)).toLatin1());
    }
}

// Closes the positions of an account whose equity has fallen below its used margin. This does not
// depend on the flag from updateAccount, which is set by the configured level.
void TradingEngine::checkMarginCalls(Ctx &ctx)
{
    // Loops over a copy of the rows, because closeTrade rewrites the account each time.
    for (const AccountState &a : m_accounts.values()) {
        // A usable margin of exactly 0 is still tolerated: with 300 of used margin, an equity of
        // 300.00 stays open and 299.99 closes everything.
        if (a.usedMargin <= 0 || a.usableMargin >= 0)
            continue;
        // Out of usable margin: the broker closes every position of the account.
        QVector<QByteArray> ids;
        for (const TradeState &t : qAsConst(m_trades))
            if (t.accountId == a.accountId)
                ids.append(t.tradeId);
        // Sent ahead of the closings, so the reason stands before the messages of the single
        // trades.
        message(ctx, "Margin call",
                QStringLiteral("Account %1 ran out of usable margin; its positions are closed.").arg(latin(a.accountId)).toLatin1());
        for (const QByteArray &id : qAsConst(ids)) {
            const TradeState t = m_trades.value(id);
            const SimAccount *account = m_config.account(t.accountId);
            const SimInstrument *in = instrumentOf(t.offerId);
            if (!account || !in)
                continue;
            // Each trade gets a CM order of its own, so the closing leaves the same kinds of rows
            // and events as one that was requested.
            OrderState o = newOrder(ctx, *account, *in, "CM", opposite(t.buySell), t.amount);
            o.stage = "C";
            o.tradeId = id;
            o.rate = closePrice(t.offerId, t.buySell);
            m_orders.insert(o.orderId, o);
            emitEvent(ctx, OrdersTable, RowInserted, o.orderId, o);
            closeTrade(ctx, id, t.amount, o, "Margin call");
        }
    }
}

} // namespace simbroker
