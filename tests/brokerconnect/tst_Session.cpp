/*
 * Drives a session against a simulated broker in the same process and checks what its listeners
 * receive: statuses, responses, table events and price history. A new harness and new recorders
 * are made for each test, and the recorders are detached before they are released. Calls leave
 * from the test thread while answers arrive on others, so the tests poll the recorders with
 * waitFor, or with advanceUntil when virtual time has to move as well. Requests are matched to
 * their answers by id. Status lists are compared as whole sequences, so an extra or missing step
 * fails too.
 */
#include "common/TestMain.h"
#include "SdkTestHarness.h"

#include <QtTest>
#include <QDateTime>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

using namespace sdktest;

namespace {

// Moves the virtual clock in steps until the condition holds (the broker's tick thread
// follows the clock).
bool advanceUntil(Harness &h, const std::function<bool()> &condition, int steps = 300, int stepMs = 200)
{
    // With the defaults this covers up to 60 seconds of virtual time (300 steps of 200 ms) for
    // about 1.5 seconds of real waiting (300 times 5 ms).
    for (int i = 0; i < steps; ++i) {
        if (condition())
            return true;
        h.clock->advance(stepMs);
        // The other threads need real time to notice the new clock value. Without this pause the
        // clock could run through its whole range before the broker ticked once.
        QTest::qWait(5);
    }
    // The loop tests before it advances, so the effect of the last step has not been looked at
    // yet.
    return condition();
}

// Builds one order request from the map that fill completes, sends it and returns its id, the key
// for finding the answer in the recorder. An empty id means that the factory refused the map and
// nothing was sent; buildError is written in that case alone and must not be null.
QByteArray sendOrder(IBCSession *session, const std::function<void(IBCValueMap *)> &fill, QString *buildError)
{
    BCPtr<IBCRequestFactory> factory(session->getRequestFactory());
    BCPtr<IBCValueMap> map(factory->createValueMap());
    fill(map);
    BCPtr<IBCRequest> request(factory->createOrderRequest(map));
    if (!request) {
        *buildError = QString::fromLatin1(factory->getLastError());
        return QByteArray();
    }
    session->sendRequest(request);
    // Copies the text, because request is released at the end of this function and its id pointer
    // should not be used after that.
    return QByteArray(request->getRequestID());
}

// Sorts the outcome of history requests into three lists. The callbacks run on a thread other than
// the test's, so each one takes the mutex before it appends and notes its thread for later checks.
class HistoryRecorder : public brokerconnect::TThreadSafeAddRefImpl<pricehistorymgr::IPriceHistoryCommunicatorListener>
{
public:
    ThreadLog threads;
    void onRequestCompleted(pricehistorymgr::IPriceHistoryCommunicatorRequest *request,
                            pricehistorymgr::IPriceHistoryCommunicatorResponse *response) override
    {
        threads.note();
        std::lock_guard<std::mutex> lock(mutex);
        // The pointers are kept after the callback returns, so the list takes references of its
        // own through retain.
        completed.append(qMakePair(BCPtr<pricehistorymgr::IPriceHistoryCommunicatorRequest>::retain(request),
                                   BCPtr<pricehistorymgr::IPriceHistoryCommunicatorResponse>::retain(response)));
    }
    void onRequestFailed(pricehistorymgr::IPriceHistoryCommunicatorRequest *, pricehistorymgr::IError *error) override
    {
        threads.note();
        std::lock_guard<std::mutex> lock(mutex);
        // Copies the message text at once, so the error object is not needed after the callback.
        failures.append(QString::fromLatin1(error->getMessage()));
    }
    void onRequestCancelled(pricehistorymgr::IPriceHistoryCommunicatorRequest *request) override
    {
        threads.note();
        std::lock_guard<std::mutex> lock(mutex);
        cancelled.append(BCPtr<pricehistorymgr::IPriceHistoryCommunicatorRequest>::retain(request));
    }
    // Counts outcomes of all three kinds, so a wait for 1 also ends on a failure and the caller
    // then checks which list grew. The mutex is not recursive: do not call this while holding it.
    int answers()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return completed.size() + failures.size() + cancelled.size();
    }

    // Public so that a test can lock it while reading the lists directly at a time when callbacks
    // may still arrive, as historyCancel does.
    std::mutex mutex;
    QVector<QPair<BCPtr<pricehistorymgr::IPriceHistoryCommunicatorRequest>,
                  BCPtr<pricehistorymgr::IPriceHistoryCommunicatorResponse>>>
        completed;
    QStringList failures;
    QVector<BCPtr<pricehistorymgr::IPriceHistoryCommunicatorRequest>> cancelled;
};

} // namespace

// QtTest calls init and cleanup around each test function, and again for each data row, so every
// row starts with a session that has not logged in.
class SessionTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loginStatusesOnSdkThreads();
    void endToEnd();
    void loginFailure();
    void subSessionChosenInsideCallback_data();
    void subSessionChosenInsideCallback();
    void needChangePassword();
    void sessionLost_data();
    void sessionLost();
    void tableLoadFailure();
    void refusedRequests();
    void offersRefresh();
    void reportUrl();
    void openStartReachesTheFirstDay();
    void historyCancel();
    void batchesAndAnswerTypes();
    void subscriptionBatch();
    void lastReferenceDroppedInsideCallback();

private:
    // Separate from init so that a test can rebuild everything in the middle, with an accounts
    // file, after calling cleanup itself.
    void start(const QString &accountsPath = QString());
    bool login(const char *user, const char *password = "test-pass");
    // The first row of the accounts table the login brought.
    BCPtr<IBCAccountRow> firstAccount();

    std::unique_ptr<Harness> m_h;
    BCPtr<StatusRecorder> m_status;
    BCPtr<ResponseRecorder> m_responses;
    BCPtr<TableManagerRecorder> m_tables;
};

void SessionTest::init()
{
    start();
}

void SessionTest::start(const QString &accountsPath)
{
    m_h.reset(new Harness);
    QString error;
    QVERIFY2(m_h->init(&error, accountsPath), qPrintable(error));
    m_status = new StatusRecorder;
    m_responses = new ResponseRecorder;
    m_tables = new TableManagerRecorder;
    // The recorders are attached before a login can begin. Tests compare the complete list of
    // statuses, so missing the first one would make them fail.
    m_h->session->subscribeSessionStatus(m_status);
    m_h->session->subscribeResponse(m_responses);
    m_h->session->useTableManager(TableManagerModeYes, m_tables);
}

// Also called from inside a test, so it has to work more than once and after a start that failed
// early; hence the checks for a harness and a session.
void SessionTest::cleanup()
{
    if (m_h && m_h->session) {
        // Listeners are detached while the session still exists. The harness goes next and the
        // recorders last, so the recorders outlast the session's teardown.
        m_h->session->unsubscribeSessionStatus(m_status);
        m_h->session->unsubscribeResponse(m_responses);
        m_h->session->useTableManager(TableManagerModeNo, nullptr);
    }
    m_h.reset();
    m_status = nullptr;
    m_responses = nullptr;
    m_tables = nullptr;
}

// Starts a login and waits until it has settled. True means that a settled status was reached, not
// that the login succeeded: Disconnected counts too, and the caller checks which one it was. False
// means that the call was refused or the wait ran out.
bool SessionTest::login(const char *user, const char *password)
{
    if (!m_h->session->login(user, password, "", "Demo"))
        return false;
    // The wait looks at the last recorded status. A Disconnected left from an earlier attempt
    // would end it at once, so tests that log in a second time clear the recorder first.
    return waitFor([&] {
        const int s = m_status->last();
        return s == IBCSessionStatus::Connected || s == IBCSessionStatus::ConnectedWithNeedToChangePassword
               || s == IBCSessionStatus::Disconnected;
    });
}

