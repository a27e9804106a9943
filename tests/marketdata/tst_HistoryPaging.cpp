// Long histories through the broker's feed as the application wires it: the data-feed
// mediator, the broker's handler, the session facade's historical offer, the SDK stand-in and
// the simulated broker. Answers are kept small, so that a few hours of ticks or two days of
// minute bars take dozens of pages; the joined pages must be the broker's own series, each
// sample once.

#include "common/TestMain.h"
#include "common/ForwardingSession.h"
#include "common/SimBrokerSession.h"

#include "marketdata/CandlePeriods.h"
#include "marketdata/HistoricalOffer.h"
#include "marketdata/HistoricalOfferRequest.h"
#include "marketdata/PriceHistoryManager.h"
#include "session/QBrokerConnect.h"
#include "session/SessionClient.h"


#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <mutex>

using namespace hvdata;
using namespace hvdata::marketdata;
using haverlund::brokerconnect::PriceHistoryHandler;

namespace {

const QString kSymbol = QStringLiteral("EUR/USD");

QDateTime utc(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::UTC);
}

// The tick answers of a broker whose every instant holds `ticksPerInstant` ticks, at most
// `depth` of them an answer, one instant a second.
std::function<void(simbroker::SimConfig &)> crowdedInstants(int ticksPerInstant, int depth)
{
    return [ticksPerInstant, depth](simbroker::SimConfig &config) {
        SimBrokerSession::smallAnswersSharingInstants(ticksPerInstant)(config);
        config.settings.queryDepth.insert("t1", depth);
    };
}

// The snapshot requests the program makes, as the SDK's request factory is asked for them:
// the bars asked for before the SDK caps them at the query depth.
struct SentSnapshot
{
    QByteArray timeframe;
    int maxBars = 0;
};

class CountingFactory : public brokerconnect::TThreadSafeAddRefImpl<IBCRequestFactory>
{
public:
    CountingFactory(IBCRequestFactory *inner, std::mutex *mutex, QVector<SentSnapshot> *sent)
        : m_inner(inner), m_mutex(mutex), m_sent(sent)
    {
    }

    IBCValueMap *createValueMap() override { return m_inner->createValueMap(); }
    IBCRequest *createOrderRequest(IBCValueMap *map) override { return m_inner->createOrderRequest(map); }
    const char *getLastError() override { return m_inner->getLastError(); }
    IBCTimeframeCollection *getTimeFrameCollection() override { return m_inner->getTimeFrameCollection(); }
    IBCRequest *createMarketDataSnapshotRequestInstrument(const char *instrument, IBCTimeframe *timeframe,
                                                           int maxBars) override
    {
        {
            std::lock_guard<std::mutex> lock(*m_mutex);
            m_sent->append({timeframe ? QByteArray(timeframe->getID()) : QByteArray(), maxBars});
        }
        return m_inner->createMarketDataSnapshotRequestInstrument(instrument, timeframe, maxBars);
    }
    void fillMarketDataSnapshotRequestTime(IBCRequest *request, DATE from, DATE to, bool includeWeekends,
                                           BCCandleOpenPriceMode mode) override
    {
        m_inner->fillMarketDataSnapshotRequestTime(request, from, to, includeWeekends, mode);
    }
    IBCRequest *createRefreshTableRequest(BCTable table) override { return m_inner->createRefreshTableRequest(table); }

private:
    BCPtr<IBCRequestFactory> m_inner;
    std::mutex *m_mutex;
    QVector<SentSnapshot> *m_sent;
};

class CountingSession : public ForwardingSession
{
public:
    using ForwardingSession::ForwardingSession;

    IBCRequestFactory *getRequestFactory() override
    {
        IBCRequestFactory *inner = ForwardingSession::getRequestFactory();
        return inner ? new CountingFactory(inner, &m_mutex, &m_sent) : nullptr;
    }

