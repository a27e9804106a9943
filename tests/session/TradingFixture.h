/*
 * Runs order tests against a simulated broker with the real session facade in between. Fixture
 * builds the chain of broker, SDK session, WrappedSession and QBrokerConnect; the wrapper forwards
 * calls unless one of its two atomic switches is set, and hands the base unit switch down through
 * Rules to Settings. A test constructs a Fixture, calls login(), places orders through requests,
 * then reads what the broker received with recorded() and what the client stored through bridge().
 * The free functions at the end pick parameters out of a recorded request.
 */
#pragma once

// A session facade on a simulated broker of its own (tests/session/data/trading.json: two
// accounts, forex and CFD offers at fixed prices) and its order requests and trade manager.
// The SDK session is wrapped so that a test can take
// away the request factory or change the base unit size the trading settings report.

#include "LogRecorder.h"
#include "common/AnsweredRequests.h"

#include "platform/brokerconnect/BrokerConnect.h"
#include "platform/simbroker/SimBroker.h"
#include "session/BrokerConnectTableModel.h"
#include "session/OrderRequestManager.h"
#include "session/OrderTableModel.h"
#include "session/QBrokerConnect.h"
#include "session/SessionClient.h"
#include "session/StoredPassword.h"
#include "session/TradeManager.h"
#include "session/TradeTableModel.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

namespace tradingtest {

// Upper bound in milliseconds for a single wait; a wait returns as soon as its condition holds.
constexpr int kWait = 5000;

// Trading settings that may report a chosen base unit size.
class Settings : public brokerconnect::TThreadSafeAddRefImpl<IBCTradingSettingsProvider>
{
public:
    // The switch is kept as a pointer and read on each call, so a value set after this object was
    // created still takes effect.
    Settings(IBCTradingSettingsProvider *real, const std::atomic<int> *baseUnit) : m_real(real), m_baseUnit(baseUnit) {}
    int getMinTrailingStep() override { return m_real->getMinTrailingStep(); }
    int getMaxTrailingStep() override { return m_real->getMaxTrailingStep(); }
    int getMinQuantity(const char *i, IBCAccountRow *a) override { return m_real->getMinQuantity(i, a); }
    int getMaxQuantity(const char *i, IBCAccountRow *a) override { return m_real->getMaxQuantity(i, a); }
    int getBaseUnitSize(const char *i, IBCAccountRow *a) override
    {
        // Loaded once, so that the value compared is also the value returned, even if a test
        // changes the switch in between. With 0 stored the caller gets 0; with kReal it gets the
        // real provider's answer.
        const int forced = m_baseUnit->load();
        return forced != kReal ? forced : m_real->getBaseUnitSize(i, a);
    }
    double getMMR(const char *i, IBCAccountRow *a) override { return m_real->getMMR(i, a); }
    int getDailyOpenSource(const char *i) override { return m_real->getDailyOpenSource(i); }

    // Means no override. Any other value, 0 and negative ones included, is reported as the base
    // unit size.
    static constexpr int kReal = -1000;

private:
    BCPtr<IBCTradingSettingsProvider> m_real;
    const std::atomic<int> *m_baseUnit;
};

// Needed only to reach the settings provider, which the session does not hand out itself; the
// other login rules stay as the SDK gives them.
class Rules : public brokerconnect::TThreadSafeAddRefImpl<IBCLoginRules>
{
public:
    Rules(IBCLoginRules *real, const std::atomic<int> *baseUnit) : m_real(real), m_baseUnit(baseUnit) {}
    bool isTableLoadedByDefault(BCTable t) override { return m_real->isTableLoadedByDefault(t); }
    IBCResponse *getTableRefreshResponse(BCTable t) override { return m_real->getTableRefreshResponse(t); }
    IBCResponse *getSystemPropertiesResponse() override { return m_real->getSystemPropertiesResponse(); }
    IBCTradingSettingsProvider *getTradingSettingsProvider() override
    {
        // A null provider stays null, so callers meet the same absence as with the bare SDK. Each
        // call makes a new wrapper, and all of them read the same switch.
        IBCTradingSettingsProvider *real = m_real->getTradingSettingsProvider();
        return real ? new Settings(real, m_baseUnit) : nullptr;
    }

private:
    BCPtr<IBCLoginRules> m_real;
    const std::atomic<int> *m_baseUnit;
};

// Takes the place of the SDK session under the facade. Listeners are registered with the real
// session directly, so its callbacks do not pass through this class.
class WrappedSession : public brokerconnect::TThreadSafeAddRefImpl<IBCSession>
{
public:
    explicit WrappedSession(IBCSession *real) : m_real(real) {}

    // Both switches act on the next call, not on objects already handed out: a request factory
    // fetched earlier is not taken back. They are atomic because the SDK runs threads of its own.
    std::atomic<bool> noFactory{false};
    std::atomic<int> baseUnit{Settings::kReal};