// Reads the accounts response that the login rules already hold, so no request is sent. The
// session must be connected and the table must have at least one row.
BCPtr<IBCAccountRow> SessionTest::firstAccount()
{
    BCPtr<IBCLoginRules> rules(m_h->session->getLoginRules());
    BCPtr<IBCResponse> accounts(rules->getTableRefreshResponse(Accounts));
    BCPtr<IBCResponseReaderFactory> readers(m_h->session->getResponseReaderFactory());
    BCPtr<IBCAccountsTableResponseReader> reader(readers->createAccountsTableReader(accounts));
    return BCPtr<IBCAccountRow>(reader->getRow(0));
}

void SessionTest::loginStatusesOnSdkThreads()
{
    QVERIFY(login("tester"));
    // 3 is Connected, as the session's own status confirms below. Comparing the whole list also
    // rules out repeated or additional statuses.
    QCOMPARE(m_status->statuses(), (QVector<int>{1, 3}));
    QVERIFY(m_status->failures().isEmpty());
    // The tables load on their own schedule, so a connected session may not have them yet. Two
    // table statuses mark the end of a load: 0 when it begins, then 1 for success.
    QVERIFY(waitFor([&] { return m_tables->statuses().size() == 2; }));
    QCOMPARE(m_tables->statuses(), (QVector<int>{0, 1}));
    QCOMPARE(m_h->session->getSessionStatus(), IBCSessionStatus::Connected);
    // A DATE counts days, so this bound tells a real present-day time from the 0.0 that is
    // expected after logout.
    QVERIFY(m_h->session->getServerTime() > 45000.0);

    // Callbacks never come on the caller's thread.
    const auto self = std::this_thread::get_id();
    // An empty log would pass the includes check below without proving anything, so the status log
    // must have entries first.
    QVERIFY(!m_status->threads.empty());
    QVERIFY(!m_status->threads.includes(self));
    QVERIFY(!m_tables->threads.includes(self));

    // The database name comes as the first descriptor once connected.
    BCPtr<IBCSessionDescriptorCollection> descriptors(m_h->session->getTradingSessionDescriptors());
    QVERIFY(descriptors && descriptors->size() == 1);
    BCPtr<IBCSessionDescriptor> first(descriptors->get(0));
    QCOMPARE(QByteArray(first->getName()), QByteArray("SimDemo"));

    // The seven tables are filled; offers and accounts are also preloaded for the rules.
    BCPtr<IBCTableManager> manager(m_h->session->getTableManager());
    QVERIFY(manager);
    QCOMPARE(manager->getStatus(), TablesLoaded);
    // getTable returns the general table type, and the constant passed in decides what is behind
    // it. The cast is right only while the constant and the target type match; the same holds for
    // the other tables in these tests.
    BCPtr<IBCOffersTable> offers(static_cast<IBCOffersTable *>(manager->getTable(Offers)));
    QCOMPARE(offers->size(), 3);
    BCPtr<IBCOfferTableRow> eur(offers->findRow("1"));
    QVERIFY(eur);
    QCOMPARE(QByteArray(eur->getInstrument()), QByteArray("EUR/USD"));
    QVERIFY(eur->getAsk() > eur->getBid() && eur->getBid() > 0.5);
    QVERIFY(eur->isBidValid() && eur->isInstrumentValid());
    QCOMPARE(eur->getDigits(), 5);
    // The iterator remembers where the search stopped. The first call finds the XAU/USD row, the
    // second continues behind it, finds no other and sets row back to null.
    IBCTableIterator it;
    IBCOfferTableRow *row = nullptr;
    QVERIFY(offers->getNextRowByColumnValue("Instrument", "XAU/USD", it, row));
    // Takes over the found row before the next search overwrites the raw pointer; otherwise its
    // reference would be lost.
    BCPtr<IBCOfferTableRow> gold(row);
    QCOMPARE(QByteArray(gold->getOfferID()), QByteArray("3"));
    QVERIFY(!offers->getNextRowByColumnValue("Instrument", "XAU/USD", it, row));
    QVERIFY(!row);

    BCPtr<IBCLoginRules> rules(m_h->session->getLoginRules());
    QVERIFY(rules->isTableLoadedByDefault(Accounts));
    BCPtr<IBCResponse> accounts(rules->getTableRefreshResponse(Accounts));
    BCPtr<IBCResponseReaderFactory> readers(m_h->session->getResponseReaderFactory());
    BCPtr<IBCAccountsTableResponseReader> accountsReader(readers->createAccountsTableReader(accounts));
    QVERIFY(accountsReader && accountsReader->size() == 1);
    BCPtr<IBCAccountRow> account(accountsReader->getRow(0));
    QCOMPARE(QByteArray(account->getAccountID()), QByteArray("1000001"));
    BCPtr<IBCResponse> properties(rules->getSystemPropertiesResponse());
    BCPtr<IBCSystemPropertiesReader> propertiesReader(readers->createSystemPropertiesReader(properties));
    QCOMPARE(QByteArray(propertiesReader->findProperty("BASE_CRNCY")), QByteArray("USD"));
    BCPtr<IBCTradingSettingsProvider> settings(rules->getTradingSettingsProvider());
    // The base unit of 1000 explains the order amounts in this class: 1000, 2000 and 10000 are
    // multiples of it, 1500 is not. An unknown instrument gives -1 instead of a usable size.
    QCOMPARE(settings->getBaseUnitSize("EUR/USD", account), 1000);
    QCOMPARE(settings->getBaseUnitSize("NOPE", account), -1);
    QVERIFY(settings->getMinTrailingStep() > 0 && settings->getMaxTrailingStep() > settings->getMinTrailingStep());

    // Logout returns before the session is down, so the end is awaited through the status
    // recorder. It was not cleared, hence the list below starts with the login's 1 and 3.
    m_h->session->logout();
    QVERIFY(waitFor([&] { return m_status->last() == IBCSessionStatus::Disconnected; }));
    QCOMPARE(m_status->statuses(), (QVector<int>{1, 3, 5, 0}));
    // The temporary smart pointer releases a manager if one is returned, so a failing check leaks
    // no reference.
    QVERIFY(!BCPtr<IBCTableManager>(m_h->session->getTableManager()));
    QCOMPARE(m_h->session->getServerTime(), 0.0);
}