    QVector<SentSnapshot> sent(const QByteArray &timeframe)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QVector<SentSnapshot> out;
        for (const SentSnapshot &s : qAsConst(m_sent))
            if (s.timeframe == timeframe)
                out.append(s);
        return out;
    }

private:
    std::mutex m_mutex;
    QVector<SentSnapshot> m_sent;
};

struct PagingFeed : SimBrokerFeed
{
    explicit PagingFeed(int ticksPerInstant = 1)
        : PagingFeed(smallAnswersSharingInstants(ticksPerInstant))
    {
    }

    explicit PagingFeed(const std::function<void(simbroker::SimConfig &)> &adjust)
        : SimBrokerFeed(configFile(QStringLiteral(VANTOREL_TEST_DATA "/simbroker-test.json"), adjust))
    {
    }

    // The session facade on an SDK session that notes every snapshot request; it reaches the
    // broker through the SDK stand-in as before (its local quote store stays unused).
    CountingSession *countSnapshotRequests()
    {
        BCPtr<IBCSession> inner = CBCTransport::createSession(broker);
        BCPtr<CountingSession> counting(new CountingSession(inner.get()));
        std::unique_ptr<QBrokerConnect> replacement(new QBrokerConnect(log, counting.get()));
        handler.setHistoricalOffer(replacement->historicalOffer());
        facade = std::move(replacement);
        m_counting = counting;
        return counting.get();
    }

    bool init(QString *error)
    {
        if (login())
            return true;
        *error = QStringLiteral("no login");
        return false;
    }

    // A chart on the latest bars fills the local quote store: older ranges then come from
    // snapshots, an answer of the query depth at a time.
    bool primeQuoteStore(QString *error)
    {
        TACandles latest;
        int pages = 0;
        if (!history(QStringLiteral("m1"), QDateTime(), QDateTime(), 10, &latest, &pages, error))
            return false;
        PriceHistoryManager *manager = facade->sessionClient()->priceHistoryManager();
        return QTest::qWaitFor([&] { return manager->latestStoredQuoteDate(kSymbol, QString()) > 0; }, 10000);
    }

    // Follows one request through its next ids and joins the pages in ascending time; more
    // than `maxPages` pages is a failure (the request is cancelled).
    bool history(const QString &interval, const QDateTime &from, const QDateTime &to, int count,
                 TACandles *joined, int *pages, QString *error, bool includeWeekends = false, int maxPages = 0,
                 QList<QSharedPointer<TACandles>> *pageList = nullptr,
                 const std::function<void(const QString &next)> &seeNext = {})
    {
        QString waiting =
            mediator.requestDefaultFeedHistory(kSymbol, interval, from, to, count, includeWeekends, BidSide);
        if (waiting.isEmpty()) {
            *error = QStringLiteral("not sent");
            return false;
        }
        QList<QSharedPointer<TACandles>> received;
        bool failed = false;
        QObject context;
        QObject::connect(&mediator, &IPriceHistoryMediator::requestFinished, &context,
                         [&](QString id, QSharedPointer<TACandles> samples, QString next, double, double) {
                             if (id != waiting)
                                 return;
                             received.append(samples);
                             waiting = next;
                             if (seeNext && !next.isEmpty())
                                 seeNext(next);
                             if (maxPages > 0 && received.size() >= maxPages && !waiting.isEmpty()) {
                                 mediator.cancelRequest(waiting);
                                 *error = QStringLiteral("still paging after %1 pages").arg(received.size());
                                 failed = true;
                                 waiting.clear();
                             }
                         });
        QObject::connect(&mediator, &IPriceHistoryMediator::requestFailed, &context, [&](QString id, QString e) {
            if (id != waiting)
                return;
            failed = true;
            *error = e;
            waiting.clear();
        });
        if (!QTest::qWaitFor([&] { return waiting.isEmpty(); }, 60000)) {
            *error = QStringLiteral("timed out after %1 pages").arg(received.size());
            return false;
        }
        // Pages go back in time, each in ascending order.
        for (int i = received.size() - 1; i >= 0; --i)
            if (received.at(i))
                for (int r = 0; r < received.at(i)->size(); ++r)
                    joined->append(received.at(i)->at(r));
        *pages = received.size();
        if (pageList)
            *pageList = received;
        return !failed;
    }

private:
    BCPtr<CountingSession> m_counting;
};