    bool login(const char *u, const char *p, const char *url, const char *c) override { return m_real->login(u, p, url, c); }
    void logout() override { m_real->logout(); }
    IBCSessionStatus::BCSessionStatus getSessionStatus() override { return m_real->getSessionStatus(); }
    DATE getServerTime() override { return m_real->getServerTime(); }
    void subscribeSessionStatus(IBCSessionStatus *l) override { m_real->subscribeSessionStatus(l); }
    void unsubscribeSessionStatus(IBCSessionStatus *l) override { m_real->unsubscribeSessionStatus(l); }
    void subscribeResponse(IBCResponseListener *l) override { m_real->subscribeResponse(l); }
    void unsubscribeResponse(IBCResponseListener *l) override { m_real->unsubscribeResponse(l); }
    IBCSessionDescriptorCollection *getTradingSessionDescriptors() override { return m_real->getTradingSessionDescriptors(); }
    void setTradingSession(const char *id, const char *pin) override { m_real->setTradingSession(id, pin); }
    void useTableManager(BCTableManagerMode m, IBCTableManagerListener *l) override { m_real->useTableManager(m, l); }
    IBCTableManager *getTableManager() override { return m_real->getTableManager(); }
    IBCLoginRules *getLoginRules() override
    {
        IBCLoginRules *real = m_real->getLoginRules();
        // The address of a member goes down to Rules and Settings, so neither may be used after
        // this session is gone.
        return real ? new Rules(real, &baseUnit) : nullptr;
    }
    // While noFactory is set there is nothing to build a request with, which is how a test reaches
    // the order manager's error path.
    IBCRequestFactory *getRequestFactory() override { return noFactory ? nullptr : m_real->getRequestFactory(); }
    IBCResponseReaderFactory *getResponseReaderFactory() override { return m_real->getResponseReaderFactory(); }
    IBCTimeConverter *getTimeConverter() override { return m_real->getTimeConverter(); }
    void sendRequest(IBCRequest *r) override { m_real->sendRequest(r); }
    int getReportURL(char *b, int s, IBCAccountRow *a, DATE f, DATE t, const char *fmt, const char *type,
                     const char *lang, long reserved) override
    {
        return m_real->getReportURL(b, s, a, f, t, fmt, type, lang, reserved);
    }

private:
    BCPtr<IBCSession> m_real;
};

struct Fixture {
    // The broker keeps a pointer to its clock, and the SDK's threads may still ask it for the
    // time after the fixture (a failed test's) has gone: one clock for the whole run.
    static inline simbroker::RealClock clock;
    // Members are destroyed in reverse order, so the session pointer is released before the broker
    // it talks to.
    std::shared_ptr<simbroker::SimBroker> broker;
    BCPtr<WrappedSession> session;
    std::shared_ptr<yarlow::Log> log;
    std::shared_ptr<LogRecorder> records;
    std::unique_ptr<QBrokerConnect> facade;
    // Borrowed from the facade, not owned here.
    OrderRequestManager *requests = nullptr;
    TradeManager *trades = nullptr;

    // Each step needs the one before: the broker takes the configuration, the session the broker,
    // the facade the log and the session. Nothing is logged in yet; a test calls login() itself.
    Fixture()
    {
        simbroker::SimConfig config;
        QString error;
        // No test can run without the broker's data, so an unreadable file aborts the whole run
        // instead of failing test after test.
        if (!simbroker::SimConfig::load(QStringLiteral(VANTOREL_TEST_DATA "/trading.json"), &config, &error))
            qFatal("%s", qPrintable(error));
        broker = std::make_shared<simbroker::SimBroker>(config, &clock);
        session = new WrappedSession(CBCTransport::createSession(broker));
        std::tie(log, records) = LogRecorder::make();
        // The facade must get the wrapper and not the SDK session, or noFactory and baseUnit would
        // have no effect.
        facade.reset(new QBrokerConnect(log, session.get()));
        trades = facade->tradeManager();
        requests = facade->orderRequestManager();
    }
    ~Fixture()
    {
        // End the session first, so its last statuses find every listener still alive.
        if (facade->sessionClient()->sdkStatus() != IBCSessionStatus::Disconnected) {
            facade->logout();
            // The status changes some time after logout() returns, and the wait keeps the event
            // loop running meanwhile. If it never comes, teardown goes on after a warning.
            const bool ended = QTest::qWaitFor(
                [this] { return facade->sessionClient()->sdkStatus() == IBCSessionStatus::Disconnected; }, kWait);
            if (!ended)
                qWarning("the simulated session did not end");
        }
        // The client side is taken down while its broker still runs; the broker stops last.
        facade.reset();
        broker->stop();
    }