// Follows one login through four stages that share its session: live prices, price history, a
// market-data snapshot and an order that opens a trade. Later stages reuse the readers and table
// events of earlier ones.
void SessionTest::endToEnd()
{
    QVERIFY(login("tester"));
    QVERIFY(waitFor([&] { return m_tables->statuses().size() == 2; }));
    const auto self = std::this_thread::get_id();
    BCPtr<IBCTableManager> manager(m_h->session->getTableManager());
    // One recorder listens to three tables. Each event carries its table, its kind and the row id,
    // so the checks below filter a common list.
    BCPtr<TableRecorder> tableEvents(new TableRecorder);
    for (BCTable table : {Offers, Orders, Trades}) {
        BCPtr<IBCTable> t(manager->getTable(table));
        t->subscribeUpdate(Insert, tableEvents);
        t->subscribeUpdate(Update, tableEvents);
        t->subscribeUpdate(Delete, tableEvents);
    }

    // 1. Live offers: partial rows through the table listener and tables-updates responses.
    QVERIFY(advanceUntil(*m_h, [&] { return tableEvents->count(1, Offers) >= 3 && m_responses->updates().size() >= 3; }));
    // The two facts need not show in the same event, so they are collected over all offer updates.
    // A price change has no reason to carry the digits, which makes a row without valid digits the
    // sign of a partial one.
    bool partialSeen = false, priceSeen = false;
    for (const auto &e : tableEvents->events()) {
        if (e.table != Offers || e.kind != 1)
            continue;
        auto *offer = static_cast<IBCOfferTableRow *>(e.row.get());
        // A partial row must still say which offer it belongs to.
        QVERIFY(offer->isOfferIDValid());
        priceSeen = priceSeen || (offer->isBidValid() && offer->isAskValid() && offer->getBid() > 0);
        partialSeen = partialSeen || !offer->isDigitsValid();
    }
    QVERIFY2(priceSeen, "offer changes carry new prices");
    QVERIFY2(partialSeen, "offer changes carry only the changed columns");
    BCPtr<IBCResponseReaderFactory> readers(m_h->session->getResponseReaderFactory());
    // The same changes seen through the response listener. Here the rows are read as full offers,
    // with instrument, bid and time filled in.
    BCPtr<IBCTablesUpdatesReader> updates(readers->createTablesUpdatesReader(m_responses->updates().constFirst()));
    QVERIFY(updates && updates->size() > 0);
    bool offerRowSeen = false;
    // Entries for different tables can share one response, so the table of an entry is checked
    // before it is read as an offer.
    for (int i = 0; i < updates->size(); ++i) {
        if (updates->getUpdateTable(i) != Offers)
            continue;
        BCPtr<IBCOfferRow> row(updates->getOfferRow(i));
        QVERIFY(row);
        QVERIFY(qstrlen(row->getInstrument()) > 0);
        QVERIFY(row->getBid() > 0 && row->getTime() > 45000.0);
        offerRowSeen = true;
    }
    QVERIFY(offerRowSeen);

    // 2. An H1 answer from the price-history communicator.
    pricehistorymgr::IError *rawError = nullptr;
    BCPtr<pricehistorymgr::IPriceHistoryCommunicator> communicator(
        pricehistorymgr::PriceHistoryCommunicatorFactory::createCommunicator(m_h->session, "", &rawError));
    QVERIFY(communicator);
    QVERIFY(!rawError);
    // No wait is needed here, since the communicator was created on a session that is already
    // connected.
    QVERIFY(communicator->isReady());
    BCPtr<HistoryRecorder> history(new HistoryRecorder);
    communicator->addListener(history);
    BCPtr<pricehistorymgr::ITimeframeFactory> tfFactory(communicator->getTimeframeFactory());
    BCPtr<IBCTimeframe> h1(tfFactory->create("H1", &rawError));
    QVERIFY(h1);
    QVERIFY(!BCPtr<IBCTimeframe>(tfFactory->create("m2", &rawError)));
    // A failed call hands its error to the caller through rawError. Wrapping it takes over that
    // reference, and the raw pointer is then set to null so that a later failure is not confused
    // with this one.
    BCPtr<pricehistorymgr::IError> refused(rawError);
    QVERIFY(refused && QByteArray(refused->getMessage()).contains("m2"));
    rawError = nullptr;
    // The broker lives on the virtual clock, so the end of the range is taken from the session and
    // not from the computer's time.
    const DATE now = m_h->session->getServerTime();
    // The start is left at 0 and the count is 100. The answer must hold exactly 100 bars, the last
    // one no later than now.
    BCPtr<pricehistorymgr::IPriceHistoryCommunicatorRequest> historyRequest(
        communicator->createRequest("EUR/USD", h1, 0, now, 100, &rawError));
    QVERIFY(historyRequest);
    QVERIFY(communicator->sendRequest(historyRequest, &rawError));
    QVERIFY(waitFor([&] { return history->answers() == 1; }, 10000));
    QVERIFY(history->failures.isEmpty());
    // The listener must be given the very object that was sent, so a program can match answers by
    // pointer.
    QVERIFY(history->completed.constFirst().first.get() == historyRequest.get());
    QVERIFY(!history->threads.includes(self));
    BCPtr<IBCMarketDataSnapshotResponseReader> h1Reader(
        communicator->createResponseReader(history->completed.constFirst().second, &rawError));
    QVERIFY(h1Reader && h1Reader->isBar());
    QCOMPARE(h1Reader->size(), 100);
    // Starts at 1 because each bar is compared with the one before. The dates must rise strictly,
    // so a repeated bar fails as well as a wrong order.
    for (int i = 1; i < h1Reader->size(); ++i)
        QVERIFY(h1Reader->getDate(i) > h1Reader->getDate(i - 1));
    QVERIFY(h1Reader->getDate(99) <= now);
    QVERIFY(h1Reader->getBidHigh(50) >= h1Reader->getBidLow(50));
    QVERIFY(h1Reader->getAskClose(50) > h1Reader->getBidClose(50));
    BCPtr<quotesmgr::IQuotesManager> quotes(communicator->getQuotesManager());
    BCPtr<quotesmgr::IInstruments> instruments(quotes->getInstruments(0));
    BCPtr<quotesmgr::IInstrument> stored(instruments->find("EUR/USD"));
    QVERIFY(stored);
    // The quotes manager lists what has been stored. H1 was just fetched and has a latest date; m1
    // was not requested here, so its date must still be 0.
    QVERIFY(stored->getLatestQuoteDate("H1") > 0);
    QCOMPARE(stored->getLatestQuoteDate("m1"), 0.0);

    // 3. A D1 market-data snapshot through the session.
    BCPtr<IBCRequestFactory> factory(m_h->session->getRequestFactory());
    BCPtr<IBCTimeframeCollection> timeframes(factory->getTimeFrameCollection());
    BCPtr<IBCTimeframe> d1(timeframes->get("D1"));
    BCPtr<IBCRequest> snapshot(factory->createMarketDataSnapshotRequestInstrument("EUR/USD", d1, 4));
    QVERIFY(snapshot);
    // With both bounds at 0 the range stays open and the count of 4 decides how many bars come
    // back.
    factory->fillMarketDataSnapshotRequestTime(snapshot, 0, 0, false);
    const QByteArray snapshotId(snapshot->getRequestID());
    m_h->session->sendRequest(snapshot);
    QVERIFY(waitFor([&] { return m_responses->isAnswered(snapshotId); }, 10000));
    // isAnswered is true after a success and after a failure. A failed request therefore ends the
    // wait early, completed gives null, and the check below prints the broker's text.
    BCPtr<IBCResponse> snapshotResponse = m_responses->completed(snapshotId);
    QVERIFY2(snapshotResponse, qPrintable(m_responses->failure(snapshotId)));
    QCOMPARE(snapshotResponse->getType(), MarketDataSnapshot);
    BCPtr<IBCMarketDataSnapshotResponseReader> d1Reader(readers->createMarketDataSnapshotReader(snapshotResponse));
    QVERIFY(d1Reader && d1Reader->isBar());
    QCOMPARE(d1Reader->size(), 4);
    QVERIFY(d1Reader->getDate(3) > d1Reader->getDate(0));
    QVERIFY(d1Reader->getLastBarTime() > 0); // the day in progress is the broker's current bar

    // 4. A true market order with pegged stop and limit opens a trade with its two orders.
    QString buildError;
    // The offsets are signed: for this buy, -20 puts the stop below the price and 30 puts the
    // limit above it. The checks on the trade further down rely on these two numbers.
    const QByteArray orderRequestId = sendOrder(
        m_h->session,
        [](IBCValueMap *map) {
            map->setString(BCRequestParams::Command, "CreateOrder");
            map->setString(BCRequestParams::OrderType, "OM");
            map->setString(BCRequestParams::AccountID, "1000001");
            map->setString(BCRequestParams::OfferID, "1");
            map->setString(BCRequestParams::BuySell, "B");
            map->setInt(BCRequestParams::Amount, 10000);
            map->setString(BCRequestParams::PegTypeStop, "M");
            map->setDouble(BCRequestParams::PegOffsetStop, -20.0);
            map->setString(BCRequestParams::PegTypeLimit, "O");
            map->setDouble(BCRequestParams::PegOffsetLimit, 30.0);
        },
        &buildError);
    QVERIFY2(!orderRequestId.isEmpty(), qPrintable(buildError));
    QVERIFY(waitFor([&] { return m_responses->isAnswered(orderRequestId); }));
    BCPtr<IBCResponse> orderResponse = m_responses->completed(orderRequestId);
    QVERIFY2(orderResponse, qPrintable(m_responses->failure(orderRequestId)));
    QCOMPARE(orderResponse->getType(), CreateOrderResponse);
    BCPtr<IBCOrderResponseReader> orderReader(readers->createOrderResponseReader(orderResponse));
    QVERIFY(orderReader && qstrlen(orderReader->getOrderID()) > 0);

    QByteArray tradeId;
    // The order's answer and the table events travel separately, so the trade may appear later
    // than the answer. Its id is picked from the insert event and ties the following checks
    // together.
    QVERIFY(waitFor([&] {
        for (const auto &e : tableEvents->events())
            if (e.table == Trades && e.kind == 0)
                tradeId = e.rowId;
        return !tradeId.isEmpty();
    }));
    // Waits until both dependent orders, types S and L, have been seen with this trade's id.
    // Deletes are left out, and the set is rebuilt on each poll from the whole event list.
    QVERIFY(waitFor([&] {
        QSet<QByteArray> types;
        for (const auto &e : tableEvents->events())
            if (e.table == Orders && e.kind != 2) {
                auto *order = static_cast<IBCOrderTableRow *>(e.row.get());
                if (tradeId == order->getTradeID())
                    types.insert(QByteArray(order->getType()));
            }
        return types.contains("S") && types.contains("L");
    }));
    QVERIFY(!tableEvents->threads.includes(self));
    QVERIFY(!m_responses->threads.includes(self));
    BCPtr<IBCTradesTable> trades(static_cast<IBCTradesTable *>(manager->getTable(Trades)));
    // The trade row can exist before its stop and limit rates are filled in, so both must be above
    // 0 before the row is compared.
    QVERIFY(waitFor([&] {
        BCPtr<IBCTradeTableRow> t(trades->findRow(tradeId.constData()));
        return t && t->getStop() > 0 && t->getLimit() > 0;
    }));
    BCPtr<IBCTradeTableRow> trade(trades->findRow(tradeId.constData()));
    QCOMPARE(QByteArray(trade->getBuySell()), QByteArray("B"));
    QCOMPARE(trade->getAmount(), 10000);
    QVERIFY(trade->getStop() < trade->getOpenRate());
    QVERIFY(trade->getLimit() > trade->getOpenRate());
    // The stop sits about 20 pips under the market, the limit 30 above.
    QVERIFY(std::fabs((trade->getOpenRate() - trade->getStop()) / 0.0001 - 20.0) < 3.0);
    // Differences are turned into pips of 0.0001. With an opening rate of 1.10000 and a limit of
    // 1.10290 the distance is 29 pips, 1 away from 30 and within the 3 allowed. The margin leaves
    // room for the spread between bid and ask.
    QVERIFY(std::fabs((trade->getLimit() - trade->getOpenRate()) / 0.0001 - 30.0) < 3.0);
    BCPtr<IBCOrdersTable> orders(static_cast<IBCOrdersTable *>(manager->getTable(Orders)));
    // The three arrays run in parallel and 2 is their length: TradeID equal to the trade's id, and
    // Type equal to S. tradeId must not change while values points into its text.
    const char *columns[] = {"TradeID", "Type"};
    const BCRelationalOperators ops[] = {EqualTo, EqualTo};
    const char *values[] = {tradeId.constData(), "S"};
    IBCTableIterator it;
    IBCOrderTableRow *stopRow = nullptr;
    QVERIFY(orders->getNextRowByMultiColumnValues(2, columns, ops, values, OperatorAND, it, stopRow));
    BCPtr<IBCOrderTableRow> stopOrder(stopRow);
    // The stop closes a bought trade, so its own side is a sell.
    QCOMPARE(QByteArray(stopOrder->getBuySell()), QByteArray("S"));

    // These recorders are local to the test and cleanup knows nothing of them, so they are
    // detached here while the communicator and the tables still exist.
    communicator->removeListener(history);
    for (BCTable table : {Offers, Orders, Trades}) {
        BCPtr<IBCTable> t(manager->getTable(table));
        t->unsubscribeUpdate(Insert, tableEvents);
        t->unsubscribeUpdate(Update, tableEvents);
        t->unsubscribeUpdate(Delete, tableEvents);
    }
}

