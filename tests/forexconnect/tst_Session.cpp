/*
 * Takes IO2G sessions from login to logout against a broker that runs in the test, covering
 * statuses, tables, orders, price history, reports and refusals. init gives each test a new
 * Harness and three recorders subscribed to its session, and cleanup takes them off again. Answers
 * come on other threads, so a test sends a request, keeps its id and polls a recorder with waitFor
 * until that id is answered; advanceUntil also moves the virtual clock, which live prices follow.
 * O2G2Ptr takes over the references the SDK's getters return, while retain adds one for objects
 * that are only lent.
 */
#include "common/TestMain.h"
#include "SdkTestHarness.h"

#include <QtTest>

#include <functional>

using namespace sdktest;

namespace {

// Moves the virtual clock in steps until the condition holds (the broker's tick thread
// follows the clock).
bool advanceUntil(Harness &h, const std::function<bool()> &condition, int steps = 300, int stepMs = 200)
{
    for (int i = 0; i < steps; ++i) {
        if (condition())
            return true;
        // With the defaults the clock moves by up to 300 times 200 ms, a virtual minute, in about
        // a second and a half of real time. The short wait lets the other threads act on each
        // step.
        h.clock->advance(stepMs);
        QTest::qWait(5);
    }
    // The last step comes after the last check in the loop, so its effect is looked at once more.
    return condition();
}

// Waits in real time and leaves the virtual clock alone, so it suits answers that need no new
// prices. The condition runs on the test's own thread, at least once, and again about every 5 ms.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// Builds an order request, sends it and returns its id. When the factory refuses to build it,
// nothing is sent, the id is empty and buildError, which must not be null, gets the reason. A
// refusal by the broker is no build error: it comes later, under the returned id.
QByteArray sendOrder(IO2GSession *session, const std::function<void(IO2GValueMap *)> &fill, QString *buildError)
{
    O2G2Ptr<IO2GRequestFactory> factory(session->getRequestFactory());
    O2G2Ptr<IO2GValueMap> map(factory->createValueMap());
    fill(map);
    O2G2Ptr<IO2GRequest> request(factory->createOrderRequest(map));
    if (!request) {
        *buildError = QString::fromLatin1(factory->getLastError());
        return QByteArray();
    }
    // The answer may arrive before this function returns. That does no harm, as the recorder files
    // answers by id and the caller asks for the id afterwards.
    session->sendRequest(request);
    return QByteArray(request->getRequestID());
}

// Collects what a price-history communicator reports. The callbacks come on other threads and fill
// three lists under one mutex; a test waits for answers() to reach the expected number and then
// reads the lists.
class HistoryRecorder : public forexconnect::TThreadSafeAddRefImpl<pricehistorymgr::IPriceHistoryCommunicatorListener>
{
public:
    ThreadLog threads;
    void onRequestCompleted(pricehistorymgr::IPriceHistoryCommunicatorRequest *request,
                            pricehistorymgr::IPriceHistoryCommunicatorResponse *response) override
    {
        threads.note();
        std::lock_guard<std::mutex> lock(mutex);
        // Both objects are only lent for the length of the callback, so retain takes a reference
        // of the recorder's own. The test later compares the request by address and reads the
        // response.
        completed.append(qMakePair(O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest>::retain(request),
                                   O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorResponse>::retain(response)));
    }
    void onRequestFailed(pricehistorymgr::IPriceHistoryCommunicatorRequest *, pricehistorymgr::IError *error) override
    {
        threads.note();
        std::lock_guard<std::mutex> lock(mutex);
        failures.append(QString::fromLatin1(error->getMessage()));
    }
    void onRequestCancelled(pricehistorymgr::IPriceHistoryCommunicatorRequest *request) override
    {
        threads.note();
        std::lock_guard<std::mutex> lock(mutex);
        cancelled.append(O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest>::retain(request));
    }
    // Counts all three outcomes, so a wait for one answer also ends on an unexpected failure, and
    // the test can then show what came instead of just timing out.
    int answers()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return completed.size() + failures.size() + cancelled.size();
    }

    // Guards the three lists. It is public so that a test can hold it while it asks several things
    // of a list at once; answers() takes it too and must not be called while it is held.
    std::mutex mutex;
    QVector<QPair<O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest>,
                  O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorResponse>>>
        completed;
    QStringList failures;
    QVector<O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest>> cancelled;
};

} // namespace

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
    void historyCancel();
    void batchesAndAnswerTypes();
    void subscriptionBatch();
    void lastReferenceDroppedInsideCallback();

private:
    bool login(const char *user, const char *password = "test-pass");

    std::unique_ptr<Harness> m_h;
    O2G2Ptr<StatusRecorder> m_status;
    O2G2Ptr<ResponseRecorder> m_responses;
    O2G2Ptr<TableManagerRecorder> m_tables;
};

// Runs before each test function and each data row, so no state of the broker or the recorders
// carries over.
void SessionTest::init()
{
    m_h.reset(new Harness);
    QString error;
    QVERIFY2(m_h->init(&error), qPrintable(error));
    m_status = new StatusRecorder;
    m_responses = new ResponseRecorder;
    m_tables = new TableManagerRecorder;
    // All three are in place before any login, so the recorders see the first status and the
    // tables loading from the start.
    m_h->session->subscribeSessionStatus(m_status);
    m_h->session->subscribeResponse(m_responses);
    m_h->session->useTableManager(TableManagerModeYes, m_tables);
}

// Runs after a failed test as well, and after an init that stopped halfway, hence the checks for
// null. The recorders are let go only after the harness, so they are still there while it shuts
// down.
void SessionTest::cleanup()
{
    if (m_h && m_h->session) {
        m_h->session->unsubscribeSessionStatus(m_status);
        m_h->session->unsubscribeResponse(m_responses);
        m_h->session->useTableManager(TableManagerModeNo, nullptr);
    }
    m_h.reset();
    m_status = nullptr;
    m_responses = nullptr;
    m_tables = nullptr;
}

// True means that the attempt has come to an end, not that it succeeded: Disconnected counts too,
// which lets loginFailure use it. Before a second login m_status must be cleared, as the old
// Disconnected would end the wait at once.
bool SessionTest::login(const char *user, const char *password)
{
    if (!m_h->session->login(user, password, "", "Demo"))
        return false;
    return waitFor([&] {
        const int s = m_status->last();
        return s == IO2GSessionStatus::Connected || s == IO2GSessionStatus::ConnectedWithNeedToChangePassword
               || s == IO2GSessionStatus::Disconnected;
    });
}

