/*
 * Checks how HistoricalOffer serves price histories: the route it picks for a timeframe, bars
 * built from finer data, paging back in time, cancelling, failures and the daily open. A request
 * returns an id, and its answer comes later by signal with the id of the next, older page; an
 * empty next id ends the history. The collect helper follows that chain while running the event
 * loop, and the tests then join the pages or walk them in reverse, as the newest come first. Most
 * tests use the offer and Harness that init makes anew; those about page edges build their own
 * offer on a session that answers tick requests from a script, so it is known which ticks fall on
 * an edge.
 */
#include "common/TestMain.h"

#include "BrokerHarness.h"
#include "common/ForwardingSession.h"
#include "FakeSnapshotReader.h"
#include "marketdata/HistoricalOffer.h"
#include "marketdata/HistoricalOfferRequest.h"

#include "platform/brokerconnect/Requests.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace brokertest;

namespace {

// What one requestFinished signal brought, kept so that a test can check page edges as well as the
// whole history.
struct Page
{
    QString id;
    QSharedPointer<TACandles> samples;
    // Empty on the last page, even where samples is empty on an earlier one.
    QString next;
};

// Follows a history from its first id through every next id; false on failure or time-out.
bool collect(HistoricalOffer &offer, const QString &firstId, QList<Page> &pages, QString *error = nullptr)
{
    // The id whose answer is due. It becomes empty both at the end of the history and on failure,
    // so a separate flag tells the two apart. An empty firstId ends the wait at once with true and
    // no pages, so callers should check the id themselves.
    QString waiting = firstId;
    bool failed = false;
    QMetaObject::Connection c1 = QObject::connect(
        &offer, &HistoricalOffer::requestFinished,
        [&](QString id, QSharedPointer<TACandles> s, QString next, double, double) {
            // Other requests on the same offer raise the same signal; taking their pages would
            // break the chain.
            if (id != waiting)
                return;
            pages.append({id, s, next});
            waiting = next;
        });
    QMetaObject::Connection c2 = QObject::connect(&offer, &HistoricalOffer::requestFailed, [&](QString id, QString e) {
        if (id != waiting)
            return;
        failed = true;
        if (error)
            *error = e;
        // Ends the wait now instead of letting it run to the time-out.
        waiting.clear();
    });
    // The 20 seconds cover the whole chain of pages, not one page. The wait runs the event loop,
    // which queued answers need to arrive.
    const bool done = QTest::qWaitFor([&] { return waiting.isEmpty(); }, 20000);
    // Both lambdas hold references to locals of this call. Left connected, a later signal from the
    // same offer would write to variables that no longer exist.
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    return done && !failed;
}

// Pages go in newest first, so callers that read the first and last timestamp of the result rely
// on merge to put older candles in front.
TACandles joined(const QList<Page> &pages)
{
    TACandles all;
    for (const Page &p : pages)
        all.merge(*p.samples);
    return all;
}

// A session whose tick snapshots answer from a script of ticks, several of them in one
// millisecond, at most `depth` of the newest in the range, in the order the script holds them.
class ScriptedTickSession : public ForwardingSession
{
public:
    // Carries the rows of one scripted answer from sendRequest to the reader factory, which finds
    // them again by casting the response back to this type.
    struct Answer : brokerconnect::TThreadSafeAddRefImpl<IBCResponse>
    {
        // getRequestID hands out a pointer into these bytes, so it holds only as long as the
        // answer lives and the id is not changed.
        QByteArray id;
        BCPtr<FakeSnapshotReader> reader;
        BCResponseType getType() override { return MarketDataSnapshot; }
        const char *getRequestID() override { return id.constData(); }
    };

    // Makes readers for scripted tick answers only; the other kinds of response get null or false,
    // so this session suits tests that live on tick snapshots.
    struct Readers : brokerconnect::TThreadSafeAddRefImpl<IBCResponseReaderFactory>
    {
        IBCOrderResponseReader *createOrderResponseReader(IBCResponse *) override { return nullptr; }
        IBCSystemPropertiesReader *createSystemPropertiesReader(IBCResponse *) override { return nullptr; }
        IBCAccountsTableResponseReader *createAccountsTableReader(IBCResponse *) override { return nullptr; }
        IBCOffersTableResponseReader *createOffersTableReader(IBCResponse *) override { return nullptr; }
        IBCTablesUpdatesReader *createTablesUpdatesReader(IBCResponse *) override { return nullptr; }
        IBCMarketDataSnapshotResponseReader *createMarketDataSnapshotReader(IBCResponse *response) override
        {
            // A response that did not come from this session's script is not an Answer and gets no
            // reader.
            auto *answer = dynamic_cast<Answer *>(response);
            if (!answer)
                return nullptr;
            // The caller receives a reference of its own to release, while the answer keeps the
            // one in its BCPtr. Without this the caller's release would take away the answer's
            // reference.
            answer->reader->addRef();
            return answer->reader.get();
        }
        bool processMarginRequirementsResponse(IBCResponse *) override { return false; }
    };