void SessionTest::loginFailure()
{
    // The helper returns true although the password is wrong, because the attempt settled as
    // Disconnected. The list below shows that the refusal came without a Connected in between.
    QVERIFY(login("tester", "wrong"));
    QCOMPARE(m_status->statuses(), (QVector<int>{1, 0}));
    QCOMPARE(m_status->failures().size(), 1);
    QVERIFY(!m_status->failures().constFirst().isEmpty());
    QVERIFY(m_tables->statuses().isEmpty()); // no tables were ever loading
    // A second attempt works from the disconnected state.
    m_status->clear();
    // The password is right this time, so the failure text can only be the one injected into the
    // broker.
    m_h->broker->refuseNextLogin(QStringLiteral("Server is busy"));
    QVERIFY(login("tester"));
    QCOMPARE(m_status->failures(), QStringList{QStringLiteral("Server is busy")});
    QCOMPARE(m_status->last(), int(IBCSessionStatus::Disconnected));
}

// Both rows pass through status 2, the point at which a sub-session has to be picked. The pin then
// decides between 3, connected, and 0, disconnected.
void SessionTest::subSessionChosenInsideCallback_data()
{
    QTest::addColumn<QByteArray>("pin");
    QTest::addColumn<QVector<int>>("statuses");
    QTest::newRow("right pin") << QByteArray("1234") << QVector<int>{1, 2, 3};
    QTest::newRow("wrong pin") << QByteArray("9999") << QVector<int>{1, 2, 0};
}

void SessionTest::subSessionChosenInsideCallback()
{
    QFETCH(QByteArray, pin);
    // Gives the recorder what it needs to answer from inside the status callback. It must be set
    // before login, since the callback can arrive right after that call.
    m_status->session = m_h->session;
    m_status->subSessionId = "S1";
    m_status->pin = pin;
    QVERIFY(m_h->session->login("pinned", "test-pass", "", "Demo"));
    QVERIFY(waitFor([&] {
        const int s = m_status->last();
        return s == IBCSessionStatus::Connected || s == IBCSessionStatus::Disconnected;
    }));
    // QTEST fetches the expected list from the data column by name, so it needs no QFETCH of its
    // own.
    QTEST(m_status->statuses(), "statuses");
    // A yes-or-no comparison: the failure list must be empty for the right pin and must have an
    // entry for the wrong one.
    QCOMPARE(m_status->failures().isEmpty(), pin == "1234");
    // The recorder must no longer refer to the session when cleanup takes it down.
    m_status->session = nullptr;
}