void SessionTest::loginStatusesOnSdkThreads()
{
    QVERIFY(login("tester"));
    // The numbers are the SDK's session statuses: 1 is connecting, 3 connected. The whole list is
    // compared, so an extra or repeated status fails as well.
    QCOMPARE(m_status->statuses(), (QVector<int>{1, 3}));
    QVERIFY(m_status->failures().isEmpty());
    // login() returns as soon as the session is connected, while the tables may still be loading,
    // so they need a wait of their own.
    QVERIFY(waitFor([&] { return m_tables->statuses().size() == 2; }));
    // Table manager statuses: 0 is loading, 1 loaded.
    QCOMPARE(m_tables->statuses(), (QVector<int>{0, 1}));
    QCOMPARE(m_h->session->getSessionStatus(), IO2GSessionStatus::Connected);
    // A DATE counts days, with the time of day as its fraction. Without a connection the time is
    // 0.0, as the last line of this test checks.
    QVERIFY(m_h->session->getServerTime() > 45000.0);

    // Callbacks never come on the caller's thread.
    const auto self = std::this_thread::get_id();
    QVERIFY(!m_status->threads.empty());
    QVERIFY(!m_status->threads.includes(self));
    QVERIFY(!m_tables->threads.includes(self));

    // The database name comes as the first descriptor once connected.
    O2G2Ptr<IO2GSessionDescriptorCollection> descriptors(m_h->session->getTradingSessionDescriptors());
    QVERIFY(descriptors && descriptors->size() == 1);
    O2G2Ptr<IO2GSessionDescriptor> first(descriptors->get(0));
    QCOMPARE(QByteArray(first->getName()), QByteArray("SimDemo"));

    // The seven tables are filled; offers and accounts are also preloaded for the rules.
    O2G2Ptr<IO2GTableManager> manager(m_h->session->getTableManager());
    QVERIFY(manager);
    QCOMPARE(manager->getStatus(), TablesLoaded);
    O2G2Ptr<IO2GOffersTable> offers(static_cast<IO2GOffersTable *>(manager->getTable(Offers)));
    QCOMPARE(offers->size(), 3);
    O2G2Ptr<IO2GOfferTableRow> eur(offers->findRow("1"));
    QVERIFY(eur);
    QCOMPARE(QByteArray(eur->getInstrument()), QByteArray("EUR/USD"));
    QVERIFY(eur->getAsk() > eur->getBid() && eur->getBid() > 0.5);
    QVERIFY(eur->isBidValid() && eur->isInstrumentValid());
    QCOMPARE(eur->getDigits(), 5);
    IO2GTableIterator it;
    IO2GOfferTableRow *row = nullptr;
    // The iterator keeps its place between calls. The first search stops at the gold row; the
    // second goes on from there, finds no other, returns false and sets row to null. The found
    // row's reference passes to gold in between, before row is overwritten.
    QVERIFY(offers->getNextRowByColumnValue("Instrument", "XAU/USD", it, row));
    O2G2Ptr<IO2GOfferTableRow> gold(row);
    QCOMPARE(QByteArray(gold->getOfferID()), QByteArray("3"));
    QVERIFY(!offers->getNextRowByColumnValue("Instrument", "XAU/USD", it, row));
    QVERIFY(!row);

    O2G2Ptr<IO2GLoginRules> rules(m_h->session->getLoginRules());
    QVERIFY(rules->isTableLoadedByDefault(Accounts));
    // This answer came with the login, so it can be read without sending a request.
    O2G2Ptr<IO2GResponse> accounts(rules->getTableRefreshResponse(Accounts));
    O2G2Ptr<IO2GResponseReaderFactory> readers(m_h->session->getResponseReaderFactory());
    O2G2Ptr<IO2GAccountsTableResponseReader> accountsReader(readers->createAccountsTableReader(accounts));
    QVERIFY(accountsReader && accountsReader->size() == 1);
    O2G2Ptr<IO2GAccountRow> account(accountsReader->getRow(0));
    QCOMPARE(QByteArray(account->getAccountID()), QByteArray("1000001"));
    O2G2Ptr<IO2GResponse> properties(rules->getSystemPropertiesResponse());
    O2G2Ptr<IO2GSystemPropertiesReader> propertiesReader(readers->createSystemPropertiesReader(properties));
    QCOMPARE(QByteArray(propertiesReader->findProperty("BASE_CRNCY")), QByteArray("USD"));
    O2G2Ptr<IO2GTradingSettingsProvider> settings(rules->getTradingSettingsProvider());
    QCOMPARE(settings->getBaseUnitSize("EUR/USD", account), 1000);
    // An instrument the broker does not know gives -1, not 0 and not another instrument's size.
    QCOMPARE(settings->getBaseUnitSize("NOPE", account), -1);
    QVERIFY(settings->getMinTrailingStep() > 0 && settings->getMaxTrailingStep() > settings->getMinTrailingStep());

    m_h->session->logout();
    QVERIFY(waitFor([&] { return m_status->last() == IO2GSessionStatus::Disconnected; }));
    // Logging out adds 5, disconnecting, and 0, disconnected. The table manager is gone after
    // that, so the pointer asked for next must be null.
    QCOMPARE(m_status->statuses(), (QVector<int>{1, 3, 5, 0}));
    QVERIFY(!O2G2Ptr<IO2GTableManager>(m_h->session->getTableManager()));
    QCOMPARE(m_h->session->getServerTime(), 0.0);
}

