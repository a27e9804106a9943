#pragma once

#include "platform/simbroker/PipCostTable.h"
#include "platform/simbroker/SimBook.h"
#include "platform/simbroker/SimConfig.h"
#include "platform/simbroker/SimRequest.h"
#include "platform/simbroker/SimRows.h"

#include <QMap>
#include <QSet>
#include <QVector>
#include <functional>

namespace simbroker {

// The broker's books: the seven tables, the requests that change them and what price moves
// trigger (entry orders, stops and limits, trailing, expiry, margin). Not thread-safe; the
// owner serialises calls.
class TradingEngine
{
public:
    explicit TradingEngine(const SimConfig &config);

    struct Quote
    {
        int instrument = 0;    // index in the configuration
        double bid = 0;
        double ask = 0;
        double low = 0;
        double high = 0;
        int volume = 0;
    };

    // Sets the opening quotes (no events).
    void initQuotes(const QVector<Quote> &quotes, qint64 nowMs, bool open);
    // New quotes at `nowMs`; returns the offer updates followed by everything they triggered.
    QVector<TableEvent> applyQuotes(const QVector<Quote> &quotes, qint64 nowMs);
    // Opens or closes trading (the weekend break).
    QVector<TableEvent> setMarketOpen(bool open, qint64 nowMs);
    bool isMarketOpen() const { return m_marketOpen; }

    // Accounts the logged-in user may trade; empty = all.
    void setAllowedAccounts(const QVector<QByteArray> &ids) { m_allowedAccounts = ids; }

    // Runs one request (not a batch). `user` is the logged-in user for ChangePassword.
    RequestResult execute(const SimRequest &request, qint64 nowMs);
    // Set by the owner: called for ChangePassword with the new password; returns an error text or "".
    std::function<QString(const QByteArray &newPassword)> changePasswordHandler;

    QVector<OfferState> offers() const { return m_offers.values().toVector(); }
    QVector<AccountState> accounts() const { return m_accounts.values().toVector(); }
    QVector<OrderState> orders() const { return m_orders.values().toVector(); }
    QVector<TradeState> trades() const { return m_trades.values().toVector(); }
    QVector<ClosedTradeState> closedTrades() const { return m_closed.values().toVector(); }
    QVector<MessageState> messages() const { return m_messages.values().toVector(); }
    QVector<SummaryState> summaries() const { return m_summaries.values().toVector(); }

    // Puts back the rows kept between runs: P/L, margin and summaries are worked out again
    // from the current quotes (set them first). No events.
    void restore(const SimBook &book);
    // The kept rows as shared copies of the engine's own tables: taking them costs a few
    // reference counts, so the owner holds its lock only for that and builds the book after.
    struct KeptRows
    {
        QMap<QByteArray, AccountState> accounts;
        QMap<QByteArray, OrderState> orders;
        QMap<QByteArray, TradeState> trades;
        QMap<QByteArray, ClosedTradeState> closedTrades;
        QMap<QByteArray, MessageState> messages;
        QHash<QByteArray, QByteArray> subscriptions;
        qint64 orderCounter = 0, tradeCounter = 0, messageCounter = 0, groupCounter = 0, day = 0;
        QHash<QByteArray, double> dayRealised;
        SimBook book() const;
    };
    KeptRows rows() const;
    // A fresh account as the configuration describes it; id counters go on so no id is reused.
    void resetBooks();
    // Grows with every change a kept book would show (not with price moves alone).
    quint64 revision() const { return m_revision; }
    // Adds a row to the messages table without events (it is read at the next table load).
    void postMessage(const QByteArray &subject, const QByteArray &text, qint64 nowMs);

    const OfferState *offer(const QByteArray &offerId) const;
    // In account money, at the instrument's current pip cost.
    double marginFor(const SimInstrument &instrument, const SimAccount &account, int amount, double price) const;
    int baseUnit(const SimInstrument &instrument, const SimAccount &account) const;

private:
    struct Ctx
    {
        qint64 now = 0;
        double ole = 0;
        QVector<TableEvent> *events = nullptr;
        QByteArray requestId;
    };

