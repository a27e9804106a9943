// History answers over the broker's feed as the application wires it: the HTTP server and its
// handlers, the data-feed mediator, the broker's handler, the session facade's historical
// offer, the SDK stand-in and the simulated broker. Answers of 97 ticks (40 bars) make a few
// hours dozens of pages; the answer must be the broker's own samples, each once, and whole.

#include "common/TestMain.h"
#include "ApiFixture.h"
#include "SimBrokerApi.h"

#include "marketdata/CandlePeriods.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>


namespace {

const QByteArray kBrokerJson = R"({
  "settings": {"seed": 77, "tickIntervalMs": 1000, "alwaysOpen": false, "defaultQueryDepth": 40,
               "queryDepth": {"t1": 97}},
  "instruments": [
    {"offerId": "1", "name": "EUR/USD", "digits": 5, "pointSize": 0.0001, "pipCost": 0.1, "lotSize": 1000,
     "contractCurrency": "EUR", "instrumentType": 1, "basePrice": 1.08, "volatility": 0.1, "spread": 0.8}
  ],
  "accounts": [{"id": "A1", "name": "A1", "balance": 10000, "leverage": 50, "baseUnitSize": 1000}],
  "logins": [{"userId": "tester", "password": "test-pass", "connection": "Demo"}]
})";

// Every sample time of an answer, as the answer gives it, newest first.
QStringList answerTimes(const HttpReply &reply)
{
    QStringList times;
    for (const QByteArray &chunk : reply.chunks) {
        const QJsonObject sample = QJsonDocument::fromJson(chunk).object();
        if (!sample.isEmpty())
            times.append(sample.value(QLatin1String("time")).toString());
    }
    return times;
}

// The broker's own times, newest first, as the answer in UNIX format writes them.
QStringList newestFirst(const QVector<double> &oleDates)
{
    QStringList times;
    for (int i = oleDates.size() - 1; i >= 0; --i)
        times.append(QString::number(oleDateToMs(oleDates.at(i))));
    return times;
}

// The latest Saturday at least a week back: its whole weekend lies in the broker's past.
QDate pastSaturday()
{
    QDate day = QDateTime::currentDateTimeUtc().date().addDays(-7);
    while (day.dayOfWeek() != Qt::Saturday)
        day = day.addDays(-1);
    return day;
}

} // namespace