    // The ticks must be in ascending order of time: sendRequest takes the newest by walking back
    // from the end and does not sort.
    ScriptedTickSession(IBCSession *inner, QVector<FakeSnapshotReader::Row> ticks, int depth)
        : ForwardingSession(inner), m_ticks(std::move(ticks)), m_depth(depth)
    {
    }

    // Counts scripted answers only; requests passed on to the inner session are left out.
    int answers = 0;
    // The end each tick request asked for, in order.
    QVector<qint64> ends;
    // A broker that also answers ticks up to this long after a request's end.
    qint64 lateMs = 0;

    IBCResponseReaderFactory *getResponseReaderFactory() override
    {
        // As with the reader, the caller gets a reference of its own, and the session's stays in
        // m_readers.
        m_readers->addRef();
        return m_readers.get();
    }

    void sendRequest(IBCRequest *request) override
    {
        // Only tick snapshots are scripted. Anything else, a bar snapshot included, goes to the
        // inner session and shows up neither in `answers` nor in `ends`.
        auto *r = dynamic_cast<brokerconnect::Request *>(request);
        if (!r || r->kind != brokerconnect::Request::SnapshotKind || r->timeframe.id != "t1") {
            ForwardingSession::sendRequest(request);
            return;
        }
        // A date of 0 means an open side of the range, so it becomes the lowest or highest
        // possible time and the comparisons below need no special case.
        const qint64 from = r->from != 0 ? oleDateToMs(r->from) : std::numeric_limits<qint64>::min();
        const qint64 to = r->to != 0 ? oleDateToMs(r->to) : std::numeric_limits<qint64>::max();
        ends.append(to);
        // The check keeps an open end from overflowing: with the highest possible `to` and lateMs
        // at 3 the sum would wrap round, so `to` is used as it is.
        const qint64 answeredTo = to < std::numeric_limits<qint64>::max() - lateMs ? to + lateMs : to;
        BCPtr<FakeSnapshotReader> reader(new FakeSnapshotReader);
        reader->bars = false;
        // Walking back from the newest tick makes the limit cut off the oldest ones, and
        // prepending restores the script's order. With a depth of 12 and 15 ticks at the last
        // instant, the answer is the last 12 of those and nothing earlier.
        for (int i = m_ticks.size() - 1; i >= 0 && reader->rows.size() < std::min(r->maxBars, m_depth); --i)
            if (m_ticks.at(i).time >= from && m_ticks.at(i).time <= answeredTo)
                reader->rows.prepend(m_ticks.at(i));
        BCPtr<Answer> answer(new Answer);
        answer->id = r->id();
        answer->reader = reader;
        ++answers;
        // The answer is delivered inside sendRequest, before it returns, so a listener hears of it
        // while the sender is still in its call. The id and reader must be set by then.
        for (const auto &listener : responseListeners)
            listener->onRequestCompleted(answer->id.constData(), answer.get());
    }

private:
    QVector<FakeSnapshotReader::Row> m_ticks;
    int m_depth;
    BCPtr<Readers> m_readers{new Readers};
};

// Ticks a second apart from `first` on, before `crowdedAt`, then `crowd` ticks all at
// `crowdedAt`; each a little above the one before.
QVector<FakeSnapshotReader::Row> ticksUpToACrowdedInstant(qint64 first, qint64 crowdedAt, int crowd)
{
    QVector<FakeSnapshotReader::Row> script;
    auto add = [&script](qint64 t) {
        FakeSnapshotReader::Row row;
        row.time = t;
        // The price grows with the position in the script (1.1, 1.10001, 1.10002), so a bid
        // identifies its tick even among ticks of one millisecond.
        row.bidClose = 1.1 + script.size() * 0.00001;
        row.askClose = row.bidClose + 0.0002;
        script.append(row);
    };
    // The crowded instant itself is excluded here. With a crowd 3000 ms after a boundary, the
    // single ticks still go on at 0, 1000 and 2000 ms after it.
    for (qint64 t = first; t < crowdedAt; t += 1000)
        add(t);
    for (int k = 0; k < crowd; ++k)
        add(crowdedAt);
    return script;
}

} // namespace

// Each private slot is a test that starts from a fresh harness and offer; a slot ending in _data
// supplies the rows for the test of the same name.
class tst_HistoricalOffer : public QObject
{
    Q_OBJECT

private:
    // Declared before the offer so that it is destroyed after it: the offer works on the harness's
    // session and manager.
    std::unique_ptr<Harness> h;
    std::unique_ptr<HistoricalOffer> offer;

private slots:
    void init()
    {
        h.reset(new Harness);
        QString error;
        QVERIFY2(h->init(&error), qPrintable(error));
        offer.reset(new HistoricalOffer(h->session));
        // The manager is handed over as a plain pointer and stays owned by the harness. The offers
        // that tests build on a scripted session get none.
        offer->setPriceHistoryManager(h->manager.get());
    }

    void cleanup()
    {
        // The offer goes first, while the session and manager it was given still exist.
        offer.reset();
        h.reset();
    }