// An expired password still leads to a working connection, reported as 8 in place of 3, and the
// tables load as usual.
void SessionTest::needChangePassword()
{
    QVERIFY(login("expired"));
    QCOMPARE(m_status->statuses(), (QVector<int>{1, 8}));
    QVERIFY(waitFor([&] { return m_tables->statuses().size() == 2; }));
}

// The two rows share the start 6, 4 and differ in the end: 3 when the connection returns, 0 when
// it is given up.
void SessionTest::sessionLost_data()
{
    QTest::addColumn<bool>("reconnects");
    QTest::addColumn<QVector<int>>("after");
    QTest::newRow("comes back") << true << QVector<int>{6, 4, 3};
    QTest::newRow("stays down") << false << QVector<int>{6, 4, 0};
}

void SessionTest::sessionLost()
{
    QFETCH(bool, reconnects);
    QFETCH(QVector<int>, after);
    QVERIFY(login("tester"));
    QVERIFY(waitFor([&] { return m_tables->statuses().size() == 2; }));
    // Forgets the login's statuses so that the list compared below holds the loss alone. The table
    // recorder is deliberately left uncleared.
    m_status->clear();
    m_h->broker->loseSession(reconnects, 50);
    // Attempts to reconnect follow the virtual clock, so waiting alone would not be enough. This
    // allows up to 10 seconds of virtual time, 200 steps of 50 ms.
    QVERIFY(advanceUntil(*m_h, [&] { return m_status->statuses().size() >= after.size(); }, 200, 50));
    QVERIFY(waitFor([&] { return m_status->statuses().size() >= after.size(); }));
    QCOMPARE(m_status->statuses(), after);
    if (reconnects) {
        // The tables load again with the new connection.
        QVERIFY(waitFor([&] { return m_tables->statuses().size() == 4; }));
        // The recorder still holds the pair from the first load. Four entries mean a second load
        // has ended, and mid(2) skips the first pair to compare the new one.
        QCOMPARE(m_tables->statuses().mid(2), (QVector<int>{0, 1}));
    }
}

void SessionTest::tableLoadFailure()
{
    // Armed before the login, because connecting is what starts the load. The failed load ends
    // with 2 where a good one ends with 1.
    m_h->broker->failNextTableLoad(QStringLiteral("tables unavailable"));
    QVERIFY(login("tester"));
    QVERIFY(waitFor([&] { return m_tables->statuses().size() == 2; }));
    QCOMPARE(m_tables->statuses(), (QVector<int>{0, 2}));
}

void SessionTest::refusedRequests()
{
    // Not connected: answered with a failure, never silently dropped.
    QString buildError;
    // Returns a function that fills in a market order, so the cases below differ in account and
    // amount alone. It keeps the account as a bare pointer, which is fine for the literals passed
    // here.
    auto marketOrder = [](const char *account, int amount) {
        return [account, amount](IBCValueMap *map) {
            map->setString(BCRequestParams::Command, "CreateOrder");
            map->setString(BCRequestParams::OrderType, "OM");
            map->setString(BCRequestParams::AccountID, account);
            map->setString(BCRequestParams::OfferID, "1");
            map->setString(BCRequestParams::BuySell, "S");
            map->setInt(BCRequestParams::Amount, amount);
        };
    };
    // The factory builds requests without a connection, so the order gets an id and the refusal
    // can be reported under it.
    QByteArray id = sendOrder(m_h->session, marketOrder("1000001", 1000), &buildError);
    QVERIFY(waitFor([&] { return m_responses->isAnswered(id); }));
    QVERIFY(m_responses->failure(id).contains(QLatin1String("not connected")));

    QVERIFY(login("tester"));
    // The broker refuses: unknown account, amount not a multiple of the base unit.
    id = sendOrder(m_h->session, marketOrder("999", 1000), &buildError);
    QVERIFY(waitFor([&] { return m_responses->isAnswered(id); }));
    QVERIFY(!m_responses->failure(id).isEmpty());
    // The account is valid here, so the amount is what the broker objects to: 1500 leaves 500 over
    // when divided by the base unit of 1000.
    id = sendOrder(m_h->session, marketOrder("1000001", 1500), &buildError);
    QVERIFY(waitFor([&] { return m_responses->isAnswered(id); }));
    QVERIFY(!m_responses->failure(id).isEmpty());
    // An injected failure reaches the program with its text.
    m_h->broker->failNextRequests("CreateOrder", 1, QStringLiteral("Dealer rejected the order"));
    // Known account and exactly one base unit: nothing in the order itself calls for a refusal, so
    // the text must be the injected one.
    id = sendOrder(m_h->session, marketOrder("1000001", 1000), &buildError);
    QVERIFY(waitFor([&] { return m_responses->isAnswered(id); }));
    QCOMPARE(m_responses->failure(id), QStringLiteral("Dealer rejected the order"));
    // A snapshot with a broken range fails instead of guessing.
    BCPtr<IBCRequestFactory> factory(m_h->session->getRequestFactory());
    BCPtr<IBCTimeframeCollection> timeframes(factory->getTimeFrameCollection());
    BCPtr<IBCTimeframe> m1(timeframes->get("m1"));
    BCPtr<IBCRequest> snapshot(factory->createMarketDataSnapshotRequestInstrument("EUR/USD", m1, 10));
    // The NaN start is taken without an immediate error here; the refusal arrives as an ordinary
    // failed answer once the request has been sent.
    factory->fillMarketDataSnapshotRequestTime(snapshot, std::nan(""), 0, true);
    id = QByteArray(snapshot->getRequestID());
    m_h->session->sendRequest(snapshot);
    QVERIFY(waitFor([&] { return m_responses->isAnswered(id); }));
    QVERIFY(!m_responses->failure(id).isEmpty());
}

// Asks for the offers table again and reads it from the answer, apart from the table manager. The
// response type tells the program which reader fits.
void SessionTest::offersRefresh()
{
    QVERIFY(login("tester"));
    BCPtr<IBCRequestFactory> factory(m_h->session->getRequestFactory());
    BCPtr<IBCRequest> refresh(factory->createRefreshTableRequest(Offers));
    const QByteArray id(refresh->getRequestID());
    m_h->session->sendRequest(refresh);
    QVERIFY(waitFor([&] { return m_responses->isAnswered(id); }));
    BCPtr<IBCResponse> response = m_responses->completed(id);
    QVERIFY(response);
    QCOMPARE(response->getType(), GetOffers);
    BCPtr<IBCResponseReaderFactory> readers(m_h->session->getResponseReaderFactory());
    BCPtr<IBCOffersTableResponseReader> reader(readers->createOffersTableReader(response));
    QCOMPARE(reader->size(), 3);
    BCPtr<IBCOfferRow> row(reader->getRow(1));
    QVERIFY(qstrlen(row->getInstrument()) > 0);
    // A reader that does not fit the response type must come back as null, so an offers response
    // cannot be misread as an order or a snapshot.
    QVERIFY(!readers->createOrderResponseReader(response));
    QVERIFY(!readers->createMarketDataSnapshotReader(response));
}