void SessionTest::endToEnd()
{
    QVERIFY(login("tester"));
    QVERIFY(waitFor([&] { return m_tables->statuses().size() == 2; }));
    const auto self = std::this_thread::get_id();
    O2G2Ptr<IO2GTableManager> manager(m_h->session->getTableManager());
    // One recorder listens to three tables through the whole test; the later steps tell its events
    // apart by table and kind. It is subscribed after loading, so what it sees are changes made
    // from here on.
    O2G2Ptr<TableRecorder> tableEvents(new TableRecorder);
    for (O2GTable table : {Offers, Orders, Trades}) {
        O2G2Ptr<IO2GTable> t(manager->getTable(table));
        t->subscribeUpdate(Insert, tableEvents);
        t->subscribeUpdate(Update, tableEvents);
        t->subscribeUpdate(Delete, tableEvents);
    }

    // 1. Live offers: partial rows through the table listener and tables-updates responses.
    QVERIFY(advanceUntil(*m_h, [&] { return tableEvents->count(1, Offers) >= 3 && m_responses->updates().size() >= 3; }));
    bool partialSeen = false, priceSeen = false;
    // kind is the update type as a number: 0 for an inserted row, 1 for a changed one, 2 for a
    // deleted one.
    for (const auto &e : tableEvents->events()) {
        if (e.table != Offers || e.kind != 1)
            continue;
        auto *offer = static_cast<IO2GOfferTableRow *>(e.row.get());
        QVERIFY(offer->isOfferIDValid());
        priceSeen = priceSeen || (offer->isBidValid() && offer->isAskValid() && offer->getBid() > 0);
        // A price change does not touch the number of digits, so a row in which that column is not
        // valid shows that only changed columns were sent. One such row is enough.
        partialSeen = partialSeen || !offer->isDigitsValid();
    }
    QVERIFY2(priceSeen, "offer changes carry new prices");
    QVERIFY2(partialSeen, "offer changes carry only the changed columns");
    O2G2Ptr<IO2GResponseReaderFactory> readers(m_h->session->getResponseReaderFactory());
    O2G2Ptr<IO2GTablesUpdatesReader> updates(readers->createTablesUpdatesReader(m_responses->updates().constFirst()));
    QVERIFY(updates && updates->size() > 0);
    bool offerRowSeen = false;
    for (int i = 0; i < updates->size(); ++i) {
        // One response may carry rows of several tables, and getOfferRow fits only those of
        // Offers, so the table is asked for first.
        if (updates->getUpdateTable(i) != Offers)
            continue;
        O2G2Ptr<IO2GOfferRow> row(updates->getOfferRow(i));
        QVERIFY(row);
        QVERIFY(qstrlen(row->getInstrument()) > 0);
        QVERIFY(row->getBid() > 0 && row->getTime() > 45000.0);
        offerRowSeen = true;
    }
    QVERIFY(offerRowSeen);

    // 2. An H1 answer from the price-history communicator.
    pricehistorymgr::IError *rawError = nullptr;
    O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicator> communicator(
        pricehistorymgr::PriceHistoryCommunicatorFactory::createCommunicator(m_h->session, "", &rawError));
    QVERIFY(communicator);
    QVERIFY(!rawError);
    QVERIFY(communicator->isReady());
    O2G2Ptr<HistoryRecorder> history(new HistoryRecorder);
    communicator->addListener(history);
    O2G2Ptr<pricehistorymgr::ITimeframeFactory> tfFactory(communicator->getTimeframeFactory());
    O2G2Ptr<IO2GTimeframe> h1(tfFactory->create("H1", &rawError));
    QVERIFY(h1);
    QVERIFY(!O2G2Ptr<IO2GTimeframe>(tfFactory->create("m2", &rawError)));
    // The error comes back through the raw pointer with a reference for the caller, which this
    // pointer takes over. rawError is then set to null again, so that a later error can't be
    // mistaken for this one.
    O2G2Ptr<pricehistorymgr::IError> refused(rawError);
    QVERIFY(refused && QByteArray(refused->getMessage()).contains("m2"));
    rawError = nullptr;
    const DATE now = m_h->session->getServerTime();
    // The start of 0 leaves the beginning open, so the count decides: the 100 hourly bars up to
    // now.
    O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest> historyRequest(
        communicator->createRequest("EUR/USD", h1, 0, now, 100, &rawError));
    QVERIFY(historyRequest);
    QVERIFY(communicator->sendRequest(historyRequest, &rawError));
    QVERIFY(waitFor([&] { return history->answers() == 1; }, 10000));
    QVERIFY(history->failures.isEmpty());
    // The callback must bring the very object that was sent, not a copy, so the addresses are
    // compared.
    QVERIFY(history->completed.constFirst().first.get() == historyRequest.get());
    QVERIFY(!history->threads.includes(self));
    O2G2Ptr<IO2GMarketDataSnapshotResponseReader> h1Reader(
        communicator->createResponseReader(history->completed.constFirst().second, &rawError));
    QVERIFY(h1Reader && h1Reader->isBar());
    QCOMPARE(h1Reader->size(), 100);
    for (int i = 1; i < h1Reader->size(); ++i)
        QVERIFY(h1Reader->getDate(i) > h1Reader->getDate(i - 1));
    // With 100 bars the newest has index 99; it may have begun just now but not later.
    QVERIFY(h1Reader->getDate(99) <= now);
    QVERIFY(h1Reader->getBidHigh(50) >= h1Reader->getBidLow(50));
    QVERIFY(h1Reader->getAskClose(50) > h1Reader->getBidClose(50));
    O2G2Ptr<quotesmgr::IQuotesManager> quotes(communicator->getQuotesManager());
    O2G2Ptr<quotesmgr::IInstruments> instruments(quotes->getInstruments(0));
    O2G2Ptr<quotesmgr::IInstrument> stored(instruments->find("EUR/USD"));
    QVERIFY(stored);
    // The H1 answer has left quotes in the store. No m1 bars were asked for, so that timeframe
    // still has no latest date and gives 0.0.
    QVERIFY(stored->getLatestQuoteDate("H1") > 0);
    QCOMPARE(stored->getLatestQuoteDate("m1"), 0.0);

    // 3. A D1 market-data snapshot through the session.
    O2G2Ptr<IO2GRequestFactory> factory(m_h->session->getRequestFactory());
    O2G2Ptr<IO2GTimeframeCollection> timeframes(factory->getTimeFrameCollection());
    O2G2Ptr<IO2GTimeframe> d1(timeframes->get("D1"));
    O2G2Ptr<IO2GRequest> snapshot(factory->createMarketDataSnapshotRequestInstrument("EUR/USD", d1, 4));
    QVERIFY(snapshot);
    factory->fillMarketDataSnapshotRequestTime(snapshot, 0, 0, false);
    // The id is copied before sending, as it is the key under which the recorder files the answer.
    const QByteArray snapshotId(snapshot->getRequestID());
    m_h->session->sendRequest(snapshot);
    QVERIFY(waitFor([&] { return m_responses->isAnswered(snapshotId); }, 10000));
    O2G2Ptr<IO2GResponse> snapshotResponse = m_responses->completed(snapshotId);
    QVERIFY2(snapshotResponse, qPrintable(m_responses->failure(snapshotId)));
    QCOMPARE(snapshotResponse->getType(), MarketDataSnapshot);
    O2G2Ptr<IO2GMarketDataSnapshotResponseReader> d1Reader(readers->createMarketDataSnapshotReader(snapshotResponse));
    QVERIFY(d1Reader && d1Reader->isBar());
    QCOMPARE(d1Reader->size(), 4);
    QVERIFY(d1Reader->getDate(3) > d1Reader->getDate(0));
    QVERIFY(d1Reader->getLastBarTime() > 0); // the day in progress is the broker's current bar

    // 4. A true market order with pegged stop and limit opens a trade with its two orders.
    QString buildError;
    // Buys 10,000 units at the market, with the stop and the limit given as distances in pips and
    // not as rates. For a buy the stop lies below, hence -20, and the limit above, hence +30.
    const QByteArray orderRequestId = sendOrder(
        m_h->session,
        [](IO2GValueMap *map) {
            map->setString(O2GRequestParams::Command, "CreateOrder");
            map->setString(O2GRequestParams::OrderType, "OM");
            map->setString(O2GRequestParams::AccountID, "1000001");
            map->setString(O2GRequestParams::OfferID, "1");
            map->setString(O2GRequestParams::BuySell, "B");
            map->setInt(O2GRequestParams::Amount, 10000);
            map->setString(O2GRequestParams::PegTypeStop, "M");
            map->setDouble(O2GRequestParams::PegOffsetStop, -20.0);
            map->setString(O2GRequestParams::PegTypeLimit, "O");
            map->setDouble(O2GRequestParams::PegOffsetLimit, 30.0);
        },
        &buildError);
    QVERIFY2(!orderRequestId.isEmpty(), qPrintable(buildError));
    QVERIFY(waitFor([&] { return m_responses->isAnswered(orderRequestId); }));
    O2G2Ptr<IO2GResponse> orderResponse = m_responses->completed(orderRequestId);
    QVERIFY2(orderResponse, qPrintable(m_responses->failure(orderRequestId)));
    QCOMPARE(orderResponse->getType(), CreateOrderResponse);
    O2G2Ptr<IO2GOrderResponseReader> orderReader(readers->createOrderResponseReader(orderResponse));
    QVERIFY(orderReader && qstrlen(orderReader->getOrderID()) > 0);

    QByteArray tradeId;
    // The answer to the order holds an order id, not the trade's. The trade is found by the row
    // inserted into Trades, which comes through the table listener and may come later.
    QVERIFY(waitFor([&] {
        for (const auto &e : tableEvents->events())
            if (e.table == Trades && e.kind == 0)
                tradeId = e.rowId;
        return !tradeId.isEmpty();
    }));
    // The stop and the limit arrive as separate rows of Orders, in no order the test relies on.
    // Each poll goes through all the events again and gathers the types of the orders that belong
    // to this trade; deleted rows don't count.
    QVERIFY(waitFor([&] {
        QSet<QByteArray> types;
        for (const auto &e : tableEvents->events())
            if (e.table == Orders && e.kind != 2) {
                auto *order = static_cast<IO2GOrderTableRow *>(e.row.get());
                if (tradeId == order->getTradeID())
                    types.insert(QByteArray(order->getType()));
            }
        return types.contains("S") && types.contains("L");
    }));
    QVERIFY(!tableEvents->threads.includes(self));
    QVERIFY(!m_responses->threads.includes(self));
    O2G2Ptr<IO2GTradesTable> trades(static_cast<IO2GTradesTable *>(manager->getTable(Trades)));
    // The trade's own row takes over the two rates in an update of its own, so having seen the
    // orders is not enough. The row is looked up anew on each poll.
    QVERIFY(waitFor([&] {
        O2G2Ptr<IO2GTradeTableRow> t(trades->findRow(tradeId.constData()));
        return t && t->getStop() > 0 && t->getLimit() > 0;
    }));
    O2G2Ptr<IO2GTradeTableRow> trade(trades->findRow(tradeId.constData()));
    QCOMPARE(QByteArray(trade->getBuySell()), QByteArray("B"));
    QCOMPARE(trade->getAmount(), 10000);
    QVERIFY(trade->getStop() < trade->getOpenRate());
    QVERIFY(trade->getLimit() > trade->getOpenRate());
    // The stop sits about 20 pips under the market, the limit 30 above.
    QVERIFY(std::fabs((trade->getOpenRate() - trade->getStop()) / 0.0001 - 20.0) < 3.0);
    // A pip is 0.0001 here: an open rate of 1.1000 with a limit of 1.1030 gives 30.0. The 3 pips
    // of tolerance leave room for the spread and for prices that moved meanwhile.
    QVERIFY(std::fabs((trade->getLimit() - trade->getOpenRate()) / 0.0001 - 30.0) < 3.0);
    O2G2Ptr<IO2GOrdersTable> orders(static_cast<IO2GOrdersTable *>(manager->getTable(Orders)));
    // The three arrays belong together by index and the call is told their length, 2: TradeID
    // equal to the trade's id and Type equal to "S". values points into tradeId, which must
    // therefore stay unchanged during the search.
    const char *columns[] = {"TradeID", "Type"};
    const O2GRelationalOperators ops[] = {EqualTo, EqualTo};
    const char *values[] = {tradeId.constData(), "S"};
    IO2GTableIterator it;
    IO2GOrderTableRow *stopRow = nullptr;
    QVERIFY(orders->getNextRowByMultiColumnValues(2, columns, ops, values, OperatorAND, it, stopRow));
    O2G2Ptr<IO2GOrderTableRow> stopOrder(stopRow);
    // "S" means sell here, while the "S" searched for above is the order type stop: a bought trade
    // is closed by selling.
    QCOMPARE(QByteArray(stopOrder->getBuySell()), QByteArray("S"));

    // The subscriptions are taken back while the recorders and tables are still held by this
    // function.
    communicator->removeListener(history);
    for (O2GTable table : {Offers, Orders, Trades}) {
        O2G2Ptr<IO2GTable> t(manager->getTable(table));
        t->unsubscribeUpdate(Insert, tableEvents);
        t->unsubscribeUpdate(Update, tableEvents);
        t->unsubscribeUpdate(Delete, tableEvents);
    }
}

