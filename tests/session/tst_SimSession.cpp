/*
 * Runs the session library end to end against a simulated broker: login and logout, the table
 * stores, orders, and recovery from lost sessions, stalled server time and lost answers.
 * SimFixture builds a broker from the test configuration and a facade on top of it, records the
 * session states and sends orders through the SDK's request factory. Signals can come at once or
 * later from the event loop, so a test creates its spies first, then triggers the event, then
 * waits with a bound. Faults are set on the broker; results are read from the facade's models, the
 * replies or the broker's own lists.
 */
#include "common/TestMain.h"

#include "LogRecorder.h"

#include "platform/brokerconnect/BrokerConnect.h"
#include "platform/simbroker/SimBroker.h"
#include "session/AbstractReply.h"
#include "session/AccountTableModel.h"
#include "session/ClosedTradeTableModel.h"
#include "session/BrokerConnectTableModel.h"
#include "session/MessageTableModel.h"
#include "session/OfferTableModel.h"
#include "session/OrderTableModel.h"
#include "session/QBrokerConnect.h"
#include "session/SessionClient.h"
#include "session/SessionHeartbeatMonitor.h"
#include "session/SessionHeartbeatSender.h"
#include "session/SessionProfile.h"
#include "session/StoredPassword.h"
#include "session/SummaryTableModel.h"
#include "session/TradeTableModel.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace haverlund::brokerconnect;
using hvdata::session::SessionState;

namespace {

// Upper bound in milliseconds for a single wait, not a pause: the waits return as soon as their
// condition holds, so raising it slows down failing tests only.
constexpr int kWait = 5000;

// A facade on a simulated broker of its own, built from the test configuration.
struct SimFixture {
    // The broker keeps a pointer to its clock, and the SDK's threads may still ask it for the
    // time after the fixture (a failed test's) has gone: one clock for the whole run.
    static inline simbroker::RealClock clock;
    // Static as well, so time advanced by one test stays advanced for the next. Work out expected
    // times from nowMs(), not from a fixed start.
    static inline simbroker::VirtualClock virtualClock{QDateTime::currentMSecsSinceEpoch()};
    std::shared_ptr<simbroker::SimBroker> broker;
    std::shared_ptr<yarlow::Log> log;
    std::shared_ptr<LogRecorder> records;
    std::unique_ptr<QBrokerConnect> facade;
    QList<int> states;

    // With `testTime`, prices move only when the test moves `virtualClock`.
    explicit SimFixture(bool testTime = false)
    {
        simbroker::SimConfig config;
        QString error;
        // A configuration that cannot be loaded ends the whole run through qFatal(), as no fixture
        // could be built without it.
        if (!simbroker::SimConfig::load(QStringLiteral(VANTOREL_TEST_DATA "/simbroker.json"), &config, &error))
            qFatal("%s", qPrintable(error));
        // The two clocks have different types, so one branch is cast to the common base to give
        // the conditional expression a single pointer type.
        broker = std::make_shared<simbroker::SimBroker>(config, testTime ? static_cast<simbroker::SimClock *>(&virtualClock)
                                                                         : &clock);
        // The broker is handed over through a static setting that is in place only while the
        // facade is constructed. It has to be set before the constructor runs, and it is cleared
        // afterwards so that a transport built later does not pick up this fixture's broker.
        CBCTransport::setBroker(broker);
        std::tie(log, records) = LogRecorder::make();
        facade.reset(new QBrokerConnect(log));
        CBCTransport::setBroker(nullptr);
        // The lambda keeps a bare pointer to the fixture and appends each status, repeated ones
        // included, so the tests can compare the whole sequence.
        QObject::connect(facade.get(), &QBrokerConnect::updateSessionStatusChanged,
                         [this](SessionState s) { states << int(s); });
    }
    ~SimFixture()
    {
        // The facade goes first, while the broker still runs and `states` still exists. Members
        // are destroyed in reverse order of declaration, so without this reset `states` would be
        // gone before the facade, whose last status changes are still appended to it.
        facade.reset();
        broker->stop();
    }

    SessionClient *client() const { return facade->sessionClient(); }
    BrokerConnectTableModel *bridge() const { return facade->tableBridge(); }

    void profile(const char *user, const char *password)
    {
        facade->setUsername(QString::fromLatin1(user));
        // The profile takes the password in its stored form, so the clear text is encrypted here
        // first. It is passed as raw bytes, which keeps a non-ASCII letter such as the one in
        // "pässword-1" exactly as the source encodes it.
        facade->setPassword(QString::fromLatin1(encryptStoredPassword(QByteArray(password))));
        facade->setConnection(QStringLiteral("Demo"));
        facade->setHost(QStringLiteral("sim://local"));
    }