class tst_HistoryThroughTheBroker : public QObject
{
    Q_OBJECT

private slots:
    void ticksOfAfternoon_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        const QDateTime start(QDate(2026, 12, 8), QTime(12, 0), Qt::UTC);
        const QDateTime end(QDate(2026, 12, 8), QTime(15, 0), Qt::UTC);
        // UNIX bounds are seconds since the epoch; the answer gives milliseconds.
        const QByteArray range = "&start=" + QByteArray::number(start.toSecsSinceEpoch())
                                 + "&end=" + QByteArray::number(end.toSecsSinceEpoch());
        QTest::newRow("default count") << QByteArray("/v1/ticks?instrument=EUR%2FUSD" + range) << start << end;
        QTest::newRow("count below an answer") << QByteArray("/v1/ticks?instrument=EUR%2FUSD&count=10" + range) << start
                                               << end;
    }

    // Three hours of a weekday: every tick of the broker's, newest first.
    void ticksOfAfternoon()
    {
        QFETCH(QByteArray, query);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        SimBrokerApi api(QHttpServerLimits(), kBrokerJson);
        QVERIFY(api.start());
        QString error;
        HttpTestClient client(api.port());
        QVERIFY(client.waitConnected());
        client.get(query, "X-Accept-Datetime-Format: UNIX\r\n");
        const HttpReply reply = client.waitReply(60000);
        QVERIFY(reply.complete);
        QCOMPARE(reply.status, 200);

        bool ok = false;
        const QVector<simbroker::SimTick> ticks =
            api.broker->ticks("EUR/USD", msToOleDate(start.toMSecsSinceEpoch()), msToOleDate(end.toMSecsSinceEpoch()),
                              100000, &ok, &error);
        QVERIFY(ok);
        QCOMPARE(ticks.size(), 3 * 3600 + 1);

        const QStringList got = answerTimes(reply);
        for (int i = 0; i < std::min<int>(got.size(), ticks.size()); ++i) {
            const QString want = QString::number(oleDateToMs(ticks.at(ticks.size() - 1 - i).date));
            QVERIFY2(got.at(i) == want, qPrintable(QStringLiteral("tick %1: %2, want %3").arg(i).arg(got.at(i), want)));
        }
        QCOMPARE(got.size(), ticks.size());
    }

    void targetsAndHostsOverTheBroker_data()
    {
        QTest::addColumn<QByteArray>("request"); // PATH and PORT stand for the ticks query and the port
        QTest::addColumn<int>("status");
        QTest::newRow("a path, a local Host") << QByteArray("GET PATH HTTP/1.1\r\nHost: localhost:PORT\r\n") << 200;
        QTest::newRow("HTTP/1.0 without Host") << QByteArray("GET PATH HTTP/1.0\r\n") << 200;
        QTest::newRow("absolute form, its own host decides")
            << QByteArray("GET http://127.0.0.1:PORTPATH HTTP/1.1\r\nHost: rebind.attacker.example\r\n") << 200;
        QTest::newRow("a path, a rebound name") << QByteArray("GET PATH HTTP/1.1\r\nHost: rebind.attacker.example:PORT\r\n")
                                               << 403;
        QTest::newRow("//localhost, a rebound name")
            << QByteArray("GET //localhost:PORTPATH HTTP/1.1\r\nHost: rebind.attacker.example:PORT\r\n") << 403;
        QTest::newRow("//localhost, a local Host") << QByteArray("GET //localhostPATH HTTP/1.1\r\nHost: localhost\r\n")
                                                  << 404;
        QTest::newRow("an empty Host") << QByteArray("GET PATH HTTP/1.1\r\nHost:\r\n") << 403;
        QTest::newRow("port 0") << QByteArray("GET PATH HTTP/1.1\r\nHost: localhost:0\r\n") << 403;
        QTest::newRow("port 65536") << QByteArray("GET PATH HTTP/1.1\r\nHost: 127.0.0.1:65536\r\n") << 403;
    }

    // The host checks in front of a history over the broker: a request let through gets every
    // tick of the range over many pages, newest first; one refused, or a path no endpoint
    // has, asks the broker for nothing.
    void targetsAndHostsOverTheBroker()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        SimBrokerApi api(QHttpServerLimits(), kBrokerJson);
        QVERIFY(api.start());
        const QDateTime start(QDate(2026, 12, 8), QTime(12, 0), Qt::UTC);
        const QDateTime end = start.addSecs(20 * 60);
        const QByteArray path = "/v1/ticks?instrument=EUR%2FUSD&start=" + QByteArray::number(start.toSecsSinceEpoch())
                                + "&end=" + QByteArray::number(end.toSecsSinceEpoch());
        request.replace("PATH", path).replace("PORT", QByteArray::number(api.port()));
        QSignalSpy asked(&api.mediator, &hvdata::IPriceHistoryMediator::requestFinished);
        HttpTestClient client(api.port());
        QVERIFY(client.waitConnected());
        client.send(request + "X-Accept-Datetime-Format: UNIX\r\n\r\n");
        const HttpReply reply = client.waitReply(60000);
        QCOMPARE(reply.status, status);
        if (status != 200) {
            QTest::qWait(50);
            QCOMPARE(asked.count(), 0);
            return;
        }
        QVERIFY(reply.complete);
        QString error;
        bool ok = false;
        const QVector<simbroker::SimTick> ticks =
            api.broker->ticks("EUR/USD", msToOleDate(start.toMSecsSinceEpoch()), msToOleDate(end.toMSecsSinceEpoch()),
                              100000, &ok, &error);
        QVERIFY2(ok, qPrintable(error));
        QVector<double> dates;
        for (const simbroker::SimTick &tick : ticks)
            dates.append(tick.date);
        QCOMPARE(answerTimes(reply), newestFirst(dates));
        QVERIFY2(asked.count() > 10, qPrintable(QString::number(asked.count()))); // many pages
    }

    void rangeFromTheWeekend_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("timeframe");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        const QDate saturday = pastSaturday();
        const QDateTime saturdayMorning(saturday, QTime(6, 0), Qt::UTC);
        QTest::newRow("minutes into Monday") << QByteArray("/v1/candles") << QByteArray("m1") << saturdayMorning
                                             << QDateTime(saturday.addDays(2), QTime(3, 0), Qt::UTC);
        QTest::newRow("ticks into Sunday night") << QByteArray("/v1/ticks") << QByteArray("t1")
                                                 << QDateTime(saturday.addDays(1), QTime(19, 0), Qt::UTC)
                                                 << QDateTime(saturday.addDays(1), QTime(23, 30), Qt::UTC);
        QTest::newRow("the weekend alone") << QByteArray("/v1/candles") << QByteArray("m1") << saturdayMorning
                                           << saturdayMorning.addSecs(3 * 3600);
    }

    // A range that starts while the market is shut ends with pages that hold nothing: the
    // answer is still whole, with every sample the broker has in the range.
    void rangeFromTheWeekend()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, timeframe);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        SimBrokerApi api(QHttpServerLimits(), kBrokerJson);
        QVERIFY(api.start());
        HttpTestClient client(api.port());
        QVERIFY(client.waitConnected());
        client.get(path + "?instrument=EUR%2FUSD&count=5000&start=" + QByteArray::number(start.toSecsSinceEpoch())
                       + "&end=" + QByteArray::number(end.toSecsSinceEpoch()),
                   "X-Accept-Datetime-Format: UNIX\r\n");
        const HttpReply reply = client.waitReply(60000);
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.complete);

        bool ok = false;
        QString error;
        QVector<double> dates;
        const double from = msToOleDate(start.toMSecsSinceEpoch());
        const double to = msToOleDate(end.toMSecsSinceEpoch());
        if (timeframe == "t1") {
            for (const simbroker::SimTick &tick : api.broker->ticks("EUR/USD", from, to, 1000000, &ok, &error))
                dates.append(tick.date);
        } else {
            for (const simbroker::SimBar &bar : api.broker->bars("EUR/USD", timeframe, from, to, 1000000, false, &ok,
                                                                  &error, false))
                dates.append(bar.date);
        }
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(answerTimes(reply), newestFirst(dates));
    }
};

VANTOREL_TEST_CLASS(tst_HistoryThroughTheBroker)
#include "tst_HistoryThroughTheBroker.moc"