void SessionTest::reportUrl()
{
    QVERIFY(login("tester"));
    BCPtr<IBCAccountRow> account(firstAccount());
    QVERIFY(account);
    const DATE from = 45600.0, to = 45650.0;
    // The address is fetched in two calls. With no buffer the result is the size needed, including
    // the terminating NUL; a second call with a buffer of that size fills it and returns the same
    // number.
    const int needed = m_h->session->getReportURL(nullptr, 0, account, from, to, "xml",
                                                  "REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT", "enu", 0);
    QVERIFY(needed > 1);
    // Filled with a byte other than 0 so that the NUL has to come from the call itself. If it were
    // not written, the length measured below would be one too long.
    QByteArray buffer(needed, '\x7f');
    QCOMPARE(m_h->session->getReportURL(buffer.data(), needed, account, from, to, "xml",
                                        "REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT", "enu", 0),
             needed);
    QCOMPARE(int(qstrlen(buffer.constData())), needed - 1); // the length counts the NUL
    QVERIFY(buffer.startsWith("http"));
    QVERIFY(buffer.contains("1000001"));
    // Too small a buffer, an unknown language, no account: 0.
    QCOMPARE(m_h->session->getReportURL(buffer.data(), needed - 1, account, from, to, "xml", "", "enu", 0), 0);
    // Each of these calls must be refused because of one argument: language, account, report name,
    // format, or a period that ends before it begins. The report name with "&account=2" would
    // otherwise add a second account to the address.
    QCOMPARE(m_h->session->getReportURL(nullptr, 0, account, from, to, "xml", "", "klingon", 0), 0);
    QCOMPARE(m_h->session->getReportURL(nullptr, 0, nullptr, from, to, "xml", "", "enu", 0), 0);
    QCOMPARE(m_h->session->getReportURL(nullptr, 0, account, from, to, "xml", "X&account=2", "enu", 0), 0);
    QCOMPARE(m_h->session->getReportURL(nullptr, 0, account, from, to, "exe", "", "enu", 0), 0);
    QCOMPARE(m_h->session->getReportURL(nullptr, 0, account, to, from, "xml", "", "enu", 0), 0);
    // An empty language means English; open dates are allowed.
    QVERIFY(m_h->session->getReportURL(nullptr, 0, account, 0, 0, "", "", "", 0) > 1);
}

// "All of Time": a statement with an open start holds the account's oldest trades, however
// long ago they were.
void SessionTest::openStartReachesTheFirstDay()
{
    // Works in two phases that meet in one file. A separate broker first records an old trade
    // there, then a new session starts from the file and asks for a statement with open dates.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("accounts.json"));
    // Two years before the session's day the account bought and sold EUR/USD.
    const qint64 then = kStartMs - 730LL * 86400000LL;
    QByteArray ticket;
    {
        // The inner scope ends the first broker before the second one opens the same file. The
        // ticket is declared outside, since it is needed after that broker is gone.
        simbroker::SimConfig config;
        QString error;
        QVERIFY2(Harness::config(&config, &error), qPrintable(error));
        // This clock starts at the old time, so the trade gets its date from there. 730 days are
        // 63,072,000,000 ms, too many for a 32-bit integer, hence the LL constants above.
        simbroker::VirtualClock clock(then);
        simbroker::SimBroker broker(config, &clock);
        // The call returns an error text, so an empty string means success.
        QCOMPARE(broker.keepAccountsIn(path), QString());
        QVERIFY(broker.login("tester", "test-pass", "Demo").ok);
        simbroker::SimRequest open;
        open.requestId = "R1";
        open.setString(simbroker::KeyCommand, "CreateOrder").setString(simbroker::KeyOrderType, "OM")
            .setString(simbroker::KeyAccountId, "1000001").setString(simbroker::KeyOfferId, "1")
            .setString(simbroker::KeyBuySell, "B").setInt(simbroker::KeyAmount, 1000);
        // value(0) gives a default result if the list is empty, where first() would be invalid.
        QVERIFY(broker.execute(open).value(0).ok);
        // Puts a minute between opening and closing, and tick lets the broker act on the new time.
        clock.advance(60 * 1000);
        broker.tick();
        QCOMPARE(broker.trades().size(), 1);
        simbroker::SimRequest close;
        close.requestId = "R2";
        // Closing names the trade by its id, takes the opposite side and uses the full 1000, so
        // nothing stays open and one closed trade results.
        close.setString(simbroker::KeyCommand, "CreateOrder").setString(simbroker::KeyOrderType, "CM")
            .setString(simbroker::KeyAccountId, "1000001").setString(simbroker::KeyOfferId, "1")
            .setString(simbroker::KeyTradeId, broker.trades().first().tradeId)
            .setString(simbroker::KeyBuySell, "S").setInt(simbroker::KeyAmount, 1000);
        QVERIFY(broker.execute(close).value(0).ok);
        QCOMPARE(broker.closedTrades().size(), 1);
        ticket = broker.closedTrades().first().tradeId;
        // The file must be written before this broker goes away, since it is the one thing the
        // second phase takes over apart from the ticket.
        QVERIFY(broker.flushAccounts());
        broker.logout();
    }

    // init has already started a harness without an accounts file, so it is taken down and
    // replaced by one that reads the prepared file.
    cleanup();
    start(path);
    QVERIFY(login("tester"));
    BCPtr<IBCAccountRow> account(firstAccount());
    QVERIFY(account);
    const int needed = m_h->session->getReportURL(nullptr, 0, account, 0, 0, "xml", "", "enu", 0);
    QVERIFY(needed > 1);
    QByteArray buffer(needed, '\0');
    QCOMPARE(m_h->session->getReportURL(buffer.data(), needed, account, 0, 0, "xml", "", "enu", 0), needed);
    // The last counted byte is the NUL and does not belong to the address, so it is cut off before
    // parsing.
    const QUrl url = QUrl::fromEncoded(buffer.left(needed - 1));
    // The period starts on the day of the kept trade.
    const QString thenDay = QDateTime::fromMSecsSinceEpoch(then, Qt::UTC).toString(QStringLiteral("yyyyMMdd"));
    // The time part is midnight, so the period begins no later than the trade, whatever hour of
    // the day it was made.
    QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("from")), thenDay + QStringLiteral("T000000"));

    // And the statement behind the address holds it.
    QTcpSocket socket;
    socket.connectToHost(url.host(), quint16(url.port()));
    QVERIFY(socket.waitForConnected(5000));
    // The request line carries just the path and the query, so scheme and host are removed from
    // the address. "Connection: close" asks the server to hang up after answering, which ends the
    // read loop below without waiting for its timeout.
    socket.write("GET " + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + " HTTP/1.1\r\nHost: "
                 + url.host().toLatin1() + "\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(5000))
        answer += socket.readAll();
    // Picks up bytes that may have arrived along with the end of the connection, after the last
    // successful wait.
    answer += socket.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.left(200).constData());
    QVERIFY(answer.contains("<cell name=\"ticket_id\">" + ticket + "</cell>"));
}