    void supportedTimeframes()
    {
        QVERIFY(offer->supportedTimeframes().isEmpty());
        // The list is empty until this slot has run. Calling it by name with a direct connection
        // runs it before the next line, with no event loop involved.
        QVERIFY(QMetaObject::invokeMethod(offer.get(), "onSessionConnected", Qt::DirectConnection));
        const QStringList codes = offer->supportedTimeframes();
        QCOMPARE(codes.size(), 32);
        QCOMPARE(codes.first(), QStringLiteral("s1"));
        QCOMPARE(codes.last(), QStringLiteral("M1"));
    }

    void catalogue()
    {
        QVERIFY(offer->timeframeIds().contains(QStringLiteral("m1")));
        // 43829 minutes are about 30.4 days, so M1 has an average length and cannot be used to
        // step from one calendar month to the next.
        QCOMPARE(offer->timeframeMinutes(QStringLiteral("M1")), 43829);
        // Ticks have no length and give -1, while an unknown code gives 0. Code that divides by
        // the result or steps by it must rule out both.
        QCOMPARE(offer->timeframeMinutes(QStringLiteral("t1")), -1);
        QCOMPARE(offer->timeframeMinutes(QStringLiteral("H4")), 240);
        QCOMPARE(offer->timeframeMinutes(QStringLiteral("x7")), 0);
    }

    void ticks_data()
    {
        // Both rows must meet the same expectations: the weekend setting changes neither the route
        // nor the count of a tick request.
        QTest::addColumn<bool>("includeWeekends");
        QTest::newRow("without weekends") << false;
        QTest::newRow("with weekends") << true;
    }

    void ticks()
    {
        QFETCH(bool, includeWeekends);
        const QString id = offer->requestHistory(QStringLiteral("EUR/USD"), QStringLiteral("t1"), {}, {}, 0,
                                                 includeWeekends, HistoricalOffer::Bid, false);
        QVERIFY(!id.isEmpty());
        // An empty communicator timeframe means that the request went to a snapshot.
        QVERIFY(offer->communicatorTimeframe(id).isEmpty());
        const HistoricalOfferRequest *r = offer->requestRecord(id);
        QVERIFY(r);
        QCOMPARE(r->interval, QStringLiteral("t1"));
        QVERIFY(!r->resample);
        // A count of 0 was passed with no dates, and the record shows the 300 that took its place.
        QCOMPARE(r->count, 300);
        QList<Page> pages;
        QVERIFY(collect(*offer, id, pages));
        QVERIFY(!pages.first().samples->isEmpty());
        // A tick carries the bid in high and the ask in low, the bid in close.
        const TACandle t = pages.first().samples->at(0);
        QCOMPARE(t.close, t.high);
        // The ask lies above the bid, so low is above high, the reverse of a normal candle. Code
        // that treats a tick series as bars would get its range the wrong way round.
        QVERIFY(t.low > t.high);
    }