void SessionTest::loginFailure()
{
    QVERIFY(login("tester", "wrong"));
    // Connecting, then straight to disconnected: 3 never shows up.
    QCOMPARE(m_status->statuses(), (QVector<int>{1, 0}));
    QCOMPARE(m_status->failures().size(), 1);
    QVERIFY(!m_status->failures().constFirst().isEmpty());
    QVERIFY(m_tables->statuses().isEmpty()); // no tables were ever loading
    // A second attempt works from the disconnected state.
    m_status->clear();
    // The password is right this time, so the failure can only come from the broker's refusal,
    // whose text must reach the listener unchanged.
    m_h->broker->refuseNextLogin(QStringLiteral("Server is busy"));
    QVERIFY(login("tester"));
    QCOMPARE(m_status->failures(), QStringList{QStringLiteral("Server is busy")});
    QCOMPARE(m_status->last(), int(IO2GSessionStatus::Disconnected));
}

void SessionTest::subSessionChosenInsideCallback_data()
{
    QTest::addColumn<QByteArray>("pin");
    QTest::addColumn<QVector<int>>("statuses");
    // Status 2 asks for the choice of a trading session. It comes before 3 with the right pin and
    // before 0 with a wrong one.
    QTest::newRow("right pin") << QByteArray("1234") << QVector<int>{1, 2, 3};
    QTest::newRow("wrong pin") << QByteArray("9999") << QVector<int>{1, 2, 0};
}

