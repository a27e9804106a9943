/*
 * Stands in for a live trading session so that table code can be tested without a broker. The
 * session holds real table models, which tests fill with records built by the fixture functions,
 * and its state is plain public fields that a test sets directly. Commands go to a recorder that
 * turns each accepted one into a line of text. Trade commands succeed only for ids a test has
 * listed as known beforehand, so that list has to be filled before a command is expected to be
 * logged.
 */
#pragma once

#include "marketdata/DailyOpenSource.h"
#include "marketdata/SessionState.h"
#include "tables/AccountTableProxyModel.h"
#include "tables/ClosedTradeTableProxyModel.h"
#include "tables/MessageTableProxyModel.h"
#include "tables/OfferTableProxyModel.h"
#include "tables/OrderTableProxyModel.h"
#include "tables/SummaryTableProxyModel.h"
#include "tables/TableSession.h"
#include "tables/TradeCommands.h"
#include "tables/TradeTableProxyModel.h"

#include <QObject>
#include <QStringList>

class HistoricalOffer;

// Records every command as one line of text, so tests compare what would have been sent.
class FakeTradeCommands : public TradeCommands
{
public:
    // Accepted commands in the order they were given, with arguments separated by spaces.
    QStringList calls;
    // Ids that commands on a single trade accept. It starts empty, so until a test fills it those
    // commands all return false.
    QList<QByteArray> knownTrades;

    bool closeTrade(const QByteArray &tradeId, int amount) override
    {
        // Closing 5000 of a known trade T1 is logged as "closeTrade T1 5000".
        return record(tradeId, QStringLiteral("closeTrade %1 %2").arg(QString::fromUtf8(tradeId)).arg(amount));
    }
    bool closeTradePartial(const QByteArray &tradeId, double percent) override
    {
        // QString prints a double in its shortest form by default, so 50.0 is logged as "50" and
        // expected texts must leave out the decimals.
        return record(tradeId, QStringLiteral("closeTradePartial %1 %2").arg(QString::fromUtf8(tradeId)).arg(percent));
    }
    bool breakEvenStop(const QByteArray &tradeId) override
    {
        return record(tradeId, QStringLiteral("breakEvenStop %1").arg(QString::fromUtf8(tradeId)));
    }
    bool moveStopFromEntryInPips(const QByteArray &tradeId, double pips) override
    {
        return record(tradeId, QStringLiteral("moveStopFromEntryInPips %1 %2").arg(QString::fromUtf8(tradeId)).arg(pips));
    }
    bool moveLimitFromEntryInPips(const QByteArray &tradeId, double pips) override
    {
        return record(tradeId, QStringLiteral("moveLimitFromEntryInPips %1 %2").arg(QString::fromUtf8(tradeId)).arg(pips));
    }
    bool moveStopLimitOrderRate(const QByteArray &tradeId, double rate, const QByteArray &orderType) override
    {
        // Ten significant digits instead of the default six, which would round a rate of 1.234567
        // to 1.23457. Trailing zeros still drop out, so 1.10500 is logged as "1.105".
        return record(tradeId, QStringLiteral("moveStopLimitOrderRate %1 %2 %3")
                                   .arg(QString::fromUtf8(tradeId))
                                   .arg(rate, 0, 'g', 10)
                                   .arg(QString::fromUtf8(orderType)));
    }
    void closeAllTradesByOfferId(const QByteArray &offerId) override
    {
        // Commands for a whole offer, and those for orders, have no result to report. They skip
        // the known-trade check and are logged whatever the id.
        calls << QStringLiteral("closeAllTradesByOfferId %1").arg(QString::fromUtf8(offerId));
    }
    void closeAllTradesByTypeOfferId(const QByteArray &offerId, int buySell) override
    {
        calls << QStringLiteral("closeAllTradesByTypeOfferId %1 %2").arg(QString::fromUtf8(offerId)).arg(buySell);
    }
    void deleteOrder(const QByteArray &orderId, const QByteArray &accountId) override
    {
        // Passing both ids in one arg() call fills them in a single pass, so a percent sign inside
        // the first is not taken for a placeholder.
        calls << QStringLiteral("deleteOrder %1 %2").arg(QString::fromUtf8(orderId), QString::fromUtf8(accountId));
    }
    void deleteAllOrders() override { calls << QStringLiteral("deleteAllOrders"); }
    void deleteAllOrdersOfferId(const QByteArray &offerId) override
    {
        calls << QStringLiteral("deleteAllOrdersOfferId %1").arg(QString::fromUtf8(offerId));
    }
    void flattenEverything() override { calls << QStringLiteral("flattenEverything"); }

private:
    bool record(const QByteArray &tradeId, const QString &call)
    {
        // A refused command leaves no line behind, so a test can tell it from an accepted one by
        // the log as well as by the result.
        if (!knownTrades.contains(tradeId))
            return false;
        calls << call;
        return true;
    }
};

