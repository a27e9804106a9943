/*
 * Checks the request factory of a broker session through its own calls; no test here sends what it
 * builds. One harness serves the whole class, and the factory taken from its session is shared by
 * the tests. Order requests start as value maps, while timeframes and market-data requests come
 * from codes and instrument names. A refusal shows as a null result, and several tests also read
 * getLastError right after it. The malformed maps are one valid order bent by a fault code, so
 * each row differs from the good one in a single respect.
 */
#include "common/TestMain.h"
#include "SdkTestHarness.h"

#include <QtTest>

#include <cmath>
#include <limits>

// Malformed value maps are refused when the request is built: a null request and a clear
// last-error text, never a request that the broker would have to guess at.
class RequestFactoryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusesMalformedMaps_data();
    void refusesMalformedMaps();
    void buildsBatchesWithOwnIds();
    void snapshotRequestChecks();

private:
    sdktest::Harness m_harness;
    BCPtr<IBCRequestFactory> m_factory;
};

// QtTest runs this once and skips the test functions if it fails, so they use m_factory without
// checking it for null.
void RequestFactoryTest::initTestCase()
{
    QString error;
    QVERIFY2(m_harness.init(&error), qPrintable(error));
    m_factory = m_harness.session->getRequestFactory();
    QVERIFY(m_factory);
}

// Drops the factory reference while the harness and its session still exist; the harness itself
// goes later, with the test object.
void RequestFactoryTest::cleanupTestCase() { m_factory = nullptr; }

namespace {
// Each value names one departure from a valid order map. It travels through the data table as an
// int, which needs no meta-type registration.
enum Fault
{
    None,
    UnknownKey,
    NanRate,
    InfiniteAmount,
    FractionalAmount,
    TextAmount,
    NoCommand,
    UnknownCommand,
    NullText,
    NumberForText,
    NestedTooDeep,
    BadChild
};
}

void RequestFactoryTest::refusesMalformedMaps_data()
{
    // The second column is a fragment that the error text must contain, compared without regard to
    // case. The valid row leaves it unused.
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("valid") << int(None) << "";
    // The number in the text is that of the offending key: 13 is set as a raw number below, 7 goes
    // with Rate and 6 with Amount.
    QTest::newRow("unknown key") << int(UnknownKey) << "parameter 13";
    QTest::newRow("NaN rate") << int(NanRate) << "parameter 7";
    QTest::newRow("infinite amount") << int(InfiniteAmount) << "parameter 6";
    QTest::newRow("fractional amount") << int(FractionalAmount) << "whole number";
    QTest::newRow("text amount") << int(TextAmount) << "whole number";
    QTest::newRow("no command") << int(NoCommand) << "no command";
    QTest::newRow("unknown command") << int(UnknownCommand) << "DropTables";
    QTest::newRow("null text") << int(NullText) << "missing";
    QTest::newRow("number for text") << int(NumberForText) << "must be a text";
    QTest::newRow("nested too deep") << int(NestedTooDeep) << "one level";
    // The outer map of this row has a good amount of 10000, so a complaint about parameter 6 can
    // only come from checking the child.
    QTest::newRow("bad child") << int(BadChild) << "parameter 6";
}

void RequestFactoryTest::refusesMalformedMaps()
{
    QFETCH(int, fault);
    QFETCH(QString, errorPart);
    BCPtr<IBCValueMap> map(m_factory->createValueMap());
    if (fault != NoCommand)
        map->setString(BCRequestParams::Command, fault == UnknownCommand ? "DropTables" : "CreateOrder");
    map->setString(BCRequestParams::OrderType, "OM");
    // A null text is handed over like any other value; the refusal is expected when the request is
    // built, not when the value is set.
    map->setString(BCRequestParams::AccountID, fault == NullText ? nullptr : "1000001");
    map->setString(BCRequestParams::OfferID, "1");
    map->setString(BCRequestParams::BuySell, "B");
    // Exactly one form of the amount is set. 1000.5 is a finite number but not whole, and the text
    // "1000" must not be converted silently.
    if (fault == InfiniteAmount)
        map->setDouble(BCRequestParams::Amount, std::numeric_limits<double>::infinity());
    else if (fault == FractionalAmount)
        map->setDouble(BCRequestParams::Amount, 1000.5);
    else if (fault == TextAmount)
        map->setString(BCRequestParams::Amount, "1000");
    else
        map->setInt(BCRequestParams::Amount, 10000);
    if (fault == NanRate)
        map->setDouble(BCRequestParams::Rate, std::nan(""));
    if (fault == UnknownKey)
        map->setString(13, "x");
    if (fault == NumberForText)
        map->setInt(BCRequestParams::TimeInForce, 3);
    // One level of children is allowed, as the batch test shows. NestedTooDeep hangs three maps
    // below the outer one, in the chain child, grandChild, greatGrandChild.
    if (fault == NestedTooDeep || fault == BadChild) {
        BCPtr<IBCValueMap> child(m_factory->createValueMap());
        child->setString(BCRequestParams::Command, "CreateOrder");
        if (fault == BadChild)
            child->setDouble(BCRequestParams::Amount, std::nan(""));
        if (fault == NestedTooDeep) {
            BCPtr<IBCValueMap> grandChild(m_factory->createValueMap());
            grandChild->setString(BCRequestParams::Command, "CreateOrder");
            BCPtr<IBCValueMap> greatGrandChild(m_factory->createValueMap());
            greatGrandChild->setString(BCRequestParams::Command, "CreateOrder");
            grandChild->appendChild(greatGrandChild);
            child->appendChild(grandChild);
        }
        map->appendChild(child);
    }
    BCPtr<IBCRequest> request(m_factory->createOrderRequest(map));
    // Proves that the map without a fault is accepted; otherwise the other rows could be refused
    // for a reason they all share.
    if (fault == None) {
        QVERIFY(request);
        QVERIFY(qstrlen(request->getRequestID()) > 0);
        return;
    }
    QVERIFY(!request);
    const QString error = QString::fromLatin1(m_factory->getLastError());
    QVERIFY2(error.contains(errorPart, Qt::CaseInsensitive), qPrintable(error));
}