    bool loginAndLoad(const char *user, const char *password)
    {
        profile(user, password);
        // The spy exists before login() so that no signal is missed. QSignalSpy::wait() reports
        // only emissions that come after it is called, hence the count is looked at first: a
        // signal emitted during login() itself would otherwise end in a time-out. The same pattern
        // is used in the tests below.
        QSignalSpy loaded(facade.get(), &QBrokerConnect::tablesLoaded);
        facade->login();
        return loaded.count() > 0 || loaded.wait(kWait);
    }

    int sdkStatus() const { return int(client()->sdkStatus()); }

    // Closes a position at market.
    AbstractReply *close(const Trade &trade)
    {
        // The request repeats the account, offer and amount of the position and names it by its
        // trade id, so the whole amount is closed. The result is null when the factory refuses the
        // request; the callers check for that.
        BCPtr<IBCRequestFactory> factory = facade->rawSession()->getRequestFactory();
        BCPtr<IBCValueMap> map = factory->createValueMap();
        map->setString(BCRequestParams::Command, "CreateOrder");
        map->setString(BCRequestParams::OrderType, "CM");
        map->setString(BCRequestParams::AccountID, trade.accountId.constData());
        map->setString(BCRequestParams::OfferID, trade.offerId.constData());
        map->setString(BCRequestParams::TradeID, trade.tradeId.constData());
        map->setInt(BCRequestParams::Amount, trade.amount);
        // A close trades the opposite side: a position bought with "B" is closed with "S", and a
        // sold one with "B".
        map->setString(BCRequestParams::BuySell, trade.buySell == "B" ? "S" : "B");
        BCPtr<IBCRequest> request = factory->createOrderRequest(map);
        if (!request)
            qWarning("close refused: %s", factory->getLastError());
        return request ? client()->sendRequest(request) : nullptr;
    }

    // A market or entry order through the SDK's request factory.
    AbstractReply *order(const char *offerId, const char *type, double rate = 0)
    {
        BCPtr<IBCRequestFactory> factory = facade->rawSession()->getRequestFactory();
        BCPtr<IBCValueMap> map = factory->createValueMap();
        map->setString(BCRequestParams::Command, "CreateOrder");
        map->setString(BCRequestParams::OrderType, type);
        map->setString(BCRequestParams::AccountID, "T100");
        map->setString(BCRequestParams::OfferID, offerId);
        map->setString(BCRequestParams::BuySell, "B");
        // A rate of 0, the default, means that none is sent, as for the market orders "OM". Entry
        // orders "LE" pass the price at which they wait.
        if (rate > 0)
            map->setDouble(BCRequestParams::Rate, rate);
        map->setInt(BCRequestParams::Amount, 10000);
        // Orders other than "OM" stay open at the broker until their price is reached, so they
        // carry a time in force; a market order goes without one.
        if (qstrcmp(type, "OM") != 0)
            map->setString(BCRequestParams::TimeInForce, "GTC");
        BCPtr<IBCRequest> request = factory->createOrderRequest(map);
        if (!request)
            qWarning("order refused: %s", factory->getLastError());
        return request ? client()->sendRequest(request) : nullptr;
    }
};

} // namespace

