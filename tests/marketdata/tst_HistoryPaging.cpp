// Long histories through the broker's feed as the application wires it: the data-feed
// mediator, the broker's handler, the session facade's historical offer, the SDK stand-in and
// the simulated broker. Answers are kept small, so that a few hours of ticks or two days of
// minute bars take dozens of pages; the joined pages must be the broker's own series, each
// sample once.

#include "common/TestMain.h"
#include "common/SimBrokerSession.h"

#include "marketdata/CandlePeriods.h"
#include "marketdata/HistoricalOffer.h"
#include "marketdata/PriceHistoryManager.h"
#include "session/QBrokerConnect.h"
#include "session/SessionClient.h"


#include <QSignalSpy>
#include <QTest>


using namespace hvdata;
using namespace hvdata::marketdata;
using haverlund::brokerconnect::PriceHistoryHandler;

namespace {

const QString kSymbol = QStringLiteral("EUR/USD");

QDateTime utc(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::UTC);
}

struct PagingFeed : SimBrokerFeed
{
    explicit PagingFeed(int ticksPerInstant = 1)
        : SimBrokerFeed(configFile(QStringLiteral(VANTOREL_TEST_DATA "/simbroker-test.json"),
                                   smallAnswersSharingInstants(ticksPerInstant)))
    {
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

    // Follows one request through its next ids and joins the pages in ascending time.
    bool history(const QString &interval, const QDateTime &from, const QDateTime &to, int count,
                 TACandles *joined, int *pages, QString *error, bool includeWeekends = false)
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
        return !failed;
    }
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
};

VANTOREL_TEST_CLASS(tst_HistoryPaging)
#include "tst_HistoryPaging.moc"