void SessionTest::historyCancel()
{
    QVERIFY(login("tester"));
    pricehistorymgr::IError *rawError = nullptr;
    BCPtr<pricehistorymgr::IPriceHistoryCommunicator> communicator(
        pricehistorymgr::PriceHistoryCommunicatorFactory::createCommunicator(m_h->session, "", &rawError));
    BCPtr<HistoryRecorder> history(new HistoryRecorder);
    communicator->addListener(history);
    BCPtr<pricehistorymgr::ITimeframeFactory> tfFactory(communicator->getTimeframeFactory());
    BCPtr<IBCTimeframe> m1(tfFactory->create("m1", &rawError));
    // A cancelled request gets its cancellation and nothing else.
    BCPtr<pricehistorymgr::IPriceHistoryCommunicatorRequest> request(
        communicator->createRequest("EUR/USD", m1, 0, 0, 300, &rawError));
    // Cancelled before it is sent, so no answer can race with the cancellation. Sending it
    // afterwards must fail with an error.
    communicator->cancelRequest(request);
    QVERIFY(!communicator->sendRequest(request, &rawError));
    // Takes over the error of the refused send and frees rawError for the next call.
    BCPtr<pricehistorymgr::IError> sendError(rawError);
    rawError = nullptr;
    // The listener hears of the cancellation although the request was never sent.
    QVERIFY(waitFor([&] { return history->answers() == 1; }));
    // A request sent now is answered after anything the cancelled one could still get.
    BCPtr<pricehistorymgr::IPriceHistoryCommunicatorRequest> later(
        communicator->createRequest("EUR/USD", m1, 0, 0, 10, &rawError));
    QVERIFY(later);
    QVERIFY(communicator->sendRequest(later, &rawError));
    // Reads the list while callbacks may still be adding to it, so the lock is held for the check.
    // It waits for this request in particular, by pointer.
    QVERIFY(waitFor([&] {
        std::lock_guard<std::mutex> lock(history->mutex);
        return !history->completed.isEmpty() && history->completed.last().first.get() == later.get();
    }));
    // One cancellation and one completion make 2. A late answer to the cancelled request would
    // raise the total to 3.
    QCOMPARE(history->answers(), 2);
    QCOMPARE(history->completed.size(), 1);
    QCOMPARE(history->cancelled.size(), 1);
    // Refusals come back as errors with a text.
    QVERIFY(!BCPtr<pricehistorymgr::IPriceHistoryCommunicatorRequest>(
        communicator->createRequest("NOPE", m1, 0, 0, 10, &rawError)));
    BCPtr<pricehistorymgr::IError> unknown(rawError);
    QVERIFY(unknown && unknown->getCode() == pricehistorymgr::ErrorUnknownInstrument);
    // Readiness follows the connection.
    BCPtr<HistoryRecorder> keep(history);
    m_h->session->logout();
    // Logout takes effect later, so readiness is polled. The listener is then removed from a
    // communicator that is no longer connected.
    QVERIFY(waitFor([&] { return !communicator->isReady(); }));
    communicator->removeListener(history);
}

// Sends several kinds of order command one after another on one login and compares the types of
// their answers. The steps build on each other: the buys are closed by the net batch, and the
// entry order is edited and then deleted.
void SessionTest::batchesAndAnswerTypes()
{
    QVERIFY(login("tester"));
    QVERIFY(waitFor([&] { return m_tables->statuses().size() == 2; }));
    BCPtr<IBCResponseReaderFactory> readers(m_h->session->getResponseReaderFactory());
    QString buildError;
    auto send = [&](const std::function<void(IBCValueMap *)> &fill) {
        const QByteArray id = sendOrder(m_h->session, fill, &buildError);
        return id;
    };
    auto answered = [&](const QByteArray &id) { return waitFor([&] { return m_responses->isAnswered(id); }); };

    // Two buys on one instrument, then an entry order far from the market.
    for (int i = 0; i < 2; ++i) {
        // Two trades of 2000 each leave 4000 bought on offer 2, the position that the net close
        // has to clear.
        const QByteArray id = send([](IBCValueMap *map) {
            map->setString(BCRequestParams::Command, "CreateOrder");
            map->setString(BCRequestParams::OrderType, "OM");
            map->setString(BCRequestParams::AccountID, "1000001");
            map->setString(BCRequestParams::OfferID, "2");
            map->setString(BCRequestParams::BuySell, "B");
            map->setInt(BCRequestParams::Amount, 2000);
        });
        QVERIFY(answered(id));
        QVERIFY2(m_responses->completed(id), qPrintable(m_responses->failure(id)));
    }
    BCPtr<IBCTableManager> manager(m_h->session->getTableManager());
    BCPtr<IBCOffersTable> offers(static_cast<IBCOffersTable *>(manager->getTable(Offers)));
    BCPtr<IBCOfferTableRow> usdjpy(offers->findRow("2"));
    // A buy entry 2.0 under the bid is not expected to be filled, so it is still there to edit and
    // delete. With a bid of 150.00 it waits at 148.00 and is then moved to 147.50.
    const double entryRate = usdjpy->getBid() - 2.0;
    const QByteArray entryId = send([entryRate](IBCValueMap *map) {
        map->setString(BCRequestParams::Command, "CreateOrder");
        map->setString(BCRequestParams::OrderType, "LE");
        map->setString(BCRequestParams::AccountID, "1000001");
        map->setString(BCRequestParams::OfferID, "2");
        map->setString(BCRequestParams::BuySell, "B");
        map->setDouble(BCRequestParams::Rate, entryRate);
        map->setInt(BCRequestParams::Amount, 1000);
    });
    QVERIFY(answered(entryId));
    BCPtr<IBCResponse> entryAnswer = m_responses->completed(entryId);
    QVERIFY2(entryAnswer, qPrintable(m_responses->failure(entryId)));
    BCPtr<IBCOrderResponseReader> entryReader(readers->createOrderResponseReader(entryAnswer));
    // Keeps the broker's id for the order. Edit and delete address the order by this id, not by
    // the id of the request that created it.
    const QByteArray orderId(entryReader->getOrderID());
    QVERIFY(!orderId.isEmpty());

    // Edit and delete answer with a type other than the create-order answer.
    const QByteArray editId = send([&](IBCValueMap *map) {
        map->setString(BCRequestParams::Command, "EditOrder");
        map->setString(BCRequestParams::OrderID, orderId.constData());
        map->setString(BCRequestParams::AccountID, "1000001");
        map->setDouble(BCRequestParams::Rate, entryRate - 0.5);
        map->setInt(BCRequestParams::Amount, 1000);
    });
    QVERIFY(answered(editId));
    QVERIFY2(m_responses->completed(editId), qPrintable(m_responses->failure(editId)));
    QVERIFY(m_responses->completed(editId)->getType() != CreateOrderResponse);
    const QByteArray deleteId = send([&](IBCValueMap *map) {
        map->setString(BCRequestParams::Command, "DeleteOrder");
        map->setString(BCRequestParams::OrderID, orderId.constData());
        map->setString(BCRequestParams::AccountID, "1000001");
    });
    QVERIFY(answered(deleteId));
    QVERIFY2(m_responses->completed(deleteId), qPrintable(m_responses->failure(deleteId)));
    QVERIFY(m_responses->completed(deleteId)->getType() != CreateOrderResponse);

    // A net close batch: the child is answered under its own id, the parent never.
    BCPtr<IBCRequestFactory> factory(m_h->session->getRequestFactory());
    // The parent carries no more than the command; the actual instruction is in the child.
    BCPtr<IBCValueMap> parent(factory->createValueMap());
    parent->setString(BCRequestParams::Command, "CreateOrder");
    BCPtr<IBCValueMap> child(factory->createValueMap());
    child->setString(BCRequestParams::Command, "CreateOrder");
    // With NetQuantity set, the child names neither an amount nor a trade, and one sell must close
    // both buys on the offer.
    child->setString(BCRequestParams::NetQuantity, "Y");
    child->setString(BCRequestParams::OrderType, "CM");
    child->setString(BCRequestParams::AccountID, "1000001");
    child->setString(BCRequestParams::OfferID, "2");
    child->setString(BCRequestParams::BuySell, "S");
    parent->appendChild(child);
    BCPtr<IBCRequest> batch(factory->createOrderRequest(parent));
    QVERIFY2(batch, factory->getLastError());
    BCPtr<IBCRequest> closeChild(batch->getChildRequest(0));
    // Both ids are kept: the child's to wait for the answer, the parent's to check later that it
    // got none.
    const QByteArray childId(closeChild->getRequestID()), parentId(batch->getRequestID());
    m_h->session->sendRequest(batch);
    QVERIFY(answered(childId));
    QVERIFY2(m_responses->completed(childId), qPrintable(m_responses->failure(childId)));
    QCOMPARE(m_responses->completed(childId)->getType(), CreateOrderResponse);
    BCPtr<IBCTradesTable> trades(static_cast<IBCTradesTable *>(manager->getTable(Trades)));
    // The trades table follows the answer with some delay. Size 0 shows that both trades were
    // closed, not just one.
    QVERIFY(waitFor([&] { return trades->size() == 0; }));

    // Margin requirements and a password change.
    const QByteArray marginId = send([](IBCValueMap *map) {
        map->setString(BCRequestParams::Command, "UpdateMarginRequirements");
    });
    QVERIFY(answered(marginId));
    // Answered after anything of the batch before it: the batch's own id never is.
    QVERIFY(!m_responses->isAnswered(parentId));
    QVERIFY(m_responses->completed(marginId));
    QVERIFY(readers->processMarginRequirementsResponse(m_responses->completed(marginId)));
    const QByteArray passwordId = send([](IBCValueMap *map) {
        map->setString(BCRequestParams::Command, "ChangePassword");
        // The bytes C3 A9 are one accented letter in UTF-8. The hex escape ends before the w,
        // which is not a hex digit. The same bytes are used to log in again below, so the letter
        // must survive both ways.
        map->setString(BCRequestParams::NewPassword, "n\xc3\xa9w-pass");
    });
    QVERIFY(answered(passwordId));
    QVERIFY2(m_responses->completed(passwordId), qPrintable(m_responses->failure(passwordId)));
    m_h->session->logout();
    QVERIFY(waitFor([&] { return m_status->last() == IBCSessionStatus::Disconnected; }));
    // Removes the Disconnected from the logout; otherwise the login helper would take it for the
    // result of the new attempt.
    m_status->clear();
    QVERIFY(login("tester", "n\xc3\xa9w-pass"));
    QCOMPARE(m_status->last(), int(IBCSessionStatus::Connected));
}