void SessionTest::subSessionChosenInsideCallback()
{
    QFETCH(QByteArray, pin);
    // The choice is made while the status callback runs, so the recorder needs the session, the
    // sub-session's id and the pin before the login starts.
    m_status->session = m_h->session;
    m_status->subSessionId = "S1";
    m_status->pin = pin;
    QVERIFY(m_h->session->login("pinned", "test-pass", "", "Demo"));
    QVERIFY(waitFor([&] {
        const int s = m_status->last();
        return s == IO2GSessionStatus::Connected || s == IO2GSessionStatus::Disconnected;
    }));
    QTEST(m_status->statuses(), "statuses");
    // True on both sides for the right pin, false on both for the wrong one, so a failure must be
    // reported exactly when the pin is wrong.
    QCOMPARE(m_status->failures().isEmpty(), pin == "1234");
    // The recorder lives on until cleanup, so it gives up its pointer to the session here.
    m_status->session = nullptr;
}

void SessionTest::needChangePassword()
{
    QVERIFY(login("expired"));
    // 8 is connected with a password that has to be changed. It takes the place of 3, and the
    // tables load all the same.
    QCOMPARE(m_status->statuses(), (QVector<int>{1, 8}));
    QVERIFY(waitFor([&] { return m_tables->statuses().size() == 2; }));
}

void SessionTest::sessionLost_data()
{
    QTest::addColumn<bool>("reconnects");
    QTest::addColumn<QVector<int>>("after");
    // 6 is a lost session and 4 the attempt to reconnect; the last number is where it ends, 3 for
    // connected or 0 for disconnected.
    QTest::newRow("comes back") << true << QVector<int>{6, 4, 3};
    QTest::newRow("stays down") << false << QVector<int>{6, 4, 0};
}

void SessionTest::sessionLost()
{
    QFETCH(bool, reconnects);
    QFETCH(QVector<int>, after);
    QVERIFY(login("tester"));
    QVERIFY(waitFor([&] { return m_tables->statuses().size() == 2; }));
    // Drops the statuses of the login, so the list compared below begins with the loss.
    m_status->clear();
    m_h->broker->loseSession(reconnects, 50);
    // Moves the clock in steps of 50 ms, up to 10 virtual seconds. Should the statuses still be on
    // their way then, the next line gives them real time without moving the clock further.
    QVERIFY(advanceUntil(*m_h, [&] { return m_status->statuses().size() >= after.size(); }, 200, 50));
    QVERIFY(waitFor([&] { return m_status->statuses().size() >= after.size(); }));
    QCOMPARE(m_status->statuses(), after);
    if (reconnects) {
        // The tables load again with the new connection.
        QVERIFY(waitFor([&] { return m_tables->statuses().size() == 4; }));
        // The first two of the four statuses belong to the login; mid(2) leaves loading and loaded
        // of the second connection.
        QCOMPARE(m_tables->statuses().mid(2), (QVector<int>{0, 1}));
    }
}

void SessionTest::tableLoadFailure()
{
    // Has to be set before the login, as connecting is what starts the loading. The session
    // connects in spite of it; only the tables end in 2, load failed.
    m_h->broker->failNextTableLoad(QStringLiteral("tables unavailable"));
    QVERIFY(login("tester"));
    QVERIFY(waitFor([&] { return m_tables->statuses().size() == 2; }));
    QCOMPARE(m_tables->statuses(), (QVector<int>{0, 2}));
}

void SessionTest::refusedRequests()
{
    // Not connected: answered with a failure, never silently dropped.
    QString buildError;
    // Makes a function that fills in a market sell, so the cases below differ only in account and
    // amount. The inner lambda copies both, as it runs after the outer one has returned.
    auto marketOrder = [](const char *account, int amount) {
        return [account, amount](IO2GValueMap *map) {
            map->setString(O2GRequestParams::Command, "CreateOrder");
            map->setString(O2GRequestParams::OrderType, "OM");
            map->setString(O2GRequestParams::AccountID, account);
            map->setString(O2GRequestParams::OfferID, "1");
            map->setString(O2GRequestParams::BuySell, "S");
            map->setInt(O2GRequestParams::Amount, amount);
        };
    };
    // Sent before any login. The request can still be built and has an id, so the refusal can be
    // matched to it like any other answer.
    QByteArray id = sendOrder(m_h->session, marketOrder("1000001", 1000), &buildError);
    QVERIFY(waitFor([&] { return m_responses->isAnswered(id); }));
    QVERIFY(m_responses->failure(id).contains(QLatin1String("not connected")));

    QVERIFY(login("tester"));
    // The broker refuses: unknown account, amount not a multiple of the base unit.
    id = sendOrder(m_h->session, marketOrder("999", 1000), &buildError);
    QVERIFY(waitFor([&] { return m_responses->isAnswered(id); }));
    QVERIFY(!m_responses->failure(id).isEmpty());
    // The base unit of EUR/USD is 1000 for this account, so 1500 is one and a half units.
    id = sendOrder(m_h->session, marketOrder("1000001", 1500), &buildError);
    QVERIFY(waitFor([&] { return m_responses->isAnswered(id); }));
    QVERIFY(!m_responses->failure(id).isEmpty());
    // An injected failure reaches the program with its text.
    m_h->broker->failNextRequests("CreateOrder", 1, QStringLiteral("Dealer rejected the order"));
    // Account and amount are good ones, so nothing but the injected failure can refuse this order.
    id = sendOrder(m_h->session, marketOrder("1000001", 1000), &buildError);
    QVERIFY(waitFor([&] { return m_responses->isAnswered(id); }));
    QCOMPARE(m_responses->failure(id), QStringLiteral("Dealer rejected the order"));
    // A snapshot with a broken range fails instead of guessing.
    O2G2Ptr<IO2GRequestFactory> factory(m_h->session->getRequestFactory());
    O2G2Ptr<IO2GTimeframeCollection> timeframes(factory->getTimeFrameCollection());
    O2G2Ptr<IO2GTimeframe> m1(timeframes->get("m1"));
    O2G2Ptr<IO2GRequest> snapshot(factory->createMarketDataSnapshotRequestInstrument("EUR/USD", m1, 10));
    // Not-a-number as the start compares false with everything, so a plain check for "start after
    // end" would let it through.
    factory->fillMarketDataSnapshotRequestTime(snapshot, std::nan(""), 0, true);
    id = QByteArray(snapshot->getRequestID());
    m_h->session->sendRequest(snapshot);
    QVERIFY(waitFor([&] { return m_responses->isAnswered(id); }));
    QVERIFY(!m_responses->failure(id).isEmpty());
}