QString timeText(double ms)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC).toString(Qt::ISODateWithMs);
}

// The first place two ascending series differ, or an empty text.
QString firstDifference(const QVector<double> &got, const QVector<double> &want)
{
    for (int i = 0; i < std::min(got.size(), want.size()); ++i)
        if (got.at(i) != want.at(i))
            return QStringLiteral("row %1: got %2, want %3").arg(i).arg(timeText(got.at(i)), timeText(want.at(i)));
    if (got.size() != want.size())
        return QStringLiteral("got %1 rows, want %2").arg(got.size()).arg(want.size());
    return QString();
}

QString numbers(const QVector<int> &values)
{
    QStringList out;
    for (int v : values)
        out << QString::number(v);
    return out.join(QLatin1Char(' '));
}

} // namespace

class tst_HistoryPaging : public QObject
{
    Q_OBJECT

private slots:
    void ticksOfARange_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("includeWeekends");
        QTest::addColumn<int>("ticksPerInstant");
        // The download asks for one answer's worth, the HTTP API for 1000, a chart for none.
        QTest::newRow("page of the query depth") << 97 << false << 1;
        QTest::newRow("more than an answer holds") << 1000 << false << 1;
        QTest::newRow("fewer than an answer holds") << 10 << false << 1;
        QTest::newRow("no count") << 0 << false << 1;
        // With weekends a short answer ends the history: a full one must not look short.
        QTest::newRow("with weekends, more than an answer holds") << 1000 << true << 1;
        QTest::newRow("with weekends, fewer than an answer holds") << 10 << true << 1;
        // Answers of 97 end inside an instant of three ticks; the next page holds its rest.
        QTest::newRow("three ticks an instant, page of the query depth") << 97 << false << 3;
        QTest::newRow("three ticks an instant, more than an answer holds") << 1000 << false << 3;
        QTest::newRow("three ticks an instant, with weekends") << 1000 << true << 3;
    }

    // Three hours of ticks, one instant a second, in answers of 97: every tick of the
    // broker's, once.
    void ticksOfARange()
    {
        QFETCH(int, count);
        QFETCH(bool, includeWeekends);
        QFETCH(int, ticksPerInstant);
        PagingFeed f(ticksPerInstant);
        QString error;
        QVERIFY2(f.init(&error), qPrintable(error));
        const QDateTime from = utc(8, 9), to = utc(8, 12);
        TACandles got;
        int pages = 0;
        QVERIFY2(f.history(QStringLiteral("t1"), from, to, count, &got, &pages, &error, includeWeekends),
                 qPrintable(error));

        bool ok = false;
        const QVector<simbroker::SimTick> want =
            f.broker->ticks(kSymbol.toLatin1(), msToOleDate(from.toMSecsSinceEpoch()),
                            msToOleDate(to.toMSecsSinceEpoch()), 100000, &ok, &error);
        QVERIFY(ok);
        QCOMPARE(want.size(), (3 * 3600 + 1) * ticksPerInstant);
        QVector<double> wantTimes;
        for (const simbroker::SimTick &t : want)
            wantTimes.append(double(oleDateToMs(t.date)));
        const QString difference = firstDifference(got.timestamp, wantTimes);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        for (int i = 0; i < want.size(); ++i) {
            QCOMPARE(got.high.at(i), want.at(i).bid);
            QCOMPARE(got.low.at(i), want.at(i).ask);
        }
        QVERIFY2(pages > 100, qPrintable(QString::number(pages)));
    }

    void barsOfARange_data()
    {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("sameValues");
        // Minutes and hours are the broker's own bars; days are built from hours. Without
        // stored quotes the first page comes from the price-history communicator.
        QTest::newRow("m1, two days") << "m1" << utc(7, 0) << utc(9, 0) << 61 << true << true;
        QTest::newRow("m1, two days, no count") << "m1" << utc(7, 0) << utc(9, 0) << 0 << true << true;
        QTest::newRow("m1, two days, communicator") << "m1" << utc(7, 0) << utc(9, 0) << 61 << false << true;
        QTest::newRow("H1, four days") << "H1" << utc(7, 0) << utc(11, 0) << 45 << true << true;
        QTest::newRow("D1 from H1, a week") << "D1" << utc(6, 22) << utc(10, 22) << 1 << true << false;
    }

    void barsOfARange()
    {
        QFETCH(QString, interval);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(int, count);
        QFETCH(bool, stored);
        QFETCH(bool, sameValues);
        PagingFeed f;
        QString error;
        QVERIFY2(f.init(&error), qPrintable(error));
        if (stored)
            QVERIFY2(f.primeQuoteStore(&error), qPrintable(error));
        TACandles got;
        int pages = 0;
        QVERIFY2(f.history(interval, from, to, count, &got, &pages, &error), qPrintable(error));
        QVERIFY2(pages > 2, qPrintable(QString::number(pages)));

        bool ok = false;
        const QVector<simbroker::SimBar> want =
            f.broker->bars(kSymbol.toLatin1(), interval.toLatin1(), msToOleDate(from.toMSecsSinceEpoch()),
                           msToOleDate(to.toMSecsSinceEpoch()), 100000, false, &ok, &error, false);
        QVERIFY(ok);
        QVERIFY(want.size() > 4);
        QVector<double> wantTimes;
        for (const simbroker::SimBar &b : want)
            wantTimes.append(double(oleDateToMs(b.date)));
        const QString difference = firstDifference(got.timestamp, wantTimes);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        if (!sameValues)
            return;
        for (int i = 0; i < want.size(); ++i) {
            QCOMPARE(got.open.at(i), want.at(i).bidOpen);
            QCOMPARE(got.close.at(i), want.at(i).bidClose);
        }
    }

    // Five-second bars built from ticks: one bar for every five seconds of the range, the
    // first one left out (nothing before it gives its open).
    void secondsFromTicks()
    {
        PagingFeed f;
        QString error;
        QVERIFY2(f.init(&error), qPrintable(error));
        const QDateTime from = utc(8, 9), to = utc(8, 9, 30);
        TACandles got;
        int pages = 0;
        QVERIFY2(f.history(QStringLiteral("s5"), from, to, 1, &got, &pages, &error), qPrintable(error));
        QVERIFY2(pages > 10, qPrintable(QString::number(pages)));
        QVector<double> want;
        for (qint64 t = from.toMSecsSinceEpoch() + 5000; t <= to.toMSecsSinceEpoch(); t += 5000)
            want.append(double(t));
        const QString difference = firstDifference(got.timestamp, want);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void barsEndWithThePeriodThatHoldsTheRangesEnd_data()
    {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QDateTime>("firstBar");
        QTest::addColumn<int>("seconds");
        // Two-minute bars from the broker's minutes, five-second ones from its ticks.
        QTest::newRow("m2, ending at an odd minute") << "m2" << utc(8, 10, 1) << utc(8, 9) << 120;
        QTest::newRow("s5, ending inside five seconds") << "s5" << utc(8, 9, 1).addSecs(3) << utc(8, 9).addSecs(5)
                                                        << 5;
    }

    // A range that ends inside a bar's period: that bar is the last, whole up to the range's
    // end; none starts after the range.
    void barsEndWithThePeriodThatHoldsTheRangesEnd()
    {
        QFETCH(QString, interval);
        QFETCH(QDateTime, to);
        QFETCH(QDateTime, firstBar);
        QFETCH(int, seconds);
        PagingFeed f;
        QString error;
        QVERIFY2(f.init(&error), qPrintable(error));
        QVERIFY2(f.primeQuoteStore(&error), qPrintable(error));
        const QDateTime from = utc(8, 9);
        TACandles got;
        int pages = 0;
        QVERIFY2(f.history(interval, from, to, 0, &got, &pages, &error), qPrintable(error));
        QVector<double> want;
        for (QDateTime t = firstBar; t <= to; t = t.addSecs(seconds))
            want.append(double(t.toMSecsSinceEpoch()));
        const QString difference = firstDifference(got.timestamp, want);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        // The last bar closes at the broker's last price up to the range's end.
        bool ok = false;
        const double toOle = msToOleDate(to.toMSecsSinceEpoch());
        double lastClose = 0;
        if (interval == QLatin1String("s5")) {
            const QVector<simbroker::SimTick> ticks = f.broker->ticks(kSymbol.toLatin1(), toOle - 0.01, toOle, 100000,
                                                                      &ok, &error);
            QVERIFY(ok && !ticks.isEmpty());
            lastClose = ticks.last().bid;
        } else {
            const QVector<simbroker::SimBar> bars = f.broker->bars(kSymbol.toLatin1(), "m1", toOle - 0.01, toOle,
                                                                   100000, false, &ok, &error, false);
            QVERIFY(ok && !bars.isEmpty());
            lastClose = bars.last().bidClose;
        }
        QCOMPARE(got.close.last(), lastClose);
    }

    void pagesAfterAnEdgeAskForItsRowsOnTop_data()
    {
        QTest::addColumn<int>("ticksPerInstant");
        QTest::addColumn<int>("count");
        // Answers hold 97: the first pages still want some of the count, the later ones a
        // range's 10080.
        QTest::newRow("one tick an instant") << 1 << 150;
        QTest::newRow("three ticks an instant") << 3 << 250;
        QTest::newRow("three ticks an instant, fewer than an answer") << 3 << 20;
    }

    // Every page after the first ends at the oldest instant delivered, which its answer repeats:
    // it asks for the ticks still wanted plus the ticks of that instant delivered already, as
    // the broker's request factory sees the request, and the pages joined are the broker's
    // ticks, each once.
    void pagesAfterAnEdgeAskForItsRowsOnTop()
    {
        QFETCH(int, ticksPerInstant);
        QFETCH(int, count);
        PagingFeed f(ticksPerInstant);
        CountingSession *session = f.countSnapshotRequests();
        QString error;
        QVERIFY2(f.init(&error), qPrintable(error));
        const QDateTime from = utc(8, 9), to = utc(8, 9, 10);
        TACandles got;
        int pages = 0;
        QList<QSharedPointer<TACandles>> received;
        QVERIFY2(f.history(QStringLiteral("t1"), from, to, count, &got, &pages, &error, false, 0, &received),
                 qPrintable(error));
        QVERIFY2(pages > 5, qPrintable(QString::number(pages)));

        // A page wants what the one before it still wanted, or a range's 10080 once that is
        // used up.
        QVector<int> want{count};
        QVector<double> delivered;
        int wanted = count;
        for (int p = 0; p + 1 < received.size(); ++p) {
            const TACandles &page = *received.at(p);
            QVERIFY(!page.isEmpty());
            delivered += page.timestamp;
            wanted -= page.size();
            if (wanted <= 0)
                wanted = 10080;
            const int edgeRows = int(std::count(delivered.cbegin(), delivered.cend(), page.timestamp.first()));
            want.append(wanted + edgeRows);
        }
        QVector<int> asked;
        for (const SentSnapshot &s : session->sent("t1"))
            asked.append(s.maxBars);
        QVERIFY2(asked == want, qPrintable(QStringLiteral("asked %1, want %2").arg(numbers(asked), numbers(want))));

        bool ok = false;
        QVector<double> wantTimes;
        for (const simbroker::SimTick &t : f.broker->ticks(kSymbol.toLatin1(), msToOleDate(from.toMSecsSinceEpoch()),
                                                           msToOleDate(to.toMSecsSinceEpoch()), 100000, &ok, &error))
            wantTimes.append(double(oleDateToMs(t.date)));
        QVERIFY(ok);
        const QString difference = firstDifference(got.timestamp, wantTimes);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Four-hour bars with weekends are the broker's own and the local store does not serve
    // them: every page goes to the price-history communicator, and each one after the first
    // asks for the bars still wanted plus the one at its end, delivered already.
    void communicatorPagesAfterAnEdgeAskForItsRowOnTop()
    {
        PagingFeed f;
        QString error;
        QVERIFY2(f.init(&error), qPrintable(error));
        HistoricalOffer *offer = f.facade->historicalOffer();
        const int count = 30;
        QVector<int> asked;
        QStringList timeframes;
        const auto seeNext = [&](const QString &next) {
            const HistoricalOfferRequest *record = offer->requestRecord(next);
            asked.append(record ? record->rowLimit : -1);
            timeframes.append(offer->communicatorTimeframe(next));
        };
        const QDateTime from = utc(1, 2), to = utc(14, 2);
        TACandles got;
        int pages = 0;
        QList<QSharedPointer<TACandles>> received;
        QVERIFY2(f.history(QStringLiteral("H4"), from, to, count, &got, &pages, &error, true, 0, &received, seeNext),
                 qPrintable(error));
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        QCOMPARE(timeframes, QStringList(QVector<QString>(pages - 1, QStringLiteral("H4")).toList()));

        QVector<int> want;
        int wanted = count;
        for (int p = 0; p + 1 < received.size(); ++p) {
            wanted -= received.at(p)->size();
            if (wanted <= 0)
                wanted = 10080;
            want.append(wanted + 1);
        }
        QVERIFY2(asked == want, qPrintable(QStringLiteral("asked %1, want %2").arg(numbers(asked), numbers(want))));

        bool ok = false;
        QVector<double> wantTimes;
        for (const simbroker::SimBar &b : f.broker->bars(kSymbol.toLatin1(), "H4", msToOleDate(from.toMSecsSinceEpoch()),
                                                         msToOleDate(to.toMSecsSinceEpoch()), 100000, true, &ok,
                                                         &error, false))
            wantTimes.append(double(oleDateToMs(b.date)));
        QVERIFY(ok);
        QVERIFY2(wantTimes.size() > 70, qPrintable(QString::number(wantTimes.size())));
        const QString difference = firstDifference(got.timestamp, wantTimes);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void periodsOfMoreTicksThanAnAnswerHolds_data()
    {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("barsFit");
        // 400 ticks in each second.
        QTest::newRow("seconds that fit an answer") << "s1" << 700 << true;
        QTest::newRow("seconds of more ticks than an answer") << "s1" << 300 << false;
        QTest::newRow("five seconds of more ticks than an answer") << "s5" << 1300 << false;
    }
    // Bars of seconds are built from the broker's ticks, one answer a page. A bar whose period
    // holds more ticks than an answer cannot be built whole: the paging steps back over its
    // period, one page each, and ends, in place of asking for the same period again without
    // end. Bars that fit arrive, each closing at the newest tick of its period, in at most two
    // pages a bar (a page ending at a bar's start holds only that bar, delivered already).
    void periodsOfMoreTicksThanAnAnswerHolds()
    {
        QFETCH(QString, interval);
        QFETCH(int, depth);
        QFETCH(bool, barsFit);
        const int perInstant = 400;
        PagingFeed f(crowdedInstants(perInstant, depth));
        QString error;
        QVERIFY2(f.init(&error), qPrintable(error));
        // The range ends three seconds into a period.
        const QDateTime from = utc(8, 9, 59), to = utc(8, 10).addSecs(3);
        const int seconds = interval == QLatin1String("s1") ? 1 : 5;
        const int periods = int(from.secsTo(to)) / seconds + 1;
        TACandles got;
        int pages = 0;
        const bool answered = f.history(interval, from, to, 0, &got, &pages, &error, false, 2 * periods + 2);
        QVERIFY2(answered || error == IPriceHistoryMediator::noDataError(), qPrintable(error));
        QVERIFY2(pages <= (barsFit ? 2 : 1) * periods + 1, qPrintable(QString::number(pages)));
        if (!barsFit) {
            QCOMPARE(got.size(), 0);
            return;
        }
        bool ok = false;
        const QVector<simbroker::SimTick> ticks =
            f.broker->ticks(kSymbol.toLatin1(), msToOleDate(from.toMSecsSinceEpoch()),
                            msToOleDate(to.toMSecsSinceEpoch()), 100000, &ok, &error);
        QVERIFY(ok);
        QHash<qint64, double> newest; // ascending: the last tick of an instant is its newest
        for (const simbroker::SimTick &tick : ticks)
            newest.insert(oleDateToMs(tick.date), tick.bid);
        // The bar at `from` may lack a close before it; every bar after it is there.
        QVERIFY(!got.isEmpty());
        QVERIFY(got.timestamp.first() <= from.toMSecsSinceEpoch() + 1000 * seconds);
        QVector<double> want, wantCloses;
        for (qint64 t = qint64(got.timestamp.first()); t <= to.toMSecsSinceEpoch(); t += 1000 * seconds) {
            want.append(double(t));
            wantCloses.append(newest.value(t + 1000 * (seconds - 1)));
        }
        QCOMPARE(got.timestamp, want);
        QCOMPARE(got.close, wantCloses);
    }

    void instantsOfMoreTicksThanAnAnswerHolds_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("includeWeekends");
        QTest::newRow("pages of one answer") << 300 << false;
        QTest::newRow("no count") << 0 << false;
        QTest::newRow("more than an answer holds") << 1000 << false;
        QTest::newRow("with weekends") << 1000 << true;
    }

    // 400 ticks in each instant and answers of 300: an answer that ends at an instant holds
    // that instant's newest 300 and nothing else, and no range reaches the other 100 (a range
    // ends at a whole millisecond). Those 300 come, then the paging goes on before the
    // instant, not an hour back: every instant of the range arrives, in two pages at most
    // each.
    void instantsOfMoreTicksThanAnAnswerHolds()
    {
        QFETCH(int, count);
        QFETCH(bool, includeWeekends);
        const int depth = 300, perInstant = 400;
        PagingFeed f(crowdedInstants(perInstant, depth));
        QString error;
        QVERIFY2(f.init(&error), qPrintable(error));
        const QDateTime from = utc(8, 9), to = from.addSecs(20);
        const int instants = 21;
        TACandles got;
        int pages = 0;
        QVERIFY2(f.history(QStringLiteral("t1"), from, to, count, &got, &pages, &error, includeWeekends,
                           2 * instants + 2),
                 qPrintable(error));

        bool ok = false;
        const QVector<simbroker::SimTick> all =
            f.broker->ticks(kSymbol.toLatin1(), msToOleDate(from.toMSecsSinceEpoch()),
                            msToOleDate(to.toMSecsSinceEpoch()), 100000, &ok, &error);
        QVERIFY(ok);
        QCOMPARE(all.size(), instants * perInstant);
        // Ascending, each instant's ticks oldest first: its newest are its last.
        QVector<double> wantTimes, wantBids;
        for (int i = 0; i < all.size(); ++i) {
            if (i % perInstant < perInstant - depth)
                continue;
            wantTimes.append(double(oleDateToMs(all.at(i).date)));
            wantBids.append(all.at(i).bid);
        }
        const QString difference = firstDifference(got.timestamp, wantTimes);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(got.high, wantBids);
    }
};

VANTOREL_TEST_CLASS(tst_HistoryPaging)
#include "tst_HistoryPaging.moc"