    // Request handlers; return an error text or empty on success.
    QString createOrder(const SimRequest &r, Ctx &ctx, QByteArray *orderId);
    QString createMarket(const SimRequest &r, Ctx &ctx, const QByteArray &type, QByteArray *orderId);
    QString createEntry(const SimRequest &r, Ctx &ctx, const QByteArray &type, QByteArray *orderId);
    QString createClose(const SimRequest &r, Ctx &ctx, const QByteArray &type, QByteArray *orderId);
    QString createStopLimit(const SimRequest &r, Ctx &ctx, const QByteArray &type, QByteArray *orderId);
    QString editOrder(const SimRequest &r, Ctx &ctx);
    QString deleteOrder(const SimRequest &r, Ctx &ctx);
    QString setSubscription(const SimRequest &r, Ctx &ctx);
    QString updateMargin(Ctx &ctx);

    // Effects.
    void openTrade(Ctx &ctx, OrderState &opening, double fillRate, const QByteArray &tradeId);
    // Closes `amount` of a trade at market; `closingOrder` is the order that closes it.
    void closeTrade(Ctx &ctx, const QByteArray &tradeId, int amount, const OrderState &closingOrder,
                    const QByteArray &reason);
    void removeOrder(Ctx &ctx, const QByteArray &orderId, const QByteArray &status);
    void refreshTradeStops(Ctx &ctx, const QByteArray &tradeId);
    void refreshEntryStops(Ctx &ctx, const QByteArray &orderId);
    void updateAccount(Ctx &ctx, const QByteArray &accountId, bool force);
    void updateSummary(Ctx &ctx, const QByteArray &offerId);
    void message(Ctx &ctx, const QByteArray &subject, const QByteArray &text);
    void checkTriggers(Ctx &ctx, const QByteArray &offerId);
    void checkExpiry(Ctx &ctx);
    void checkMarginCalls(Ctx &ctx);

    // Lookups and checks.
    const SimInstrument *instrumentOf(const QByteArray &offerId) const;
    const SimAccount *accountFor(const QByteArray &id) const;
    QString checkTradable(const SimInstrument &instrument) const;
    QString checkAmount(const SimInstrument &instrument, const SimAccount &account, int amount) const;
    QString checkMargin(const SimInstrument &instrument, const SimAccount &account, int amount, double price) const;
    double closePrice(const QByteArray &offerId, const QByteArray &side) const; // price a position of that side closes at
    double openPrice(const QByteArray &offerId, const QByteArray &side) const;  // price a new order of that side fills at
    double roundRate(const SimInstrument &instrument, double rate) const;
    OrderState newOrder(Ctx &ctx, const SimAccount &account, const SimInstrument &instrument, const QByteArray &type,
                        const QByteArray &side, int amount);
    QByteArray nextId(qint64 *counter);
    void fillTradeColumns(TradeState &t) const;
    // The offers' pip costs follow the current rates; returns the offers whose pip cost changed.
    QSet<QByteArray> updatePipCosts();
    double pipCost(const SimInstrument &instrument) const;

    void initAccounts();
    void emitEvent(Ctx &ctx, int table, int kind, const QByteArray &id, const AnyRow &row,
                   quint64 mask = ~quint64(0));

    const SimConfig &m_config;
    PipCostTable m_pipCosts;
    QVector<QByteArray> m_allowedAccounts;
    bool m_marketOpen = true;
    QMap<QByteArray, OfferState> m_offers;
    QMap<QByteArray, AccountState> m_accounts;
    QMap<QByteArray, OrderState> m_orders;
    QMap<QByteArray, TradeState> m_trades;
    QMap<QByteArray, ClosedTradeState> m_closed;
    QMap<QByteArray, MessageState> m_messages;
    QMap<QByteArray, SummaryState> m_summaries;
    QHash<QByteArray, int> m_instrumentIndex;   // offer id -> config index
    QHash<QByteArray, double> m_dayRealised;     // account -> realised P/L of the trading day
    qint64 m_day = 0;
    qint64 m_orderCounter = 10000000;
    qint64 m_tradeCounter = 20000000;
    qint64 m_messageCounter = 30000000;
    qint64 m_groupCounter = 40000000;
    quint64 m_revision = 0;
};

} // namespace simbroker