// Builds a parent with two children and checks that the structure survives the step from value
// maps to requests.
void RequestFactoryTest::buildsBatchesWithOwnIds()
{
    BCPtr<IBCValueMap> parent(m_factory->createValueMap());
    parent->setString(BCRequestParams::Command, "SetSubscriptionStatus");
    for (const char *offer : {"1", "2"}) {
        BCPtr<IBCValueMap> child(m_factory->createValueMap());
        child->setString(BCRequestParams::Command, "SetSubscriptionStatus");
        child->setString(BCRequestParams::SubscriptionStatus, "T");
        child->setString(BCRequestParams::OfferID, offer);
        parent->appendChild(child);
    }
    QCOMPARE(parent->getChildrenCount(), 2);
    BCPtr<IBCRequest> request(m_factory->createOrderRequest(parent));
    QVERIFY(request);
    QCOMPARE(request->getChildrenCount(), 2);
    BCPtr<IBCRequest> first(request->getChildRequest(0));
    BCPtr<IBCRequest> second(request->getChildRequest(1));
    QVERIFY(first && second);
    // Valid indexes are 0 and 1, so 2 is the first one past the end and must give null.
    QVERIFY(!request->getChildRequest(2));
    // A set merges equal ids, so a size of 3 proves that the parent and both children have
    // different ones.
    const QSet<QByteArray> ids{request->getRequestID(), first->getRequestID(), second->getRequestID()};
    QCOMPARE(ids.size(), 3);
}

void RequestFactoryTest::snapshotRequestChecks()
{
    BCPtr<IBCTimeframeCollection> timeframes(m_factory->getTimeFrameCollection());
    QVERIFY(timeframes && timeframes->size() >= 14);
    // The codes "m1" and "M1" differ in case alone, and both must be found.
    for (const char *code : {"t1", "m1", "m5", "m15", "m30", "H1", "H2", "H3", "H4", "H6", "H8", "D1", "W1", "M1"}) {
        BCPtr<IBCTimeframe> tf(timeframes->get(code));
        QVERIFY2(tf, code);
        QVERIFY(tf->getQueryDepth() > 0);
    }
    QVERIFY(!timeframes->get("m2"));
    BCPtr<IBCTimeframe> h1(timeframes->get("H1"));
    QCOMPARE(h1->getUnit(), UnitHour);
    QCOMPARE(h1->getSize(), 1);
    // Three refusals, each with one bad argument: an unknown instrument, no timeframe, a negative
    // count. The call with "EUR/USD", h1 and 10 further down shows that the remaining arguments
    // are acceptable.
    QVERIFY(!m_factory->createMarketDataSnapshotRequestInstrument("NOPE/XXX", h1, 10));
    QVERIFY(QString::fromLatin1(m_factory->getLastError()).contains(QLatin1String("NOPE/XXX")));
    QVERIFY(!m_factory->createMarketDataSnapshotRequestInstrument("EUR/USD", nullptr, 10));
    QVERIFY(!m_factory->createMarketDataSnapshotRequestInstrument("EUR/USD", h1, -1));
    BCPtr<IBCRequest> ok(m_factory->createMarketDataSnapshotRequestInstrument("EUR/USD", h1, 10));
    QVERIFY(ok);
    // Not every table can be refreshed by request: Trades is refused, Offers is accepted.
    QVERIFY(!m_factory->createRefreshTableRequest(Trades));
    BCPtr<IBCRequest> refresh(m_factory->createRefreshTableRequest(Offers));
    QVERIFY(refresh);
}

VANTOREL_TEST_CLASS(RequestFactoryTest)
#include "tst_RequestFactory.moc"