// Each test builds its own SimFixture, so brokers, facades and recorded states are not shared
// between tests. What does carry over is static or global: the two clocks, the session passphrase
// and the files in the scratch directory.
class tst_SimSession : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and each data row, so stored passwords are
    // encrypted under the same passphrase setting whatever ran before.
    void init() { setSessionPassphrase(QString()); }

    void loginStateSequenceAndTables()
    {
        SimFixture f;
        QSignalSpy progress(f.facade.get(), &QBrokerConnect::progressMessage);
        QSignalSpy connected(f.facade.get(), &QBrokerConnect::connected);
        QVERIFY(f.loginAndLoad("tester", "pässword-1"));
        // The sequence is compared in full, so an extra or repeated status during a plain login
        // fails as well as a missing one.
        QCOMPARE(f.states, (QList<int>{hvdata::session::Connecting, hvdata::session::Connected}));
        QCOMPARE(connected.count(), 1);
        QVERIFY(f.facade->isConnected());
        QVERIFY(f.facade->areTablesLoaded());
        QCOMPARE(f.client()->databaseName(), QStringLiteral("Test Demo"));
        QStringList texts;
        for (const auto &args : progress)
            texts << args.at(0).toString();
        QCOMPARE(texts, (QStringList{"Tables Loading", "Tables Loaded"}));

        const auto &offers = f.bridge()->offerTableModel()->records();
        QCOMPARE(offers.size(), 3);
        QCOMPARE(offers.at(0).offerId, QByteArray("1"));
        // Rows are sorted by id as bytes, not as numbers: "10" comes before "2" because '1' is
        // less than '2'. Tests that read a row by index rely on this, for example index 2 for
        // offer "2".
        QCOMPARE(offers.at(1).offerId, QByteArray("10"));
        QCOMPARE(offers.at(2).offerId, QByteArray("2"));
        QCOMPARE(offers.at(1).instrument, QByteArray("USD/JPY"));
        QVERIFY(offers.at(0).bid > 0 && offers.at(0).ask > offers.at(0).bid);
        QCOMPARE(f.bridge()->accountTableModel()->records().size(), 1);
        QCOMPARE(f.bridge()->accountTableModel()->records().at(0).accountId, QByteArray("T100"));
        QVERIFY(f.facade->serverTime().isValid());
        QCOMPARE(QBrokerConnect::systemProperties(f.facade->rawSession(), {QStringLiteral("BASE_CRNCY")})
                     .value(QStringLiteral("BASE_CRNCY")),
                 QStringLiteral("USD"));
        const int depth = f.facade->timeframeDepth(QStringLiteral("m1"));
        QVERIFY(depth > 0);
        // Asking twice must give the same depth. A timeframe that is not known, such as m7, gives
        // -1, which cannot be mistaken for a depth.
        QCOMPARE(f.facade->timeframeDepth(QStringLiteral("m1")), depth);
        QCOMPARE(f.facade->timeframeDepth(QStringLiteral("m7")), -1);

        // Logout: 5 then 0, the stores empty.
        QSignalSpy reset(f.bridge()->offerTableModel(), &OfferTableModel::modelReset);
        f.facade->logout();
        QTRY_COMPARE_WITH_TIMEOUT(f.sdkStatus(), 0, kWait);
        QTRY_COMPARE(reset.count(), 1);
        QVERIFY(f.bridge()->offerTableModel()->records().isEmpty());
        // The first two entries are the Connecting and Connected of the login; mid(2) leaves what
        // the logout added.
        QCOMPARE(f.states.mid(2), (QList<int>{hvdata::session::Disconnecting, hvdata::session::Disconnected}));
    }

    void brokerQueries()
    {
        SimFixture f;
        QVERIFY(f.loginAndLoad("tester", "pässword-1"));
        // Noon UTC falls on the same calendar day in nearly every time zone, so the expected
        // 20260105 and 20260206 do not depend on the zone of the machine.
        const QDateTime from(QDate(2026, 1, 5), QTime(12, 0), Qt::UTC);
        const QDateTime to(QDate(2026, 2, 6), QTime(12, 0), Qt::UTC);
        const QString english = f.facade->reportUrl(QStringLiteral("T100"), from, to, QStringLiteral("en_GB"));
        // The locale name ends up as a three-letter language code in the address: en_GB gives enu,
        // and ja_JP below gives jpn.
        QVERIFY2(english.contains(QLatin1String("lang=enu")), qPrintable(english));
        QVERIFY(english.contains(QLatin1String("from=20260105")) && english.contains(QLatin1String("to=20260206")));
        QVERIFY(english.contains(QLatin1String("format=xml")));
        QVERIFY(english.contains(QLatin1String("REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT")));
        QVERIFY(f.facade->reportUrl(QStringLiteral("T100"), from, to, QStringLiteral("ja_JP"))
                    .contains(QLatin1String("lang=jpn")));
        QVERIFY(f.facade->reportUrl(QStringLiteral("T999"), from, to).isEmpty());
        QVERIFY(f.facade->reportUrl(QStringLiteral("t100"), from, to).isEmpty()); // case-sensitive
        // Open bounds are sent as 0; the broker takes its own.
        QVERIFY(!f.facade->reportUrl(QStringLiteral("T100"), QDateTime(), QDateTime()).isEmpty());

        // Two instruments with different answers are asked, so an implementation that returned a
        // constant would fail one of the two checks.
        QVERIFY(f.facade->usePreviousDailyBar(QStringLiteral("GBP/USD")));
        QVERIFY(!f.facade->usePreviousDailyBar(QStringLiteral("EUR/USD")));
        QVERIFY(QBrokerConnect::systemProperties(f.facade->rawSession(), {}).isEmpty());
    }

    void wrongPasswordFails()
    {
        SimFixture f;
        f.profile("tester", "wrong");
        QSignalSpy failed(f.facade.get(), &QBrokerConnect::loginFailed);
        f.facade->login();
        QVERIFY(failed.count() || failed.wait(kWait));
        QTRY_COMPARE(f.states.last(), int(hvdata::session::Disconnected));
        // The password must not show up in the log. The one message allowed to contain the word is
        // the login failure's own text, which may say "wrong" in its ordinary sense; it is
        // recognised by comparing it with what loginFailed carried.
        for (const QString &m : f.records->messages())
            QVERIFY(!m.contains(QLatin1String("wrong")) || m == failed.at(0).at(0).toString());
    }

    void storesFillInOrderWithSortedRows()
    {
        SimFixture f;
        QVERIFY(f.loginAndLoad("tester", "pässword-1"));
        // Two positions and one entry order far below the market.
        QList<AbstractReply *> replies{f.order("10", "OM"), f.order("1", "OM"),
                                       f.order("2", "LE", f.bridge()->offerTableModel()->records().at(2).ask * 0.8)};
        // Only completed replies are counted. A failed one is logged with its error, and the wait
        // for 3 then runs out, so the log tells which order was behind the time-out.
        int answered = 0;
        for (AbstractReply *reply : replies) {
            QVERIFY(reply);
            connect(reply, &AbstractReply::completed, this, [&answered] { ++answered; });
            connect(reply, &AbstractReply::failed, this, [](QByteArray id, QByteArray error) {
                qWarning("%s failed: %s", id.constData(), error.constData());
            });
        }
        QTRY_COMPARE_WITH_TIMEOUT(answered, 3, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(f.bridge()->tradeTableModel()->records().size(), 2, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(f.bridge()->orderTableModel()->records().size() >= 1, kWait);
        // A third position, closed again at market, gives a closed trade.
        QVERIFY(f.order("2", "OM"));
        QTRY_COMPARE_WITH_TIMEOUT(f.bridge()->tradeTableModel()->records().size(), 3, kWait);
        // If no position on offer "2" is found, this stays default-constructed and the instrument
        // check below fails before a close is sent for it.
        Trade gbp;
        for (const Trade &t : f.bridge()->tradeTableModel()->records())
            if (t.offerId == "2")
                gbp = t;
        QCOMPARE(gbp.instrument, QByteArray("GBP/USD"));
        QVERIFY(f.close(gbp));
        // The closed trade and the removal of the open position are changes to two different
        // stores, so each is waited for on its own.
        QTRY_COMPARE_WITH_TIMEOUT(f.bridge()->closedTradeTableModel()->records().size(), 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(f.bridge()->tradeTableModel()->records().size(), 2, kWait);
        QCOMPARE(f.bridge()->closedTradeTableModel()->records().at(0).instrument, QByteArray("GBP/USD"));

        f.facade->logout();
        QTRY_COMPARE_WITH_TIMEOUT(f.sdkStatus(), 0, kWait);

        // The fill after the next login: store by store in the broker's table order.
        QStringList sequence;
        // Runs of the same name are folded into one entry: two offers followed by an account are
        // noted as offers, accounts. A store that gets rows again after another one has started
        // appears twice, which the order check below catches.
        auto note = [&sequence](const QString &name) {
            if (sequence.isEmpty() || sequence.last() != name)
                sequence << name;
        };
        BrokerConnectTableModel *b = f.bridge();
        // Connected after the logout has finished and before the next login, so the sequence holds
        // the refill alone and none of the inserts made by the orders above.
        connect(b->offerTableModel(), &OfferTableModel::inserted, this, [&] { note("offers"); });
        connect(b->accountTableModel(), &AccountTableModel::inserted, this, [&] { note("accounts"); });
        connect(b->orderTableModel(), &OrderTableModel::inserted, this, [&] { note("orders"); });
        connect(b->tradeTableModel(), &TradeTableModel::inserted, this, [&] { note("trades"); });
        connect(b->closedTradeTableModel(), &ClosedTradeTableModel::inserted, this, [&] { note("closed trades"); });
        connect(b->messageTableModel(), &MessageTableModel::inserted, this, [&] { note("messages"); });
        connect(b->summaryTableModel(), &SummaryTableModel::inserted, this, [&] { note("summary"); });
        QVERIFY(f.loginAndLoad("tester", "pässword-1"));
        const QStringList fillOrder{"offers", "accounts", "orders", "trades", "closed trades", "messages", "summary"};
        int last = -1;
        // Positions in fillOrder must rise strictly. Offers, orders, accounts would give 0, 2, 1
        // and fail at the last one; a repeated name fails because it is not greater than itself.
        for (const QString &name : sequence) {
            const int at = fillOrder.indexOf(name);
            QVERIFY2(at > last, qPrintable(sequence.join(QLatin1Char(','))));
            last = at;
        }
        // The loop alone would accept a store that got no rows. The first five must all be there,
        // since each has something to show at this point; messages and summary may follow or be
        // absent.
        QCOMPARE(sequence.mid(0, 5), (QStringList{"offers", "accounts", "orders", "trades", "closed trades"}));
        QCOMPARE(b->closedTradeTableModel()->records().at(0).instrument, QByteArray("GBP/USD"));

        const auto &trades = b->tradeTableModel()->records();
        QCOMPARE(trades.size(), 2);
        QVERIFY(qstrcmp(trades.at(0).tradeId, trades.at(1).tradeId) < 0);
        QStringList instruments{QString::fromLatin1(trades.at(0).instrument), QString::fromLatin1(trades.at(1).instrument)};
        // Sorted before the comparison so that the check does not depend on which of the two
        // positions got the lower trade id.
        instruments.sort();
        QCOMPARE(instruments, (QStringList{"EUR/USD", "USD/JPY"}));
        for (const Order &o : b->orderTableModel()->records())
            QVERIFY(!o.instrument.isEmpty());
        const auto &summary = b->summaryTableModel()->records();
        // Two positions on two different offers are open, and the summary holds one row for each
        // of these offers, sorted by offer id as bytes.
        QCOMPARE(summary.size(), 2);
        QVERIFY(qstrcmp(summary.at(0).offerId, summary.at(1).offerId) < 0);
    }

    // A tick computed while a close waits for the broker reaches the session after the close:
    // its stale change of the closed position must not bring the position back.
    void tickOlderThanACloseDoesNotReviveThePosition()
    {
        // Test time is needed here: with the real clock prices would move by themselves, and the
        // test could not place a tick between the close and its execution.
        SimFixture f(true);
        QVERIFY(f.loginAndLoad("tester", "pässword-1"));
        TradeTableModel *trades = f.bridge()->tradeTableModel();
        QVERIFY(f.order("2", "OM"));
        QTRY_COMPARE_WITH_TIMEOUT(trades->records().size(), 1, kWait);
        const Trade trade = trades->records().at(0);

        // Both spies start after the position has appeared, so its own insertion is not counted
        // and a single insertion seen later means that the position came back.
        QSignalSpy removed(trades, &TradeTableModel::removed);
        QSignalSpy inserted(trades, &TradeTableModel::inserted);
        // The list is emptied so that a size of 1 further down can only mean the close has reached
        // the broker, and not the order that opened the position.
        f.broker->clearRecordedRequests();
        // Holds the close at the broker for 300 ms, which leaves room to compute a tick that still
        // sees the position as open.
        f.broker->delayRequests("CreateOrder", 300);
        QVERIFY(f.close(trade));
        // The broker has the close and sleeps before it; a minute of prices moves the position
        // meanwhile.
        QTRY_COMPARE_WITH_TIMEOUT(f.broker->recordedRequests().size(), 1, kWait);
        f.virtualClock.advance(60000);
        f.broker->tick();
        QVERIFY(removed.count() || removed.wait(kWait));
        QCOMPARE(removed.at(0).at(0).toByteArray(), trade.tradeId);

        // Every tick queued before the next one has been applied once its price is shown.
        f.broker->delayRequests("CreateOrder", 0);
        f.virtualClock.advance(60000);
        const qint64 step = f.broker->config().settings.tickIntervalMs;
        // The expected quote id is the current time rounded down to a whole tick interval by
        // integer division. With an interval of 250 ms, a time of 1130 gives 1130 / 250 * 250 =
        // 1000. It must be worked out after the clock has been advanced.
        const QByteArray quoteId = QByteArray::number(f.virtualClock.nowMs() / step * step);
        f.broker->tick();
        OfferTableModel *offers = f.bridge()->offerTableModel();
        QTRY_COMPARE_WITH_TIMEOUT(offers->records().at(offers->findByRowId("2")).quoteId, quoteId, kWait);
        QVERIFY(trades->records().isEmpty());
        QCOMPARE(inserted.count(), 0);
    }

    void offerUpdatesArePartial()
    {
        SimFixture f;
        QVERIFY(f.loginAndLoad("tester", "pässword-1"));
        // A copy, not a reference: the store changes its rows as ticks arrive, and the comparison
        // needs the values from before them.
        const QVector<Offer> before = f.bridge()->offerTableModel()->records();
        QSignalSpy updated(f.bridge()->offerTableModel(), &OfferTableModel::updated);
        // The offers refresh at login touches every row without moving it: wait for a tick.
        auto anyBidMoved = [&] {
            const QVector<Offer> &now = f.bridge()->offerTableModel()->records();
            for (int i = 0; i < now.size() && i < before.size(); ++i) {
                if (now.at(i).bid != before.at(i).bid)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(updated.count() >= 10 && anyBidMoved(), kWait);
        const QVector<Offer> after = f.bridge()->offerTableModel()->records();
        QCOMPARE(after.size(), before.size());
        bool priceMoved = false;
        // A price update carries only some of the columns. The fields checked here do not change
        // with the price, so if an update replaced a whole row instead of merging into it, they
        // would lose their values or their valid flags.
        for (int i = 0; i < after.size(); ++i) {
            QCOMPARE(after.at(i).offerId, before.at(i).offerId);
            QCOMPARE(after.at(i).instrument, before.at(i).instrument);
            QCOMPARE(after.at(i).digits, before.at(i).digits);
            QCOMPARE(after.at(i).pointSize, before.at(i).pointSize);
            QCOMPARE(after.at(i).contractCurrency, before.at(i).contractCurrency);
            QVERIFY(after.at(i).instrumentValid && after.at(i).digitsValid);
            priceMoved = priceMoved || after.at(i).bid != before.at(i).bid;
        }
        QVERIFY(priceMoved);
    }

    void passwordChangeDueCountsAsConnected()
    {
        SimFixture f;
        QVERIFY(f.loginAndLoad("renew", "renew-1"));
        // The SDK reports a status of its own for an account whose password is due for change. The
        // facade has to present it as Connected, and the heartbeat sender must run as after a
        // plain login.
        QCOMPARE(f.sdkStatus(), int(IBCSessionStatus::ConnectedWithNeedToChangePassword));
        QCOMPARE(f.states.last(), int(hvdata::session::Connected));
        QVERIFY(f.facade->isConnected());
        QCOMPARE(int(f.facade->sessionState()), int(hvdata::session::Connected));
        QVERIFY(f.client()->heartbeatSender()->isActive());
    }

    void subSessionIsChosen()
    {
        SimFixture f;
        f.client()->profile()->setSubSessionId(QStringLiteral("D2"));
        f.client()->profile()->setPin(QStringLiteral("22"));
        QVERIFY(f.loginAndLoad("desk", "desk-1"));
        // Connecting is reported twice when a sub-session has to be chosen, against once in a
        // plain login. The facade passes both on instead of merging them.
        QCOMPARE(f.states, (QList<int>{hvdata::session::Connecting, hvdata::session::Connecting,
                                       hvdata::session::Connected}));
    }

    void unknownSubSessionFails()
    {
        SimFixture f;
        f.client()->profile()->setSubSessionId(QStringLiteral("D9"));
        f.profile("desk", "desk-1");
        QSignalSpy failed(f.facade.get(), &QBrokerConnect::loginFailed);
        f.facade->login();
        QVERIFY(failed.count() || failed.wait(kWait));
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("The specified sub session identifier is not found"));
        // A failed choice must not leave the SDK half connected: the status has to come back to 0,
        // as after a logout.
        QTRY_COMPARE_WITH_TIMEOUT(f.sdkStatus(), 0, kWait);
    }

    void sessionLostLogsInAgain_data()
    {
        QTest::addColumn<bool>("brokerReconnects");
        QTest::newRow("broker gives up") << false;
        QTest::newRow("broker restores") << true;
    }

    void sessionLostLogsInAgain()
    {
        QFETCH(bool, brokerReconnects);
        SimFixture f;
        QVERIFY(f.loginAndLoad("tester", "pässword-1"));
        f.states.clear();
        QSignalSpy loaded(f.facade.get(), &QBrokerConnect::tablesLoaded);
        f.broker->loseSession(brokerReconnects, 50);
        // Waiting for SessionLost first matters twice: the list was just cleared, so last() needs
        // an entry to read, and a Connected found after the loss can only come from the new login.
        QTRY_VERIFY_WITH_TIMEOUT(f.states.contains(hvdata::session::SessionLost), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(f.states.last(), int(hvdata::session::Connected), kWait);
        QVERIFY(loaded.count() > 0 || loaded.wait(kWait));
        QCOMPARE(f.bridge()->offerTableModel()->records().size(), 3);
        QVERIFY(f.records->records.size() > 0);
        bool lostLogged = false;
        for (const auto &r : f.records->records)
            lostLogged = lostLogged || (r.message == QLatin1String("Session lost") && r.level == 2);
        QVERIFY(lostLogged);
    }

    void stalledServerTimeLogsOutAndBacksOff()
    {
        SimFixture f;
        SessionHeartbeatMonitor *monitor = f.client()->heartbeatMonitor();
        // The times are shortened before login so that they apply to the first session too. A
        // heartbeat every 20 ms fits several times into the 150 ms time-out, and one step of the
        // back-off lasts 100 ms, so delays of 1, 2 and 4 become 100, 200 and 400 ms.
        f.client()->heartbeatSender()->setInterval(20);
        monitor->setTimeout(150);
        monitor->setDelayUnitMs(100);
        QVERIFY(f.loginAndLoad("tester", "pässword-1"));

        // Two refused logins after the time-out, then one that works. The refusal is armed
        // when a Disconnected arrives: the broker has answered the previous login by then and
        // the next one cannot start before this handler returns. (Arming it on Connecting
        // races with the broker's thread, which may already have taken the login.)
        int refusals = 2;
        // Counted down once per Disconnected. The time-out's logout finds 2 and arms a refusal,
        // the first refused login finds 1 and arms another, the second finds 0 and arms none, so
        // the third attempt gets through.
        int disconnects = 0;
        QList<int> disconnectsBefore; // Disconnected statuses since the previous attempt
        QList<quint64> delays;        // the back-off's delay behind each attempt
        QList<qint64> waits;          // from the Disconnected to the attempt
        QElapsedTimer clock;
        qint64 disconnectedAt = -1;
        connect(f.client(), &SessionClient::sessionStatusChanged, this,
                [&](IBCSessionStatus::BCSessionStatus s) {
                    if (s == IBCSessionStatus::Disconnected) {
                        disconnectedAt = clock.elapsed();
                        ++disconnects;
                        if (refusals-- > 0)
                            f.broker->refuseNextLogin(QStringLiteral("try later"));
                    } else if (s == IBCSessionStatus::Connecting && disconnectedAt >= 0 && delays.size() < 3) {
                        // Subtraction binds tighter than <<, so the difference is what gets
                        // appended. Connecting is recorded only once a Disconnected has been seen,
                        // and for three attempts at most.
                        waits << clock.elapsed() - disconnectedAt;
                        delays << monitor->delaySeconds();
                        // Taken and set back to zero at each attempt, so an entry of 1 means that
                        // exactly one Disconnected led to it; a doubled status would show up as 2.
                        disconnectsBefore << disconnects;
                        disconnects = 0;
                        // The third attempt logs in: let the server's clock run again so that
                        // it stays connected.
                        if (delays.size() == 3)
                            f.broker->setServerTimeStalled(false);
                    }
                });
        QSignalSpy failed(f.facade.get(), &QBrokerConnect::loginFailed);
        clock.start();
        f.broker->setServerTimeStalled(true);
        // Some 7 s of back-off; the wait is a hang guard far above it.
        QTRY_COMPARE_WITH_TIMEOUT(delays.size(), 3, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(f.sdkStatus(), int(IBCSessionStatus::Connected), kWait);
        // Once the session is up again the back-off starts over: the delay falls back from 4 to 0.
        QTRY_COMPARE_WITH_TIMEOUT(monitor->delaySeconds(), quint64(0), kWait);

        // One attempt per Disconnected, each after twice the delay of the one before.
        QCOMPARE(delays, (QList<quint64>{1, 2, 4}));
        QCOMPARE(disconnectsBefore, (QList<int>{1, 1, 1}));
        QCOMPARE(failed.count(), 2);
        // No attempt comes early (coarse timers may fire up to 5 % early); how much later a
        // loaded machine makes it is no fault.
        const QString text = QStringLiteral("%1 %2 %3").arg(waits.at(0)).arg(waits.at(1)).arg(waits.at(2));
        // One unit is 100 ms, so a factor of 90 asks for at least 90 % of the nominal delay: 360
        // ms for the delay of 4. There is no upper limit, and a failure prints all three waits.
        for (int i = 0; i < waits.size(); ++i)
            QVERIFY2(waits.at(i) >= qint64(delays.at(i)) * 90, qPrintable(text));
    }

    void userLogoutCancelsRelogin()
    {
        SimFixture f;
        SessionHeartbeatMonitor *monitor = f.client()->heartbeatMonitor();
        // With a unit of 300 ms the first relogin stays pending long enough for the polling wait
        // below to see it before it fires.
        f.client()->heartbeatSender()->setInterval(20);
        monitor->setTimeout(100);
        monitor->setDelayUnitMs(300);
        QVERIFY(f.loginAndLoad("tester", "pässword-1"));
        f.broker->setServerTimeStalled(true);
        QTRY_VERIFY_WITH_TIMEOUT(monitor->isReloginScheduled(), kWait);
        f.facade->logout();
        // Checked straight after logout(), before the event loop runs again: the relogin has to be
        // cancelled within the call, or its timer could still fire while the logout is under way.
        QVERIFY(!monitor->isReloginScheduled());
        QTRY_COMPARE_WITH_TIMEOUT(f.sdkStatus(), 0, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(f.states.last(), int(hvdata::session::Disconnected), kWait);
        // Only the relogin timer or a time-out of the heartbeat timer logs in by itself: with
        // both stopped after the last status, nothing is left that could.
        QVERIFY(!monitor->isReloginScheduled());
        QVERIFY(!monitor->isArmed());
        QVERIFY(!monitor->isTimedOut());
        QCOMPARE(monitor->delaySeconds(), quint64(0));
    }

    void pendingRequestsFailWhenSessionEnds()
    {
        SimFixture f;
        QVERIFY(f.loginAndLoad("tester", "pässword-1"));
        // The order leaves on the next pass, behind the logout: the broker never sees it while
        // connected, and its own refusal comes after the session has ended.
        AbstractReply *reply = f.order("1", "OM");
        QVERIFY(reply);
        // Created before the event loop gets a chance to run, so an early answer of either kind is
        // counted. The request must end in exactly one failed and no completed.
        QSignalSpy failed(reply, &AbstractReply::failed);
        QSignalSpy completed(reply, &AbstractReply::completed);
        f.facade->logout();
        QVERIFY(failed.count() || failed.wait(kWait));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(completed.count(), 0);
        QCOMPARE(QString::fromUtf8(failed.at(0).at(1).toByteArray()),
                 QStringLiteral("session ended; order state unknown \u2014 check the Orders and Trades tables"));
        f.broker->clearFaults();
    }

    // The broker executes an order and the connection breaks before its answer leaves: the
    // request is reported as of unknown fate, and after the reconnection the Orders and
    // Trades tables hold what the broker holds, the order's position among them.
    void answerLostWithTheSessionTablesFollowTheBroker()
    {
        SimFixture f;
        QVERIFY(f.loginAndLoad("tester", "pässword-1"));
        // An entry order waiting beside the position, so both tables have something to lose.
        // (The test broker's prices wander far: half the ask is always below the market.)
        double bid = 0, ask = 0;
        // The price is asked of the broker directly, not read from the offer store, so the entry
        // rate follows from what the broker itself holds.
        QVERIFY(f.broker->quote("1", &bid, &ask));
        AbstractReply *entry = f.order("1", "LE", ask / 2);
        QVERIFY(entry);
        QSignalSpy entered(entry, &AbstractReply::completed);
        // The entry order has to be answered before the fault below is set, because that fault
        // hits the next CreateOrder and is meant for the market order.
        QVERIFY(entered.count() || entered.wait(kWait));
        // The broker's own count before the market order. One more afterwards proves that the
        // order was executed although the client was told its request failed.
        const int tradesBefore = f.broker->trades().size();

        f.broker->loseAnswerOfNext("CreateOrder", true, 50);
        QSignalSpy loaded(f.facade.get(), &QBrokerConnect::tablesLoaded);
        AbstractReply *reply = f.order("1", "OM");
        QVERIFY(reply);
        QSignalSpy failed(reply, &AbstractReply::failed);
        QSignalSpy completed(reply, &AbstractReply::completed);
        QVERIFY(failed.count() || failed.wait(kWait));
        QCOMPARE(completed.count(), 0);
        QCOMPARE(QString::fromUtf8(failed.at(0).at(1).toByteArray()),
                 QStringLiteral("session ended; order state unknown \u2014 check the Orders and Trades tables"));
        QCOMPARE(f.broker->trades().size(), tradesBefore + 1);

        QTRY_COMPARE_WITH_TIMEOUT(f.states.last(), int(hvdata::session::Connected), kWait);
        // The spy was created after the first load, so this signal belongs to the reload. A
        // Connected status alone does not say that the tables are filled again.
        QVERIFY(loaded.count() || loaded.wait(kWait));
        // The member pointer picks the id field, so the same helper works on the rows of the
        // models and on the broker's records, which are different types. Both lists are sorted
        // because the two sides need not keep the same order.
        const auto ids = [](const auto &rows, auto field) {
            QList<QByteArray> list;
            for (const auto &row : rows)
                list << row.*field;
            std::sort(list.begin(), list.end());
            return list;
        };
        QTRY_COMPARE_WITH_TIMEOUT(ids(f.bridge()->tradeTableModel()->records(), &Trade::tradeId),
                                  ids(f.broker->trades(), &simbroker::TradeState::tradeId), kWait);
        QCOMPARE(ids(f.bridge()->orderTableModel()->records(), &Order::orderId),
                 ids(f.broker->orders(), &simbroker::OrderState::orderId));
        // Equal lists could also both be empty. The count of 1 shows that the entry order survived
        // the reconnection and that the market order left no order behind.
        QCOMPARE(f.bridge()->orderTableModel()->records().size(), 1);
    }

    void noPasswordInClearInWrittenFiles()
    {
        // The stored form that the dialogs write is never the password itself.
        const QByteArray stored = encryptStoredPassword("pässword-1");
        QVERIFY(!stored.contains("pässword-1"));
        // Base64 is checked as well, so a stored form that merely encodes the password would not
        // pass.
        QVERIFY(!stored.contains(QByteArray("pässword-1").toBase64()));
        // And nothing this library wrote to the scratch home holds it.
        QDirIterator it(vantorel::test::scratchDir(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                QVERIFY2(!file.readAll().contains("pässword-1"), qPrintable(file.fileName()));
        }
    }
};

VANTOREL_TEST_CLASS(tst_SimSession)
#include "tst_SimSession.moc"