// Answers daily-open requests when told to.
class FakeDailyOpenSource : public DailyOpenSource
{
    Q_OBJECT

public:
    // Instrument names in the order requested, repeats included, so a test can spot a duplicate
    // request.
    QStringList requested;
};

// A session facade for the tables: the seven models as its children, like the real one.
class FakeTableSession : public TableSession
{
    Q_OBJECT

public:
    explicit FakeTableSession(QObject *parent = nullptr)
        : TableSession(parent)
    {
        // The fake source declares no constructor that takes a parent, so ownership is handed to
        // the session in a second step.
        dailySource = new FakeDailyOpenSource;
        dailySource->setParent(this);
        accounts = new AccountTableProxyModel(this);
        closedTrades = new ClosedTradeTableProxyModel(this);
        messages = new MessageTableProxyModel(this);
        offers = new OfferTableProxyModel(this);
        orders = new OrderTableProxyModel(this);
        summary = new SummaryTableProxyModel(this);
        trades = new TradeTableProxyModel(this);
    }

    bool areTablesLoaded() const override { return loaded; }
    bool isConnected() const override { return connectedState; }
    QDateTime serverTime() const override { return now; }
    AccountTableProxyModel *accountTableModel() const override { return accounts; }
    ClosedTradeTableProxyModel *closedTradeTableModel() const override { return closedTrades; }
    MessageTableProxyModel *messageTableModel() const override { return messages; }
    OfferTableProxyModel *offerTableModel() const override { return offers; }
    OrderTableProxyModel *orderTableModel() const override { return orders; }
    SummaryTableProxyModel *summaryTableModel() const override { return summary; }
    TradeTableProxyModel *tradeTableModel() const override { return trades; }
    // The method is const but callers need a recorder they can write to. The object is a member of
    // the session: it lives as long as the session and must not be deleted by the caller.
    TradeCommands *tradeCommands() const override { return const_cast<FakeTradeCommands *>(&commands); }
    // Clearing dailySourceShown lets a test play a session without a source. requestDailyOpen uses
    // the field directly and still records then.
    DailyOpenSource *dailyOpenSource() const override { return dailySourceShown ? dailySource : nullptr; }
    void requestDailyOpen(const QString &instrument) override { dailySource->requested << instrument; }

    void setTablesLoaded()
    {
        // Both flags are set before the signal, so a slot that asks the session back already sees
        // it loaded and connected. Each call emits again.
        loaded = true;
        connectedState = true;
        emit tablesLoaded();
    }

    bool loaded = false;
    bool connectedState = false;
    bool dailySourceShown = true;
    // A fixed UTC time, so results do not depend on the clock or time zone of the machine; tests
    // assign another when they need one.
    QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC);
    FakeTradeCommands commands;
    // These pointers are set in the constructor and owned by the session as its children.
    FakeDailyOpenSource *dailySource;
    AccountTableProxyModel *accounts;
    ClosedTradeTableProxyModel *closedTrades;
    MessageTableProxyModel *messages;
    OfferTableProxyModel *offers;
    OrderTableProxyModel *orders;
    SummaryTableProxyModel *summary;
    TradeTableProxyModel *trades;

};

namespace fixtures {

// The defaults suit a pair quoted to five digits, where one point of 0.0001 is ten steps of the
// last digit. Fields not set here keep the record's own defaults.
inline haverlund::brokerconnect::Offer offer(const QByteArray &id, const QByteArray &instrument, double bid, double ask,
                                            double pointSize = 0.0001, int digits = 5, int instrumentType = 1)
{
    haverlund::brokerconnect::Offer o;
    o.offerId = id;
    o.instrument = instrument;
    o.bid = bid;
    o.ask = ask;
    o.pointSize = pointSize;
    o.digits = digits;
    o.instrumentType = instrumentType;
    o.subscriptionStatus = "T";
    return o;
}

inline haverlund::brokerconnect::Trade trade(const QByteArray &id, const QByteArray &offerId, const QByteArray &buySell,
                                            double openRate, int amount = 10000)
{
    haverlund::brokerconnect::Trade t;
    t.tradeId = id;
    // The same account id as in order(), so trades and orders from these functions belong
    // together.
    t.accountId = "ACC1";
    t.offerId = offerId;
    t.buySell = buySell;
    t.openRate = openRate;
    t.amount = amount;
    return t;
}

inline haverlund::brokerconnect::Order order(const QByteArray &id, const QByteArray &type, int contingencyType = 0,
                                            bool working = false)
{
    haverlund::brokerconnect::Order o;
    o.orderId = id;
    o.accountId = "ACC1";
    // Orders are tied to offer "1", so a test that needs the matching offer has to create it with
    // that id.
    o.offerId = "1";
    o.type = type;
    o.contingencyType = contingencyType;
    o.workingIndicator = working;
    o.buySell = "B";
    o.rate = 1.1;
    return o;
}

} // namespace fixtures