void SessionTest::offersRefresh()
{
    QVERIFY(login("tester"));
    O2G2Ptr<IO2GRequestFactory> factory(m_h->session->getRequestFactory());
    O2G2Ptr<IO2GRequest> refresh(factory->createRefreshTableRequest(Offers));
    const QByteArray id(refresh->getRequestID());
    m_h->session->sendRequest(refresh);
    QVERIFY(waitFor([&] { return m_responses->isAnswered(id); }));
    O2G2Ptr<IO2GResponse> response = m_responses->completed(id);
    QVERIFY(response);
    QCOMPARE(response->getType(), GetOffers);
    O2G2Ptr<IO2GResponseReaderFactory> readers(m_h->session->getResponseReaderFactory());
    O2G2Ptr<IO2GOffersTableResponseReader> reader(readers->createOffersTableReader(response));
    QCOMPARE(reader->size(), 3);
    O2G2Ptr<IO2GOfferRow> row(reader->getRow(1));
    QVERIFY(qstrlen(row->getInstrument()) > 0);
    // A reader can be had only for the type of answer the response holds; asking for another kind
    // gives null, which callers have to check.
    QVERIFY(!readers->createOrderResponseReader(response));
    QVERIFY(!readers->createMarketDataSnapshotReader(response));
}

void SessionTest::reportUrl()
{
    QVERIFY(login("tester"));
    O2G2Ptr<IO2GLoginRules> rules(m_h->session->getLoginRules());
    O2G2Ptr<IO2GResponse> accounts(rules->getTableRefreshResponse(Accounts));
    O2G2Ptr<IO2GResponseReaderFactory> readers(m_h->session->getResponseReaderFactory());
    O2G2Ptr<IO2GAccountsTableResponseReader> reader(readers->createAccountsTableReader(accounts));
    O2G2Ptr<IO2GAccountRow> account(reader->getRow(0));
    const DATE from = 45600.0, to = 45650.0;
    // Without a buffer the call only tells the size it needs, so it is made twice with the same
    // arguments: once for the size, once for the text.
    const int needed = m_h->session->getReportURL(nullptr, 0, account, from, to, "xml",
                                                  "REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT", "enu", 0);
    QVERIFY(needed > 1);
    // Filled with a byte that is not zero, so the length check below holds only if the call itself
    // wrote the closing NUL in the last place.
    QByteArray buffer(needed, '\x7f');
    QCOMPARE(m_h->session->getReportURL(buffer.data(), needed, account, from, to, "xml",
                                        "REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT", "enu", 0),
             needed);
    QCOMPARE(int(qstrlen(buffer.constData())), needed - 1); // the length counts the NUL
    QVERIFY(buffer.startsWith("http"));
    QVERIFY(buffer.contains("1000001"));
    // Too small a buffer, an unknown language, no account: 0.
    QCOMPARE(m_h->session->getReportURL(buffer.data(), needed - 1, account, from, to, "xml", "", "enu", 0), 0);
    QCOMPARE(m_h->session->getReportURL(nullptr, 0, account, from, to, "xml", "", "klingon", 0), 0);
    QCOMPARE(m_h->session->getReportURL(nullptr, 0, nullptr, from, to, "xml", "", "enu", 0), 0);
    // A report name with "&" and "=" in it would add a second account parameter to the address, so
    // it is refused. The two lines after it try an unknown format and a range whose end lies
    // before its start.
    QCOMPARE(m_h->session->getReportURL(nullptr, 0, account, from, to, "xml", "X&account=2", "enu", 0), 0);
    QCOMPARE(m_h->session->getReportURL(nullptr, 0, account, from, to, "exe", "", "enu", 0), 0);
    QCOMPARE(m_h->session->getReportURL(nullptr, 0, account, to, from, "xml", "", "enu", 0), 0);
    // An empty language means English; open dates are allowed.
    QVERIFY(m_h->session->getReportURL(nullptr, 0, account, 0, 0, "", "", "", 0) > 1);
}

void SessionTest::historyCancel()
{
    QVERIFY(login("tester"));
    pricehistorymgr::IError *rawError = nullptr;
    O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicator> communicator(
        pricehistorymgr::PriceHistoryCommunicatorFactory::createCommunicator(m_h->session, "", &rawError));
    O2G2Ptr<HistoryRecorder> history(new HistoryRecorder);
    communicator->addListener(history);
    O2G2Ptr<pricehistorymgr::ITimeframeFactory> tfFactory(communicator->getTimeframeFactory());
    O2G2Ptr<IO2GTimeframe> m1(tfFactory->create("m1", &rawError));
    // A cancelled request gets its cancellation and nothing else.
    O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest> request(
        communicator->createRequest("EUR/USD", m1, 0, 0, 300, &rawError));
    // Cancelled before it was ever sent: the listener is told, and sending it afterwards is
    // refused with an error, whose reference sendError takes over.
    communicator->cancelRequest(request);
    QVERIFY(!communicator->sendRequest(request, &rawError));
    O2G2Ptr<pricehistorymgr::IError> sendError(rawError);
    rawError = nullptr;
    QVERIFY(waitFor([&] { return history->answers() == 1; }));
    // A request sent now is answered after anything the cancelled one could still get.
    O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest> later(
        communicator->createRequest("EUR/USD", m1, 0, 0, 10, &rawError));
    QVERIFY(later);
    QVERIFY(communicator->sendRequest(later, &rawError));
    // Looks for the later request as the last one completed. The list is checked for emptiness and
    // read under one lock, as a callback could change it in between.
    QVERIFY(waitFor([&] {
        std::lock_guard<std::mutex> lock(history->mutex);
        return !history->completed.isEmpty() && history->completed.last().first.get() == later.get();
    }));
    // One cancellation and one completion. Had the cancelled request been answered too, there
    // would be three answers or a second completion.
    QCOMPARE(history->answers(), 2);
    QCOMPARE(history->completed.size(), 1);
    QCOMPARE(history->cancelled.size(), 1);
    // Refusals come back as errors with a text.
    QVERIFY(!O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest>(
        communicator->createRequest("NOPE", m1, 0, 0, 10, &rawError)));
    O2G2Ptr<pricehistorymgr::IError> unknown(rawError);
    QVERIFY(unknown && unknown->getCode() == pricehistorymgr::ErrorUnknownInstrument);
    // Readiness follows the connection.
    O2G2Ptr<HistoryRecorder> keep(history);
    // The communicator hears of the end of the session on another thread, so its readiness is
    // polled instead of checked once.
    m_h->session->logout();
    QVERIFY(waitFor([&] { return !communicator->isReady(); }));
    communicator->removeListener(history);
}