void SessionTest::subscriptionBatch()
{
    QVERIFY(login("tester"));
    QVERIFY(waitFor([&] { return m_tables->statuses().size() == 2; }));
    BCPtr<IBCTableManager> manager(m_h->session->getTableManager());
    BCPtr<IBCOffersTable> offers(static_cast<IBCOffersTable *>(manager->getTable(Offers)));
    // Subscribed before the batch is sent, so the change of status cannot slip past the recorder.
    BCPtr<TableRecorder> events(new TableRecorder);
    offers->subscribeUpdate(Update, events);
    BCPtr<IBCRequestFactory> factory(m_h->session->getRequestFactory());
    BCPtr<IBCValueMap> parent(factory->createValueMap());
    parent->setString(BCRequestParams::Command, "SetSubscriptionStatus");
    for (const char *offer : {"2", "3"}) {
        BCPtr<IBCValueMap> child(factory->createValueMap());
        child->setString(BCRequestParams::Command, "SetSubscriptionStatus");
        child->setString(BCRequestParams::SubscriptionStatus, "D");
        child->setString(BCRequestParams::OfferID, offer);
        parent->appendChild(child);
    }
    BCPtr<IBCRequest> batch(factory->createOrderRequest(parent));
    QVERIFY(batch);
    QVector<QByteArray> childIds;
    // Each child has its own id, and these are what the answers arrive under.
    for (int i = 0; i < batch->getChildrenCount(); ++i)
        childIds.append(QByteArray(BCPtr<IBCRequest>(batch->getChildRequest(i))->getRequestID()));
    m_h->session->sendRequest(batch);
    // Answers are looked up by id, so it does not matter in which order the two children are
    // answered.
    for (const QByteArray &id : childIds) {
        QVERIFY(waitFor([&] { return m_responses->isAnswered(id); }));
        QVERIFY2(m_responses->completed(id), qPrintable(m_responses->failure(id)));
    }
    // Both children have been answered by now, and the batch as a whole must not have an answer of
    // its own.
    QVERIFY(!m_responses->isAnswered(QByteArray(batch->getRequestID())));
    // The offers table takes the new status and tells its listeners.
    QVERIFY(waitFor([&] {
        BCPtr<IBCOfferTableRow> gold(offers->findRow("3"));
        return QByteArray(gold->getSubscriptionStatus()) == "D";
    }));
    // Update rows can be partial, and a mere price change for offer 3 need not carry the status.
    // The validity flag is therefore checked before the value is read.
    bool told = false;
    for (const auto &e : events->events()) {
        auto *row = static_cast<IBCOfferTableRow *>(e.row.get());
        told = told || (e.rowId == "3" && row->isSubscriptionStatusValid() && QByteArray(row->getSubscriptionStatus()) == "D");
    }
    QVERIFY(told);
    offers->unsubscribeUpdate(Update, events);
}

namespace {

// Holds the only reference to its session and lets it go inside the status callback.
class DroppingListener : public brokerconnect::TThreadSafeAddRefImpl<IBCSessionStatus>
{
public:
    // A raw pointer that owns one reference, taken from createSession. The listener gives it up by
    // hand at a moment of its own choosing, which a smart pointer would hide.
    IBCSession *session = nullptr;
    // Written on the callback thread and polled by the test thread, hence atomic.
    std::atomic<bool> dropped{false};
    void onSessionStatusChanged(BCSessionStatus status) override
    {
        if (status != Connected || !session)
            return;
        // The member is set to null before anything else happens, so a further callback finds no
        // session and returns at once.
        IBCSession *s = session;
        session = nullptr;
        // Unsubscribing has to come first, because after release the session may no longer exist
        // and s must not be touched.
        s->unsubscribeSessionStatus(this);
        s->release();
        // Set last, so the test sees true only after release has returned inside the callback.
        dropped = true;
    }
    void onLoginFailed(const char *) override {}
};

} // namespace

void SessionTest::lastReferenceDroppedInsideCallback()
{
    // The count before the second session exists is the value to return to; reaching it again
    // shows that this session no longer holds the broker.
    const long brokerOwners = m_h->broker.use_count();
    BCPtr<DroppingListener> listener(new DroppingListener);
    // A second session on the harness's broker. Its single reference goes straight to the
    // listener, so the release in the callback is the last one.
    listener->session = CBCTransport::createSession(m_h->broker);
    listener->session->subscribeSessionStatus(listener);
    QVERIFY(listener->session->login("tester", "test-pass", "", "Demo"));
    QVERIFY(waitFor([&] { return listener->dropped.load(); }));
    // The session ends on its own callback thread and lets the broker go; the broker keeps
    // running for others. (The listener is let go before the session ends: no proof of it.)
    QVERIFY(waitFor([&] { return m_h->broker.use_count() == brokerOwners; }));
    // One reference is left, the local one, so the session has given up its hold on the listener.
    QCOMPARE(listener->refCount(), 1L);
    // Dropping the session without a logout must leave the broker logged in.
    QVERIFY(m_h->broker->isLoggedIn());
}

VANTOREL_TEST_CLASS(SessionTest)
#include "tst_Session.moc"