    void secondsFromTicks()
    {
        const QString id = offer->requestHistory(QStringLiteral("EUR/USD"), QStringLiteral("s5"), {}, {}, 20, false,
                                                 HistoricalOffer::Mid, false);
        QVERIFY(!id.isEmpty());
        QVERIFY(offer->communicatorTimeframe(id).isEmpty());
        const HistoricalOfferRequest *r = offer->requestRecord(id);
        // Five-second bars are built from ticks, hence a snapshot and resampling together. The
        // count stays at the 20 bars asked for and is not turned into a number of ticks.
        QVERIFY(r->resample);
        QCOMPARE(r->count, 20);
        QList<Page> pages;
        QSignalSpy finished(offer.get(), &HistoricalOffer::requestFinished);
        // The first page is enough here, so the chain of pages is not followed.
        QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 10000));
        const auto s = finished.first().at(1).value<QSharedPointer<TACandles>>();
        QVERIFY(s && !s->isEmpty());
        // A bar's timestamp is the start of its period in milliseconds, so five-second bars lie on
        // multiples of 5000.
        for (double t : s->timestamp)
            QCOMPARE(qint64(t) % 5000, 0);
    }

    void dailyFromHours()
    {
        const QString id = offer->requestHistory(QStringLiteral("EUR/USD"), QStringLiteral("D1"), {}, {}, 0, false,
                                                 HistoricalOffer::Bid, false);
        QVERIFY(!id.isEmpty());
        // Days are put together from hourly candles, so the record is marked for resampling
        // although the communicator supplies the data.
        QCOMPARE(offer->communicatorTimeframe(id), QStringLiteral("H1"));
        const HistoricalOfferRequest *r = offer->requestRecord(id);
        QCOMPARE(r->count, 300);
        QVERIFY(r->resample);
        QList<Page> pages;
        QVERIFY(collect(*offer, id, pages));
        const TACandles all = joined(pages);
        QVERIFY(all.size() > 100);
        // Trading days start at 17:00 New York: 22:00 UTC in winter.
        const QDateTime newest = QDateTime::fromMSecsSinceEpoch(qint64(all.timestamp.last()), Qt::UTC);
        // Holds while the harness's quotes end in New York's winter time; in summer 17:00 there is
        // 21:00 UTC.
        QCOMPARE(newest.time(), QTime(22, 0));
    }

    void refusedTimeframeFallsBackToSnapshot()
    {
        QSignalSpy errors(offer.get(), &HistoricalOffer::requestError);
        const QString id = offer->requestHistory(QStringLiteral("EUR/USD"), QStringLiteral("m2"), {}, {}, 50, true,
                                                 HistoricalOffer::Bid, false);
        QVERIFY(!id.isEmpty());
        // The refusal is reported once, yet the request lives on with a valid id. So requestError
        // does not mean that a history has ended; requestFailed does that for an id already handed
        // out.
        QCOMPARE(errors.size(), 1);
        QVERIFY(offer->communicatorTimeframe(id).isEmpty());
        const HistoricalOfferRequest *r = offer->requestRecord(id);
        // The record keeps the timeframe the caller asked for, not the finer one that its bars are
        // made from.
        QCOMPARE(r->interval, QStringLiteral("m2"));
        QVERIFY(r->resample);
        QCOMPARE(r->count, 50);
        QList<Page> pages;
        QVERIFY(collect(*offer, id, pages));
        const TACandles all = joined(pages);
        // Resampled pages may bring more bars than were asked for, so 50 is a lower bound.
        QVERIFY(all.size() >= 50);
        // Two-minute bars start on multiples of 120000 ms.
        for (double t : all.timestamp)
            QCOMPARE(qint64(t) % 120000, 0);
    }

    void communicatorWithoutResampling()
    {
        const QString id = offer->requestHistory(QStringLiteral("EUR/USD"), QStringLiteral("H4"), {}, {}, 30, true,
                                                 HistoricalOffer::Ask, false);
        QCOMPARE(offer->communicatorTimeframe(id), QStringLiteral("H4"));
        QVERIFY(!offer->requestRecord(id)->resample);
        QList<Page> pages;
        QVERIFY(collect(*offer, id, pages));
        // Candles taken as they come need no spare data: 30 asked for are 30 delivered, in a
        // single page.
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.first().samples->size(), 30);
    }

    void storedQuotesServeOlderRanges()
    {
        // Fill the local store up to now through the communicator.
        const QString first = offer->requestHistory(QStringLiteral("EUR/USD"), QStringLiteral("m1"), {}, {}, 20,
                                                    true, HistoricalOffer::Bid, false);
        QCOMPARE(offer->communicatorTimeframe(first), QStringLiteral("m1"));
        QList<Page> pages;
        QVERIFY(collect(*offer, first, pages));
        // The store may be filled after the page has been delivered, so this polls. The two route
        // checks below depend on the newest stored quote and would mean nothing with an empty
        // store.
        QTRY_VERIFY(h->manager->latestStoredQuoteDate(QStringLiteral("EUR/USD"), QString()) > 0);
        // A range ending before the newest stored quote goes to a snapshot.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(kStartMs, Qt::UTC);
        // The route is settled when requestHistory returns, so neither this request nor the next
        // has to be waited for.
        const QString older = offer->requestHistory(QStringLiteral("EUR/USD"), QStringLiteral("m5"), {},
                                                    now.addSecs(-7200), 10, true, HistoricalOffer::Bid, false);
        QVERIFY(!older.isEmpty());
        QVERIFY(offer->communicatorTimeframe(older).isEmpty());
        // One ending later goes to the communicator.
        const QString later = offer->requestHistory(QStringLiteral("EUR/USD"), QStringLiteral("m5"), {},
                                                    now.addDays(2), 10, true, HistoricalOffer::Bid, false);
        QCOMPARE(offer->communicatorTimeframe(later), QStringLiteral("m5"));
    }

    void pagesUntilEmptyNextId()
    {
        // 1000 ticks come in pages of at most 300 (the query depth), each page asking for
        // the rest up to the first tick of the one before.
        const QString id = offer->requestHistory(QStringLiteral("EUR/USD"), QStringLiteral("t1"), {}, {}, 1000, false,
                                                 HistoricalOffer::Bid, false);
        QList<Page> pages;
        QVERIFY(collect(*offer, id, pages));
        // Three pages of at most 300 hold 900 ticks, so 1000 need a fourth.
        QVERIFY(pages.size() >= 4);
        QVERIFY(pages.last().next.isEmpty());
        int total = 0;
        // Page sizes are gathered only for the failure text, where they show which page came out
        // short or long.
        QStringList sizes;
        for (const Page &p : pages) {
            total += p.samples->size();
            sizes << QString::number(p.samples->size());
        }
        // Each follow-up page asks for its boundary tick on top and drops it: 1000 new ticks.
        QVERIFY2(total == 1000, qPrintable(sizes.join(QLatin1Char(' '))));
        QCOMPARE(joined(pages).size(), total); // no tick twice
        // Pages do not repeat the boundary tick and go back in time.
        for (int i = 1; i < pages.size(); ++i) {
            // An empty page has no last timestamp to compare.
            if (pages.at(i).samples->isEmpty())
                continue;
            // Equal times are allowed, as a page edge may fall between two ticks of one
            // millisecond.
            QVERIFY(pages.at(i).samples->timestamp.last() <= pages.at(i - 1).samples->timestamp.first());
        }
    }

    void ticksOfOneMillisecondAcrossPages_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("count");
        // Answers of 4 split groups of three; of 6 they end on and between them.
        QTest::newRow("answers of 4") << 4 << 4;
        // The first page is smaller than an answer here, so the depth and the count each set a
        // page edge of their own.
        QTest::newRow("answers of 5, first page of 2") << 5 << 2;
        QTest::newRow("answers of 6") << 6 << 6;
    }

    // Ticks come in groups of one millisecond (1, 2 or 3 alike in time); pages of a few ticks
    // cut through the groups. Every tick arrives once, in the script's order.
    void ticksOfOneMillisecondAcrossPages()
    {
        QFETCH(int, depth);
        QFETCH(int, count);
        // The script starts an hour before the harness's start time and spans 29 seconds.
        const qint64 t0 = kStartMs - 3600000;
        QVector<FakeSnapshotReader::Row> script;
        qint64 t = t0;
        // The size is tested between groups, so a group is never cut short. The groups hold 1, 2,
        // 3, 1, 2, 3 ticks and so on, which makes 60 ticks in exactly 30 groups, the last of them
        // with three.
        for (int i = 0; script.size() < 60; ++i, t += 1000) {
            for (int k = 0; k < 1 + (i * 7) % 3; ++k) {
                // A bid of its own for each tick lets the final comparison catch a lost, repeated
                // or swapped tick that timestamps alone would not show.
                const double bid = 1.1 + script.size() * 0.00001;
                FakeSnapshotReader::Row row;
                row.time = t;
                row.bidClose = bid;
                row.askClose = bid + 0.0002;
                script.append(row);
            }
        }
        BCPtr<ScriptedTickSession> session(new ScriptedTickSession(h->session, script, depth));
        // Declared after the session so that it is destroyed before it.
        HistoricalOffer scripted(session.get());
        // The range ends on the exact time of the last group, so its three ticks must be included
        // too.
        const QString id = scripted.requestHistory(
            QStringLiteral("EUR/USD"), QStringLiteral("t1"), QDateTime::fromMSecsSinceEpoch(t0, Qt::UTC),
            QDateTime::fromMSecsSinceEpoch(script.last().time, Qt::UTC), count, false, HistoricalOffer::Bid, false);
        QList<Page> pages;
        QVERIFY(collect(scripted, id, pages));
        QVector<double> got;
        // Pages run from new to old but the ticks inside a page from old to new, so only the order
        // of the pages is reversed.
        for (int p = pages.size() - 1; p >= 0; --p)
            for (int r = 0; r < pages.at(p).samples->size(); ++r)
                got.append(pages.at(p).samples->high.at(r)); // the bid
        QVector<double> want;
        for (const FakeSnapshotReader::Row &row : script)
            want.append(row.bidClose);
        QCOMPARE(got, want);
        // Answers of at most 6 need ten for 60 ticks even without repeating a tick; asking for the
        // boundary ticks again takes it beyond that.
        QVERIFY(session->answers > 10);
    }

    void secondsBeforeAnInstantOfMoreTicksThanAnAnswer_data()
    {
        QTest::addColumn<qint64>("toAfterBoundary");
        QTest::addColumn<qint64>("crowdedAfterBoundary");
        QTest::newRow("at the range's end") << qint64(0) << qint64(0);
        // The range ends at 2000 ms and the crowd sits at 3000, both in the period from 0 to 5000.
        // The first page must therefore ask up to the period's end: stopping at 2000 it would get
        // single ticks and make bars, not the empty page expected below.
        QTest::newRow("after the range's end, in its period") << qint64(2000) << qint64(3000);
    }

    // A no-weekend answer of nothing but the ticks of one instant (it holds more than an
    // answer) makes no five-second bar, as the first bar of an answer has no close before it to
    // open at. The pages after it step back over that instant's period only and bring the bars
    // of the seconds before it, not of an hour further back.
    void secondsBeforeAnInstantOfMoreTicksThanAnAnswer()
    {
        QFETCH(qint64, toAfterBoundary);
        QFETCH(qint64, crowdedAfterBoundary);
        // The crowd is three ticks larger than an answer, so an answer that reaches it has no room
        // for an earlier tick.
        const int depth = 12;
        const qint64 boundary = kStartMs - 3600000; // a five-second boundary
        const qint64 from = boundary - 120000;
        const qint64 to = boundary + toAfterBoundary;
        // The script begins 30 seconds before the range, so a page that went back past `from`
        // would bring extra bars and fail the comparison.
        const QVector<FakeSnapshotReader::Row> script =
            ticksUpToACrowdedInstant(from - 30000, boundary + crowdedAfterBoundary, depth + 3);
        BCPtr<ScriptedTickSession> session(new ScriptedTickSession(h->session, script, depth));
        HistoricalOffer scripted(session.get());
        const QString id = scripted.requestHistory(
            QStringLiteral("EUR/USD"), QStringLiteral("s5"), QDateTime::fromMSecsSinceEpoch(from, Qt::UTC),
            QDateTime::fromMSecsSinceEpoch(to, Qt::UTC), 10, false, HistoricalOffer::Bid, false);
        QList<Page> pages;
        QString error;
        QVERIFY2(collect(scripted, id, pages, &error), qPrintable(error));
        // An empty page is not the end of a history: what counts is the next id, which is present
        // here.
        QVERIFY(pages.first().samples->isEmpty());
        QVERIFY(!pages.first().next.isEmpty());
        QVector<double> before, closes;
        for (int p = pages.size() - 1; p >= 0; --p) {
            const TACandles &page = *pages.at(p).samples;
            for (int i = 0; i < page.size(); ++i) {
                // Bars from the boundary on are left out, as the checks concern only the seconds
                // before the crowd.
                if (page.timestamp.at(i) < boundary) {
                    before.append(page.timestamp.at(i));
                    closes.append(page.close.at(i));
                }
            }
        }
        // The bar at `from` has no close before it in the range. Each bar is whole: it closes
        // at the last tick of its five seconds.
        QVector<double> want, wantCloses;
        // The 120 seconds hold 24 periods; without the first, 23 bars are expected, the last one
        // 5000 ms before the boundary.
        for (qint64 t = from + 5000; t < boundary; t += 5000) {
            want.append(double(t));
            for (const FakeSnapshotReader::Row &row : script)
                if (row.time == t + 4000)
                    wantCloses.append(row.bidClose);
        }
        QCOMPARE(before, want);
        QCOMPARE(closes, wantCloses);
    }

    void pagesAfterAnAnswerPastTheirEnd_data()
    {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<qint64>("lateMs");
        QTest::addColumn<qint64>("toAfterBoundary");
        QTest::addColumn<qint64>("crowdedAfterBoundary");
        QTest::newRow("seconds, ticks after the end in its period") << "s5" << qint64(0) << qint64(2000) << qint64(3000);
        // 4999 is the last millisecond that still belongs to the five-second period of the range's
        // end.
        QTest::newRow("seconds, the end's last millisecond") << "s5" << qint64(0) << qint64(1000) << qint64(4999);
        // At 6000 ms the crowd would be in the next five-second period but is still in the same
        // ten-second one, so the step back has to follow the interval.
        QTest::newRow("ten seconds") << "s10" << qint64(0) << qint64(1000) << qint64(6000);
        QTest::newRow("seconds, a broker that answers a little past the end")
            << "s5" << qint64(3) << qint64(2000) << qint64(5001);
        QTest::newRow("ticks, a broker that answers a little past the end")
            << "t1" << qint64(3) << qint64(0) << qint64(2);
    }

    // An answer whose rows all lie after the end its page asked for: the page after it ends
    // earlier, and no page ends later than the one before, so the history goes back to the
    // range's start and brings nothing from beyond its end.
    void pagesAfterAnAnswerPastTheirEnd()
    {
        QFETCH(QString, interval);
        QFETCH(qint64, lateMs);
        QFETCH(qint64, toAfterBoundary);
        QFETCH(qint64, crowdedAfterBoundary);
        const int depth = 12;
        const qint64 boundary = kStartMs - 3600000; // a ten-second boundary
        const qint64 from = boundary - 60000;
        const qint64 to = boundary + toAfterBoundary;
        const QVector<FakeSnapshotReader::Row> script =
            ticksUpToACrowdedInstant(from - 30000, boundary + crowdedAfterBoundary, depth + 3);
        BCPtr<ScriptedTickSession> session(new ScriptedTickSession(h->session, script, depth));
        session->lateMs = lateMs;
        HistoricalOffer scripted(session.get());
        const QString id = scripted.requestHistory(
            QStringLiteral("EUR/USD"), interval, QDateTime::fromMSecsSinceEpoch(from, Qt::UTC),
            QDateTime::fromMSecsSinceEpoch(to, Qt::UTC), 10, false, HistoricalOffer::Bid, false);
        QList<Page> pages;
        QString error;
        QVERIFY2(collect(scripted, id, pages, &error), qPrintable(error));
        const QVector<qint64> ends = session->ends;
        QVERIFY(ends.size() >= 3);
        // The second page has to end strictly earlier. With the same end it would get the same
        // rows again, and the history would make no progress.
        QVERIFY2(ends.at(1) < ends.at(0), qPrintable(QStringLiteral("%1 after %2").arg(ends.at(1)).arg(ends.at(0))));
        // Later pages may share an end but must not move forward again.
        for (int i = 1; i < ends.size(); ++i)
            QVERIFY2(ends.at(i) <= ends.at(i - 1),
                     qPrintable(QStringLiteral("page %1 ends at %2 after %3").arg(i).arg(ends.at(i)).arg(ends.at(i - 1))));
        const TACandles all = joined(pages);
        QVERIFY(!all.isEmpty());
        // Bars carry the start of their period, so the bar that contains `to` passes, while a bar
        // of the next period or a tick past the end does not.
        QVERIFY2(all.timestamp.constLast() <= to, qPrintable(QString::number(all.timestamp.constLast() - to)));
        // The first bar of the range may be missing for want of a close before it; 10000 ms allows
        // for that with the longest interval, s10.
        QVERIFY(all.timestamp.constFirst() <= from + 10000);
    }

    void rangePages()
    {
        const QDateTime to = QDateTime::fromMSecsSinceEpoch(kStartMs, Qt::UTC).addDays(-1);
        const QDateTime from = to.addDays(-3);
        // With both dates given, a count of 0 does not limit the result: far more than 300 bars
        // come back.
        const QString id = offer->requestHistory(QStringLiteral("EUR/USD"), QStringLiteral("m5"), from, to, 0, true,
                                                 HistoricalOffer::Bid, false);
        QList<Page> pages;
        QVERIFY(collect(*offer, id, pages));
        QVERIFY(pages.last().next.isEmpty());
        const TACandles all = joined(pages);
        // Three days of 24 hours with 12 bars each are 864, plus one for the bar at the end.
        // Weekends are included, so the sum allows for no gap.
        QCOMPARE(all.size(), 3 * 24 * 12 + 1); // `to` is inclusive
        // An exact match needs the harness's start time to lie on a five-minute boundary.
        QCOMPARE(qint64(all.timestamp.first()), from.toMSecsSinceEpoch());
        QCOMPARE(qint64(all.timestamp.last()), to.toMSecsSinceEpoch());
    }

    void cancelledAnswerIsDropped()
    {
        QSignalSpy finished(offer.get(), &HistoricalOffer::requestFinished);
        const QString cancelled = offer->requestHistory(QStringLiteral("EUR/USD"), QStringLiteral("m2"), {}, {}, 10,
                                                        true, HistoricalOffer::Bid, false);
        offer->cancelRequest(cancelled);
        // The record is gone as soon as cancelRequest returns, without waiting for the broker's
        // answer.
        QVERIFY(!offer->requestRecord(cancelled));
        const QString other = offer->requestHistory(QStringLiteral("EUR/USD"), QStringLiteral("m2"), {}, {}, 10, true,
                                                    HistoricalOffer::Bid, false);
        // Answers come in the order the requests went: the cancelled one's before the other's.
        const auto otherFinished = [&] {
            for (const auto &args : finished)
                if (args.first().toString() == other)
                    return true;
            return false;
        };
        // Once the second request is answered, the cancelled one's turn has passed, so its absence
        // is a real result and not just a wait that was too short.
        QVERIFY(QTest::qWaitFor(otherFinished, 10000));
        for (const auto &args : finished) {
            QVERIFY(args.first().toString() != cancelled);
        }
        offer->cancelRequest(QStringLiteral("unknown")); // nothing happens
    }

    void unknownInstrument()
    {
        QSignalSpy errors(offer.get(), &HistoricalOffer::requestError);
        const QString id = offer->requestHistory(QStringLiteral("NOPE/NOPE"), QStringLiteral("m2"), {}, {}, 10, true,
                                                 HistoricalOffer::Bid, false);
        // A request refused outright gives an empty id, and no later signal can be matched to it.
        // Callers must check the id before they wait.
        QVERIFY(id.isEmpty());
        QVERIFY(!errors.isEmpty());
    }

    void dailyOpen()
    {
        QSignalSpy opens(offer.get(), &HistoricalOffer::dailyOpenUpdated);
        offer->requestDailyOpen(QStringLiteral("EUR/USD"));
        QVERIFY(QTest::qWaitFor([&] { return !opens.isEmpty(); }, 10000));
        QCOMPARE(opens.first().at(0).toString(), QStringLiteral("EUR/USD"));
        // Index 0 is the current day and 1 the day before; the candles are read after the signal,
        // when the daily answer has been taken in.
        const TACandle today = offer->lastCandle(QStringLiteral("EUR/USD"), 0);
        const TACandle yesterday = offer->lastCandle(QStringLiteral("EUR/USD"), 1);
        // Without a facade the instrument does not use the previous bar: the open of today.
        QCOMPARE(opens.first().at(1).toDouble(), today.open);
        QCOMPARE(qint64(today.timestamp) - qint64(yesterday.timestamp), qint64(86400000));
        QVERIFY(today.open > 0);
        // Two days are available. A higher or negative index, or an instrument whose daily open
        // was not requested, gives a default candle instead of an error.
        QCOMPARE(offer->lastCandle(QStringLiteral("EUR/USD"), 2), TACandle());
        QCOMPARE(offer->lastCandle(QStringLiteral("EUR/USD"), -1), TACandle());
        QCOMPARE(offer->lastCandle(QStringLiteral("USD/JPY"), 0), TACandle());
    }

    void failedDailyGivesNoValue()
    {
        QSignalSpy opens(offer.get(), &HistoricalOffer::dailyOpenUpdated);
        QSignalSpy errors(offer.get(), &HistoricalOffer::requestError);
        offer->requestDailyOpen(QStringLiteral("NOPE/NOPE")); // refused: no id is kept
        QCOMPARE(errors.size(), 1);
        QVERIFY(offer->dailyRequestIds().isEmpty());
        offer->requestDailyOpen(QStringLiteral("EUR/USD"));
        // The id is listed as soon as the request is out, which lets the test fail that very
        // request by name.
        const QStringList ids = offer->dailyRequestIds();
        QCOMPARE(ids.size(), 1);
        // The broker refuses the request before any answer is handled.
        QSignalSpy failed(offer.get(), &HistoricalOffer::requestFailed);
        // The direct call runs before the event loop does, so the failure is handled while the
        // real answer is still to come.
        QVERIFY(QMetaObject::invokeMethod(offer.get(), "onRequestFailed", Qt::DirectConnection,
                                          Q_ARG(QByteArray, ids.first().toLatin1()),
                                          Q_ARG(QByteArray, QByteArray("No market data"))));
        QCOMPARE(failed.size(), 1);
        // Forgetting the id is what makes the offer ignore the answer that follows.
        QVERIFY(offer->dailyRequestIds().isEmpty());
        // The answer that still arrives is ignored: no open of 0, no open at all. A request
        // sent now is answered after it.
        QSignalSpy finished(offer.get(), &HistoricalOffer::requestFinished);
        const QString later = offer->requestHistory(QStringLiteral("EUR/USD"), QStringLiteral("m2"), {}, {}, 10, true,
                                                    HistoricalOffer::Bid, false);
        QVERIFY(!later.isEmpty());
        // This request serves as a marker: when it is finished, the answer to the failed one has
        // already gone by and the check for no daily open can be trusted to have waited long
        // enough.
        QVERIFY(QTest::qWaitFor(
            [&] { return std::any_of(finished.cbegin(), finished.cend(), [&](const QList<QVariant> &args) {
                return args.first().toString() == later;
            }); },
            10000));
        QCOMPARE(opens.size(), 0);
    }

    void failureTextsAreDecoded_data()
    {
        QTest::addColumn<QByteArray>("error");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ascii") << QByteArray("No market data") << QStringLiteral("No market data");
        // Three bytes must become one character here; read as Latin-1 they would show as three.
        QTest::newRow("utf-8 dash") << QByteArray("session ended \xe2\x80\x94 check the tables")
                                    << QStringLiteral("session ended \u2014 check the tables");
        // The byte e9 opens a longer sequence in UTF-8, but a plain j follows, so the text is not
        // valid UTF-8 and has to be read as Latin-1.
        QTest::newRow("latin-1") << QByteArray("d\xe9j\xe0 vu") << QStringLiteral("d\u00e9j\u00e0 vu");
    }

    // The text of a failed request reaches the user as the broker wrote it.
    void failureTextsAreDecoded()
    {
        QFETCH(QByteArray, error);
        QFETCH(QString, shown);
        QSignalSpy failed(offer.get(), &HistoricalOffer::requestFailed);
        // The id belongs to no request of this offer, yet the failure is still signalled with its
        // text.
        QVERIFY(QMetaObject::invokeMethod(offer.get(), "onRequestFailed", Qt::DirectConnection,
                                          Q_ARG(QByteArray, QByteArray("no-such-request")), Q_ARG(QByteArray, error)));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(1).toString(), shown);
    }

    // The session's thread may call the direct listener from a snapshot of its list after
    // the offer is gone: nothing may reach the freed object.
    void lateAnswersAfterDestructionPostNothing()
    {
        // The wrapper makes the list of listeners visible to the test, which has to call them
        // after the offer is gone.
        BCPtr<ForwardingSession> session(new ForwardingSession(h->session));
        auto *direct = new HistoricalOffer(session.get());
        QSignalSpy opens(direct, &HistoricalOffer::dailyOpenUpdated);
        direct->requestDailyOpen(QStringLiteral("EUR/USD"));
        QCOMPARE(session->responseListeners.size(), 1);
        // The count is looked at first because wait sees only signals that arrive after it starts.
        QVERIFY(opens.count() || opens.wait(10000));

        // Read before the offer is deleted, into bytes of its own. If no daily id is listed any
        // more, value(0) gives an empty id instead of failing.
        const QByteArray id = direct->dailyRequestIds().value(0).toLatin1();
        // A copy of the list, so the loop below still reaches the listener whatever the destructor
        // does to the session's own list.
        const auto snapshot = session->responseListeners;
        delete direct;
        for (const auto &listener : snapshot) {
            // The response is null, so a listener that tried to read it after the offer's end
            // would show up here as well.
            listener->onRequestCompleted(id.constData(), nullptr);
            listener->onRequestFailed(id.constData(), "late");
        }
        // Runs whatever the late calls may have queued while this test is still active, so a call
        // to the freed offer would strike here and not in a later test.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

VANTOREL_TEST_CLASS(tst_HistoricalOffer)
#include "tst_HistoricalOffer.moc"