void SessionTest::batchesAndAnswerTypes()
{
    QVERIFY(login("tester"));
    QVERIFY(waitFor([&] { return m_tables->statuses().size() == 2; }));
    O2G2Ptr<IO2GResponseReaderFactory> readers(m_h->session->getResponseReaderFactory());
    QString buildError;
    auto send = [&](const std::function<void(IO2GValueMap *)> &fill) {
        const QByteArray id = sendOrder(m_h->session, fill, &buildError);
        return id;
    };
    auto answered = [&](const QByteArray &id) { return waitFor([&] { return m_responses->isAnswered(id); }); };

    // Two buys on one instrument, then an entry order far from the market.
    for (int i = 0; i < 2; ++i) {
        // Each buy is answered before the next is sent. Together they give 4,000 units on offer
        // "2" for the batch further down to close.
        const QByteArray id = send([](IO2GValueMap *map) {
            map->setString(O2GRequestParams::Command, "CreateOrder");
            map->setString(O2GRequestParams::OrderType, "OM");
            map->setString(O2GRequestParams::AccountID, "1000001");
            map->setString(O2GRequestParams::OfferID, "2");
            map->setString(O2GRequestParams::BuySell, "B");
            map->setInt(O2GRequestParams::Amount, 2000);
        });
        QVERIFY(answered(id));
        QVERIFY2(m_responses->completed(id), qPrintable(m_responses->failure(id)));
    }
    O2G2Ptr<IO2GTableManager> manager(m_h->session->getTableManager());
    O2G2Ptr<IO2GOffersTable> offers(static_cast<IO2GOffersTable *>(manager->getTable(Offers)));
    O2G2Ptr<IO2GOfferTableRow> usdjpy(offers->findRow("2"));
    // A limit to buy 2.0 below the bid is not reached by small price moves, so the order stays
    // open to be edited and deleted. With a bid of 150.00 it waits at 148.00, and the edit moves
    // it to 147.50.
    const double entryRate = usdjpy->getBid() - 2.0;
    const QByteArray entryId = send([entryRate](IO2GValueMap *map) {
        map->setString(O2GRequestParams::Command, "CreateOrder");
        map->setString(O2GRequestParams::OrderType, "LE");
        map->setString(O2GRequestParams::AccountID, "1000001");
        map->setString(O2GRequestParams::OfferID, "2");
        map->setString(O2GRequestParams::BuySell, "B");
        map->setDouble(O2GRequestParams::Rate, entryRate);
        map->setInt(O2GRequestParams::Amount, 1000);
    });
    QVERIFY(answered(entryId));
    O2G2Ptr<IO2GResponse> entryAnswer = m_responses->completed(entryId);
    QVERIFY2(entryAnswer, qPrintable(m_responses->failure(entryId)));
    O2G2Ptr<IO2GOrderResponseReader> entryReader(readers->createOrderResponseReader(entryAnswer));
    const QByteArray orderId(entryReader->getOrderID());
    QVERIFY(!orderId.isEmpty());

    // Edit and delete answer with a type other than the create-order answer.
    const QByteArray editId = send([&](IO2GValueMap *map) {
        // The lambda may capture by reference, as sendOrder calls it before it returns.
        map->setString(O2GRequestParams::Command, "EditOrder");
        map->setString(O2GRequestParams::OrderID, orderId.constData());
        map->setString(O2GRequestParams::AccountID, "1000001");
        map->setDouble(O2GRequestParams::Rate, entryRate - 0.5);
        map->setInt(O2GRequestParams::Amount, 1000);
    });
    QVERIFY(answered(editId));
    QVERIFY2(m_responses->completed(editId), qPrintable(m_responses->failure(editId)));
    QVERIFY(m_responses->completed(editId)->getType() != CreateOrderResponse);
    const QByteArray deleteId = send([&](IO2GValueMap *map) {
        map->setString(O2GRequestParams::Command, "DeleteOrder");
        map->setString(O2GRequestParams::OrderID, orderId.constData());
        map->setString(O2GRequestParams::AccountID, "1000001");
    });
    QVERIFY(answered(deleteId));
    QVERIFY2(m_responses->completed(deleteId), qPrintable(m_responses->failure(deleteId)));
    QVERIFY(m_responses->completed(deleteId)->getType() != CreateOrderResponse);

    // A net close batch: the child is answered under its own id, the parent never.
    O2G2Ptr<IO2GRequestFactory> factory(m_h->session->getRequestFactory());
    O2G2Ptr<IO2GValueMap> parent(factory->createValueMap());
    parent->setString(O2GRequestParams::Command, "CreateOrder");
    // The child carries the close itself: a net order on the side opposite to the buys, without an
    // amount, so it takes the whole position. The parent holds just the command and the child.
    O2G2Ptr<IO2GValueMap> child(factory->createValueMap());
    child->setString(O2GRequestParams::Command, "CreateOrder");
    child->setString(O2GRequestParams::NetQuantity, "Y");
    child->setString(O2GRequestParams::OrderType, "CM");
    child->setString(O2GRequestParams::AccountID, "1000001");
    child->setString(O2GRequestParams::OfferID, "2");
    child->setString(O2GRequestParams::BuySell, "S");
    parent->appendChild(child);
    O2G2Ptr<IO2GRequest> batch(factory->createOrderRequest(parent));
    QVERIFY2(batch, factory->getLastError());
    O2G2Ptr<IO2GRequest> closeChild(batch->getChildRequest(0));
    // Both ids are taken before sending: the child's to wait for its answer, the parent's to show
    // later that none came for it.
    const QByteArray childId(closeChild->getRequestID()), parentId(batch->getRequestID());
    m_h->session->sendRequest(batch);
    QVERIFY(answered(childId));
    QVERIFY2(m_responses->completed(childId), qPrintable(m_responses->failure(childId)));
    QCOMPARE(m_responses->completed(childId)->getType(), CreateOrderResponse);
    O2G2Ptr<IO2GTradesTable> trades(static_cast<IO2GTradesTable *>(manager->getTable(Trades)));
    // The close is answered on its own; the rows leave the Trades table in updates that may come
    // later.
    QVERIFY(waitFor([&] { return trades->size() == 0; }));

    // Margin requirements and a password change.
    const QByteArray marginId = send([](IO2GValueMap *map) {
        map->setString(O2GRequestParams::Command, "UpdateMarginRequirements");
    });
    QVERIFY(answered(marginId));
    // Answered after anything of the batch before it: the batch's own id never is.
    QVERIFY(!m_responses->isAnswered(parentId));
    QVERIFY(m_responses->completed(marginId));
    QVERIFY(readers->processMarginRequirementsResponse(m_responses->completed(marginId)));
    // The new password has a letter of two bytes in UTF-8, so the login at the end works only if
    // these bytes arrive unchanged.
    const QByteArray passwordId = send([](IO2GValueMap *map) {
        map->setString(O2GRequestParams::Command, "ChangePassword");
        map->setString(O2GRequestParams::NewPassword, "n\xc3\xa9w-pass");
    });
    QVERIFY(answered(passwordId));
    QVERIFY2(m_responses->completed(passwordId), qPrintable(m_responses->failure(passwordId)));
    m_h->session->logout();
    QVERIFY(waitFor([&] { return m_status->last() == IO2GSessionStatus::Disconnected; }));
    // The list ends with Disconnected from the logout, which login() would take for the end of the
    // new attempt.
    m_status->clear();
    QVERIFY(login("tester", "n\xc3\xa9w-pass"));
    QCOMPARE(m_status->last(), int(IO2GSessionStatus::Connected));
}

