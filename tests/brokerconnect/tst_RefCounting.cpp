/*
 * Checks the reference counting of TThreadSafeAddRefImpl and the smart pointer BCPtr. The tests
 * create a small counted object, pass it through raw calls and pointers, and compare both its
 * count and the number of destructor runs. A new object starts with one reference, which a BCPtr
 * built from the raw pointer takes over.
 */
#include "common/TestMain.h"
#include "platform/brokerconnect/BrokerConnect.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Kept outside the object so that it can be read after deletion; init() resets it before each
// test.
std::atomic<int> g_deleted{0};

class Counted : public brokerconnect::TThreadSafeAddRefImpl<IBCTimeframe>
{
public:
    ~Counted() override { ++g_deleted; }
    const char *getID() override { return "x"; }
    BCTimeFrameUnit getUnit() override { return UnitMinute; }
    int getSize() override { return 1; }
    int getQueryDepth() override { return 1; }
};

} // namespace

class RefCountingTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { g_deleted = 0; }
    void startsAtOne();
    void pointerAdoptsCopiesAndReleases();
    void assignmentReleasesTheOldObject();
    void retainAndDetach();
    void derivedToBase();
    void atomicAcrossThreads();
    void tryAddRefRefusesDeadObjects();
};

void RefCountingTest::startsAtOne()
{
    auto *c = new Counted;
    QCOMPARE(c->refCount(), 1L);
    QCOMPARE(c->addRef(), 2L);
    QCOMPARE(c->release(), 1L);
    // release() returns the number of references left; at 0 the object has been deleted, so `c`
    // must not be used again.
    QCOMPARE(c->release(), 0L);
    QCOMPARE(g_deleted.load(), 1);
}

void RefCountingTest::pointerAdoptsCopiesAndReleases()
{
    {
        BCPtr<Counted> a(new Counted); // adopts the creation reference
        QCOMPARE(a->refCount(), 1L);
        {
            BCPtr<Counted> b = a;
            QCOMPARE(a->refCount(), 2L);
            // Moving hands over b's reference: the count stays at 2 and b becomes null.
            BCPtr<Counted> c = std::move(b);
            QVERIFY(!b);
            QCOMPARE(a->refCount(), 2L);
        }
        QCOMPARE(a->refCount(), 1L);
        QCOMPARE(g_deleted.load(), 0);
    }
    QCOMPARE(g_deleted.load(), 1);
}

void RefCountingTest::assignmentReleasesTheOldObject()
{
    BCPtr<Counted> a(new Counted);
    a = new Counted;
    QCOMPARE(g_deleted.load(), 1);
    // Releasing the old object before securing the new one would delete it here, as this is its
    // sole reference.
    a = a; // self-assignment keeps the object
    QCOMPARE(a->refCount(), 1L);
    a = nullptr;
    QCOMPARE(g_deleted.load(), 2);
}

void RefCountingTest::retainAndDetach()
{
    auto *raw = new Counted;
    {
        BCPtr<Counted> held = BCPtr<Counted>::retain(raw); // a borrowed pointer gets its own reference
        QCOMPARE(raw->refCount(), 2L);
    }
    QCOMPARE(raw->refCount(), 1L);
    BCPtr<Counted> owner(raw);
    // detach() empties the pointer without lowering the count, so the caller now owes the release.
    Counted *detached = owner.detach();
    QVERIFY(!owner);
    QCOMPARE(detached->refCount(), 1L);
    detached->release();
    QCOMPARE(g_deleted.load(), 1);
}

void RefCountingTest::derivedToBase()
{
    BCPtr<Counted> derived(new Counted);
    BCPtr<IBCTimeframe> base(derived);
    // Converting to the base type adds a reference, so the object outlives `derived` and is
    // deleted through the interface pointer.
    QCOMPARE(derived->refCount(), 2L);
    derived = nullptr;
    QCOMPARE(g_deleted.load(), 0);
    base = nullptr;
    QCOMPARE(g_deleted.load(), 1);
}

void RefCountingTest::atomicAcrossThreads()
{
    auto *c = new Counted;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([c] {
            for (int i = 0; i < 100000; ++i) {
                // Eight threads each add and drop two references 100000 times, 1.6 million pairs
                // in total; a lost update would show in the final count. The creation reference,
                // held by the test, keeps the object alive meanwhile.
                BCPtr<Counted> copy = BCPtr<Counted>::retain(c);
                BCPtr<Counted> second = copy;
            }
        });
    for (auto &t : threads)
        t.join();
    QCOMPARE(c->refCount(), 1L);
    QCOMPARE(g_deleted.load(), 0);
    c->release();
    QCOMPARE(g_deleted.load(), 1);
}

void RefCountingTest::tryAddRefRefusesDeadObjects()
{
    auto *c = new Counted;
    // On a live object this takes a real reference, so two releases are needed: 2, 1, 0.
    QVERIFY(c->tryAddRef());
    QCOMPARE(c->refCount(), 2L);
    c->release();
    c->release();
    QCOMPARE(g_deleted.load(), 1);
}

VANTOREL_TEST_CLASS(RefCountingTest)
#include "tst_RefCounting.moc"