    // True once the tables are loaded, false if that takes longer than kWait. The stores can be
    // relied on only after it returned true.
    bool login()
    {
        facade->setUsername(QStringLiteral("trader"));
        // The facade expects the password in its stored, encrypted form, not as plain text.
        facade->setPassword(QString::fromLatin1(haverlund::brokerconnect::encryptStoredPassword(QByteArray("trader-1"))));
        facade->setConnection(QStringLiteral("Demo"));
        facade->setHost(QStringLiteral("sim://local"));
        // The spy must exist before login() is called, or a signal emitted during the call would
        // be lost. The count is looked at first because wait() notices only signals that arrive
        // after it has started.
        QSignalSpy loaded(facade.get(), &QBrokerConnect::tablesLoaded);
        facade->login();
        return loaded.count() > 0 || loaded.wait(kWait);
    }

    haverlund::brokerconnect::BrokerConnectTableModel *bridge() const { return facade->tableBridge(); }
    // Counts what the client has stored, which can lag behind what the broker executed, so tests
    // wait for a number instead of comparing at once.
    int storedTrades() const { return bridge()->tradeTableModel()->records().size(); }
    int storedOrders() const { return bridge()->orderTableModel()->records().size(); }
    // Stored orders other than the market orders that open and close positions, which come
    // and go on their own.
    int storedPendingOrders() const
    {
        // Types OM and CM add 0 and other types add 1: a store holding OM, LE and S gives 2.
        int count = 0;
        for (const auto &o : bridge()->orderTableModel()->records())
            count += o.type == "OM" || o.type == "CM" ? 0 : 1;
        return count;
    }
    // The first stored order of that type; empty when there is none.
    QByteArray orderIdOfType(const QByteArray &type) const
    {
        for (const auto &o : bridge()->orderTableModel()->records())
            if (o.type == type)
                return o.orderId;
        return QByteArray();
    }

    // The executed request (or batch) whose id, or one of whose children's ids, is `id`;
    // waits for it. Empty when it does not come.
    simbroker::SimRequest recorded(const QByteArray &id, int timeout = kWait)
    {
        // Filled by find when it meets a match. If the wait runs out it stays as constructed, so
        // later key checks fail on it.
        simbroker::SimRequest found;
        auto find = [&] {
            const auto all = broker->recordedRequests();
            for (const simbroker::SimRequest &r : all) {
                // A child's id leads to its batch, and the batch is returned, not the child: for a
                // batch P with children A and B, recorded(A) gives P.
                bool match = r.requestId == id;
                for (const simbroker::SimRequest &c : r.children)
                    match = match || c.requestId == id;
                if (match) {
                    found = r;
                    return true;
                }
            }
            return false;
        };
        (void)vantorel::test::waitOnAnswers(facade->sessionClient(), find, timeout);
        return found;
    }

    // Opens a position at market and waits until the stores hold it; its trade id.
    QByteArray open(const char *offerId, const char *accountId, int amount, hvdata::trading::BuySell side)
    {
        // Counted before the order goes out, so that a trade stored while the order is being
        // placed still lifts the count above it.
        const int before = storedTrades();
        QSignalSpy done(facade.get(), &QBrokerConnect::orderCompleted);
        if (requests->createTrueMarketOrder(offerId, accountId, amount, side).isEmpty())
            return QByteArray();
        if (!QTest::qWaitFor([&] { return storedTrades() > before; }, kWait))
            return QByteArray();
        // The newest trade of that account and offer.
        QByteArray newest;
        for (const auto &t : bridge()->tradeTableModel()->records())
            if (t.accountId == accountId && t.offerId == offerId && t.amount == amount && t.tradeId > newest)
                newest = t.tradeId;
        // Also empty when the count rose but no stored trade has this account, offer and amount,
        // so callers must check the id.
        return newest;
    }
};

// Keeps the order in which the request holds its parameters, so comparing with a list checks
// sequence as well as presence.
inline QList<int> keysOf(const simbroker::SimRequest &r)
{
    QList<int> keys;
    for (const auto &p : r.params)
        keys << p.key;
    return keys;
}

inline QByteArray textOf(const simbroker::SimRequest &r, int key)
{
    const simbroker::SimValue *v = r.find(key);
    return v && v->type == simbroker::SimValue::String ? v->text : QByteArray("<none>");
}

// Nothing is converted: an integer 5 under the key gives -99999, not 5.0. A test must therefore
// not use -99999 as a real expected value.
inline double realOf(const simbroker::SimRequest &r, int key)
{
    const simbroker::SimValue *v = r.find(key);
    return v && v->type == simbroker::SimValue::Double ? v->real : -99999.0;
}

// Strict about the type in the same way: a Double under the key gives -99999, so a parameter sent
// with the wrong type fails the comparison.
inline int intOf(const simbroker::SimRequest &r, int key)
{
    const simbroker::SimValue *v = r.find(key);
    return v && v->type == simbroker::SimValue::Int ? v->integer : -99999;
}

} // namespace tradingtest