void SessionTest::subscriptionBatch()
{
    QVERIFY(login("tester"));
    QVERIFY(waitFor([&] { return m_tables->statuses().size() == 2; }));
    O2G2Ptr<IO2GTableManager> manager(m_h->session->getTableManager());
    O2G2Ptr<IO2GOffersTable> offers(static_cast<IO2GOffersTable *>(manager->getTable(Offers)));
    O2G2Ptr<TableRecorder> events(new TableRecorder);
    offers->subscribeUpdate(Update, events);
    O2G2Ptr<IO2GRequestFactory> factory(m_h->session->getRequestFactory());
    O2G2Ptr<IO2GValueMap> parent(factory->createValueMap());
    parent->setString(O2GRequestParams::Command, "SetSubscriptionStatus");
    // One child for each offer, all under a single parent. "D" switches the subscription of the
    // offer off.
    for (const char *offer : {"2", "3"}) {
        O2G2Ptr<IO2GValueMap> child(factory->createValueMap());
        child->setString(O2GRequestParams::Command, "SetSubscriptionStatus");
        child->setString(O2GRequestParams::SubscriptionStatus, "D");
        child->setString(O2GRequestParams::OfferID, offer);
        parent->appendChild(child);
    }
    O2G2Ptr<IO2GRequest> batch(factory->createOrderRequest(parent));
    QVERIFY(batch);
    // Each child has an id and gets an answer of its own, so the ids are collected before the
    // batch is sent and waited for one by one.
    QVector<QByteArray> childIds;
    for (int i = 0; i < batch->getChildrenCount(); ++i)
        childIds.append(QByteArray(O2G2Ptr<IO2GRequest>(batch->getChildRequest(i))->getRequestID()));
    m_h->session->sendRequest(batch);
    for (const QByteArray &id : childIds) {
        QVERIFY(waitFor([&] { return m_responses->isAnswered(id); }));
        QVERIFY2(m_responses->completed(id), qPrintable(m_responses->failure(id)));
    }
    QVERIFY(!m_responses->isAnswered(QByteArray(batch->getRequestID())));
    // The offers table takes the new status and tells its listeners.
    QVERIFY(waitFor([&] {
        // Looked up again on each poll, so that the check sees the table's present row and not one
        // fetched before the change.
        O2G2Ptr<IO2GOfferTableRow> gold(offers->findRow("3"));
        return QByteArray(gold->getSubscriptionStatus()) == "D";
    }));
    bool told = false;
    for (const auto &e : events->events()) {
        auto *row = static_cast<IO2GOfferTableRow *>(e.row.get());
        // Rows of an update carry only the changed columns. The status is read only where it is
        // marked as valid, so price changes of the same offer don't count.
        told = told || (e.rowId == "3" && row->isSubscriptionStatusValid() && QByteArray(row->getSubscriptionStatus()) == "D");
    }
    QVERIFY(told);
    offers->unsubscribeUpdate(Update, events);
}

namespace {

// Holds the only reference to its session and lets it go inside the status callback.
class DroppingListener : public forexconnect::TThreadSafeAddRefImpl<IO2GSessionStatus>
{
public:
    // A plain pointer that stands for one counted reference, given back by hand in the callback.
    // It is set before the login, so no callback runs while it is written.
    IO2GSession *session = nullptr;
    std::atomic<bool> dropped{false};
    void onSessionStatusChanged(O2GSessionStatus status) override
    {
        // Statuses before Connected are ignored, and so is whatever comes after the session was
        // let go.
        if (status != Connected || !session)
            return;
        // The member is cleared before the release, as the session may end in that call and
        // nothing may reach it through the listener afterwards. dropped is set last, so the test
        // sees it only once the reference has been given back.
        IO2GSession *s = session;
        session = nullptr;
        s->unsubscribeSessionStatus(this);
        s->release();
        dropped = true;
    }
    void onLoginFailed(const char *) override {}
};

} // namespace

void SessionTest::lastReferenceDroppedInsideCallback()
{
    // Taken before the second session exists, so the count includes the harness's own owners. The
    // new session adds to it, and a return to this number shows that it has let the broker go.
    const long brokerOwners = m_h->broker.use_count();
    O2G2Ptr<DroppingListener> listener(new DroppingListener);
    listener->session = CO2GTransport::createSession(m_h->broker);
    listener->session->subscribeSessionStatus(listener);
    QVERIFY(listener->session->login("tester", "test-pass", "", "Demo"));
    QVERIFY(waitFor([&] { return listener->dropped.load(); }));
    // The session ends on its own callback thread and lets the broker go; the broker keeps
    // running for others. (The listener is let go before the session ends: no proof of it.)
    QVERIFY(waitFor([&] { return m_h->broker.use_count() == brokerOwners; }));
    // Only the test's own pointer is left, so the session has given back the reference it took
    // when the listener subscribed.
    QCOMPARE(listener->refCount(), 1L);
    QVERIFY(m_h->broker->isLoggedIn());
}

VANTOREL_TEST_CLASS(SessionTest)
#include "tst_Session.moc"
