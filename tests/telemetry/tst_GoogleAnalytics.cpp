#include "common/LocalHttpServer.h"
#include "common/TestMain.h"

#include "FailingNetworkManager.h"

#include "telemetry/GoogleAnalytics.h"
#include "telemetry/GoogleAnalyticsPrivate.h"

#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QNetworkProxy>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <memory>

using vantorel::test::HttpRequest;
using vantorel::test::HttpResponse;
using vantorel::test::LocalHttpServer;


namespace {

const QUuid clientUuid(QStringLiteral("{12345678-1234-5678-9abc-def012345678}"));
const QDateTime start = QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC);

// A client on a local collector with a clock the test moves by hand.
struct Fixture {
    LocalHttpServer collector;
    FailingNetworkManager manager;
    tlm::GoogleAnalytics telemetry;
    QDateTime now = start;

    Fixture()
    {
        collector.setResponse("/collect", HttpResponse::ok(QByteArray()));
        telemetry.setNetworkAccessManager(&manager);
        telemetry.setEndpoint(collector.url(QStringLiteral("/collect")));
        telemetry.setTrackingId(QStringLiteral("UA-TEST-1"));
        telemetry.setAppName(QStringLiteral("Vantorel"));
        telemetry.setAppVersion(QStringLiteral("3.8.12"));
        telemetry.setClientId(clientUuid);
        telemetry.setEnabled(true);
        telemetry.d()->setClock([this] { return now; });
    }

    tlm::GoogleAnalyticsPrivate *d() { return telemetry.d(); }

    // The parameters of the n-th hit the collector received.
    QMap<QString, QString> hit(int n) const
    {
        QMap<QString, QString> map;
        const QList<QPair<QString, QString>> items =
            QUrlQuery(QString::fromLatin1(collector.requests().at(n).body)).queryItems(QUrl::FullyDecoded);
        for (const auto &item : items)
            map.insert(item.first, item.second);
        return map;
    }

    bool settled()
    {
        return QTest::qWaitFor([&] { return d()->hitsInFlight() == 0; });
    }
};

// How a quit takes apart a client whose hits are still on their way.
enum class QuitOrder {
    ManagerFirst, // as the application does: its network manager goes before its children
    ManagerFirstFromTheEventLoop,
    TelemetryFirst,
    TelemetryFirstThenAnswered,
    ReplyDeletedElsewhere, // the client lives on
};

} // namespace

Q_DECLARE_METATYPE(QuitOrder)

class tst_GoogleAnalytics : public QObject
{
    Q_OBJECT

private slots:
    void collectorReceivesTheSortedEncodedBody()
    {
        Fixture f;
        f.telemetry.setAppId(QStringLiteral("com.haverlund.vantorel"));
        f.telemetry.sendEvent(QStringLiteral("Broker"), QStringLiteral("Connected"),
                              QStringLiteral("Haverlund Demo+Live&co=1"), 7);
        f.now = start.addMSecs(1500);
        f.telemetry.sendQueuedHit();
        QTRY_COMPARE(f.collector.requests().size(), 1);

        const QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QByteArray expected =
            "aid=com.haverlund.vantorel&aip=1&an=Vantorel&av=3.8.12&cid=12345678-1234-5678-9abc-def012345678"
            "&ds=app&ea=Connected&ec=Broker&el=Haverlund%20Demo%2BLive%26co%3D1&ev=7&qt=1500&sd=" +
            QByteArray::number(screen->depth()) + "&sr=" + QByteArray::number(screen->size().width()) + "x" +
            QByteArray::number(screen->size().height()) + "&t=event&tid=UA-TEST-1&ul=" +
            QUrl::toPercentEncoding(QLocale::system().bcp47Name()) + "&v=1&z=1700000000000";
        const HttpRequest request = f.collector.requests().first();
        QCOMPARE(request.body, expected);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/collect"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
        QVERIFY(request.headers.value("user-agent").startsWith("Mozilla/5.0 ("));
        QVERIFY(request.headers.value("user-agent").endsWith(") Vantorel/3.8.12"));
        QVERIFY(f.settled());
        QVERIFY(f.d()->queue().isEmpty());
    }

    void hitParameters_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<bool>("hasLabel");
        QTest::addColumn<bool>("hasValue");
        QTest::newRow("no label, no value") << QString() << qint64(-1) << false << false;
        QTest::newRow("value 0") << QStringLiteral("x") << qint64(0) << true << false;
        QTest::newRow("value 1") << QString() << qint64(1) << false << true;
        QTest::newRow("label and value") << QStringLiteral("y") << qint64(1) << true << true;
    }

    void hitParameters()
    {
        QFETCH(QString, label);
        QFETCH(qint64, value);
        QFETCH(bool, hasLabel);
        QFETCH(bool, hasValue);
        Fixture f;
        const QVariantMap hit = f.d()->eventHit(QStringLiteral("App"), QStringLiteral("Opened"), label, value);
        QCOMPARE(hit.contains(QStringLiteral("el")), hasLabel);
        QCOMPARE(hit.contains(QStringLiteral("ev")), hasValue);
        QCOMPARE(hit.value(QStringLiteral("t")).toString(), QStringLiteral("event"));
        QVERIFY(!hit.contains(QStringLiteral("aid")));
        QCOMPARE(hit.value(QStringLiteral("z")).toString(), QStringLiteral("1700000000000"));
    }

    void appViewHit()
    {
        Fixture f;
        f.telemetry.sendAppView(QStringLiteral("Main Window"));
        QCOMPARE(f.d()->queue().size(), 1);
        const QVariantMap hit = f.d()->queue().first().parameters;
        QCOMPARE(hit.value(QStringLiteral("t")).toString(), QStringLiteral("appview"));
        QCOMPARE(hit.value(QStringLiteral("cd")).toString(), QStringLiteral("Main Window"));
        QVERIFY(!hit.contains(QStringLiteral("ec")));
    }

    void incompleteHitsAreNotQueued()
    {
        Fixture f;
        f.telemetry.sendEvent(QString(), QStringLiteral("Opened"));
        f.telemetry.sendEvent(QStringLiteral("App"), QString());
        f.telemetry.setTrackingId(QString());
        f.telemetry.sendAppView(QStringLiteral("Main Window"));
        f.telemetry.sendEvent(QStringLiteral("App"), QStringLiteral("Opened"));
        QVERIFY(f.d()->queue().isEmpty());
    }

    void nothingIsKeptOrSentWhileDisabled()
    {
        Fixture f;
        f.telemetry.sendEvent(QStringLiteral("App"), QStringLiteral("Before"));
        f.telemetry.setEnabled(false);
        // Turning it off forgets what waited; nothing new is queued.
        QVERIFY(f.d()->queue().isEmpty());
        f.telemetry.sendEvent(QStringLiteral("App"), QStringLiteral("While off"));
        f.telemetry.sendAppView(QStringLiteral("Main Window"));
        QVERIFY(f.d()->queue().isEmpty());
        f.telemetry.sendQueuedHit();
        QCOMPARE(f.d()->hitsInFlight(), 0);
        QCOMPARE(f.manager.requestCount(), 0);

        // Once on again, the collector sees only what came after.
        f.telemetry.setEnabled(true);
        f.telemetry.sendEvent(QStringLiteral("App"), QStringLiteral("Marker"));
        f.telemetry.sendQueuedHit();
        QTRY_COMPARE(f.collector.requests().size(), 1);
        QVERIFY(f.settled());
        QCOMPARE(f.collector.requests().size(), 1);
        QCOMPARE(f.hit(0).value(QStringLiteral("ea")), QStringLiteral("Marker"));
    }

    void nothingWithoutAClientId()
    {
        Fixture f;
        f.telemetry.setClientId(QUuid());
        QVERIFY(f.telemetry.clientId().isEmpty());
        f.telemetry.sendEvent(QStringLiteral("App"), QStringLiteral("Opened"));
        QVERIFY(f.d()->queue().isEmpty());

        f.telemetry.setClientId(clientUuid);
        QCOMPARE(f.telemetry.clientId(), QStringLiteral("12345678-1234-5678-9abc-def012345678"));
        QCOMPARE(f.telemetry.clientId().size(), 36);
        f.telemetry.sendEvent(QStringLiteral("App"), QStringLiteral("Opened"));
        QCOMPARE(f.d()->queue().size(), 1);

        // A fresh client starts without one, whatever the old default was.
        tlm::GoogleAnalytics fresh;
        QVERIFY(fresh.clientId().isEmpty());
        QVERIFY(!fresh.isEnabled());
    }

    void queueIsCapped()
    {
        Fixture f;
        for (int i = 0; i < 150; ++i) {
            f.now = start.addMSecs(i);
            f.telemetry.sendEvent(QStringLiteral("App"), QStringLiteral("E%1").arg(i));
        }
        QCOMPARE(f.d()->queue().size(), tlm::GoogleAnalyticsPrivate::maximumQueued);
        QCOMPARE(f.d()->queue().first().parameters.value(QStringLiteral("ea")).toString(), QStringLiteral("E50"));
        QCOMPARE(f.d()->queue().last().parameters.value(QStringLiteral("ea")).toString(), QStringLiteral("E149"));
    }

    void failures_data()
    {
        QTest::addColumn<QNetworkReply::NetworkError>("error");
        QTest::addColumn<bool>("retried");
        QTest::newRow("host not found") << QNetworkReply::HostNotFoundError << true;
        QTest::newRow("time-out") << QNetworkReply::TimeoutError << true;
        QTest::newRow("temporary failure") << QNetworkReply::TemporaryNetworkFailureError << true;
        QTest::newRow("refused") << QNetworkReply::ConnectionRefusedError << false;
        QTest::newRow("not found") << QNetworkReply::ContentNotFoundError << false;
    }

    void failures()
    {
        QFETCH(QNetworkReply::NetworkError, error);
        QFETCH(bool, retried);
        Fixture f;
        f.telemetry.sendEvent(QStringLiteral("App"), QStringLiteral("Opened"));
        f.telemetry.sendEvent(QStringLiteral("App"), QStringLiteral("Second"));
        f.manager.failNext(error);
        f.now = start.addMSecs(1000);
        f.telemetry.sendQueuedHit();
        QCOMPARE(f.d()->hitsInFlight(), 1);
        QVERIFY(f.settled());
        QCOMPARE(f.collector.requests().size(), 0);
        QCOMPARE(f.d()->queue().size(), retried ? 2 : 1);
        if (!retried)
            return;
        // Back at the end, with the time it was first queued.
        QCOMPARE(f.d()->queue().last().parameters.value(QStringLiteral("ea")).toString(), QStringLiteral("Opened"));
        QCOMPARE(f.d()->queue().last().time, start);

        f.now = start.addMSecs(5000);
        f.telemetry.sendQueuedHit(); // "Second"; its success pulls "Opened" at once
        QTRY_COMPARE(f.collector.requests().size(), 2);
        QVERIFY(f.settled());
        QCOMPARE(f.hit(1).value(QStringLiteral("ea")), QStringLiteral("Opened"));
        QCOMPARE(f.hit(1).value(QStringLiteral("qt")), QStringLiteral("5000"));
        QVERIFY(f.d()->queue().isEmpty());
    }

    void hitFailingAfterTelemetryWasTurnedOffIsDropped()
    {
        Fixture f;
        f.telemetry.sendEvent(QStringLiteral("App"), QStringLiteral("Opened"));
        f.manager.failNext(QNetworkReply::HostNotFoundError);
        f.telemetry.sendQueuedHit();
        f.telemetry.setEnabled(false);
        QVERIFY(f.settled());
        QVERIFY(f.d()->queue().isEmpty());
    }

    void acceptedHitPullsTheNext()
    {
        Fixture f;
        f.telemetry.sendEvent(QStringLiteral("App"), QStringLiteral("One"));
        f.telemetry.sendEvent(QStringLiteral("App"), QStringLiteral("Two"));
        f.telemetry.sendEvent(QStringLiteral("App"), QStringLiteral("Three"));
        f.telemetry.sendQueuedHit();
        QTRY_COMPARE(f.collector.requests().size(), 3);
        QVERIFY(f.settled());
        QCOMPARE(f.hit(0).value(QStringLiteral("ea")), QStringLiteral("One"));
        QCOMPARE(f.hit(2).value(QStringLiteral("ea")), QStringLiteral("Three"));
    }

    void sendTimerPostsQueuedHits()
    {
        Fixture f;
        f.d()->setSendPeriod(20);
        f.telemetry.sendEvent(QStringLiteral("App"), QStringLiteral("Heartbeat"));
        f.telemetry.startSending();
        QTRY_COMPARE(f.collector.requests().size(), 1);
        QCOMPARE(f.hit(0).value(QStringLiteral("ea")), QStringLiteral("Heartbeat"));
        QCOMPARE(tlm::GoogleAnalyticsPrivate::defaultSendPeriodMs, 120000);
    }

    void userAgentFollowsTheVersion()
    {
        Fixture f;
        f.telemetry.sendEvent(QStringLiteral("App"), QStringLiteral("Opened"));
        f.telemetry.sendQueuedHit();
        QTRY_COMPARE(f.collector.requests().size(), 1);
        QVERIFY(f.collector.requests().at(0).headers.value("user-agent").endsWith(" Vantorel/3.8.12"));
        QVERIFY(f.settled());

        f.telemetry.setAppVersion(QStringLiteral("3.9.0"));
        QVERIFY(f.d()->userAgent().isEmpty());
        f.telemetry.sendEvent(QStringLiteral("App"), QStringLiteral("Heartbeat"));
        f.telemetry.sendQueuedHit();
        QTRY_COMPARE(f.collector.requests().size(), 2);
        QVERIFY(f.collector.requests().at(1).headers.value("user-agent").endsWith(" Vantorel/3.9.0"));
        QCOMPARE(f.hit(1).value(QStringLiteral("av")), QStringLiteral("3.9.0"));
        QVERIFY(f.d()->userAgent().contains(QLocale::system().bcp47Name()));
    }

    void configuredEndpoint_data()
    {
        QTest::addColumn<QByteArray>("line"); // in the group "telemetry" of config.ini; empty: none
        QTest::addColumn<QUrl>("endpoint");
        QTest::addColumn<QString>("warning"); // the address as the warning names it; null: none
        const QUrl fallback = tlm::GoogleAnalyticsPrivate::defaultEndpoint();
        const QString none;
        QTest::newRow("absent") << QByteArray() << fallback << none;
        QTest::newRow("https") << QByteArray("endpoint=https://collect.example.test/collect")
                               << QUrl(QStringLiteral("https://collect.example.test/collect")) << none;
        QTest::newRow("http with a port") << QByteArray("endpoint=http://127.0.0.1:8080/collect")
                                          << QUrl(QStringLiteral("http://127.0.0.1:8080/collect")) << none;
        QTest::newRow("upper-case scheme") << QByteArray("endpoint=HTTPS://collect.example.test/collect")
                                           << QUrl(QStringLiteral("https://collect.example.test/collect")) << none;
        QTest::newRow("comma in the query") << QByteArray("endpoint=https://collect.example.test/collect?a=1,2")
                                            << QUrl(QStringLiteral("https://collect.example.test/collect?a=1,2"))
                                            << none;
        QTest::newRow("file") << QByteArray("endpoint=file:///tmp/collected") << fallback
                              << "file:///tmp/collected";
        QTest::newRow("ftp") << QByteArray("endpoint=ftp://collect.example.test/") << fallback
                             << "ftp://collect.example.test/";
        QTest::newRow("no host") << QByteArray("endpoint=http:///collect") << fallback << "http:///collect";
        QTest::newRow("no scheme") << QByteArray("endpoint=collect.example.test/collect") << fallback
                                   << "collect.example.test/collect";
        QTest::newRow("blank inside") << QByteArray("endpoint=http://collect example.test/") << fallback
                                      << "http://collect example.test/";
        QTest::newRow("empty") << QByteArray("endpoint=") << fallback << "";
        // A user name and password stay out of the log, however the text is formed.
        QTest::newRow("password") << QByteArray("endpoint=ftp://user:secret@collect.example.test/") << fallback
                                  << "ftp://collect.example.test/";
        QTest::newRow("password without a scheme") << QByteArray("endpoint=user:secret@collect.example.test/collect")
                                                   << fallback << "collect.example.test/collect";
        QTest::newRow("password holding a slash")
            << QByteArray("endpoint=http://user:se/cret@collect.example.test/") << fallback
            << "http://collect.example.test/";
        QTest::newRow("password without slashes") << QByteArray("endpoint=http:user:secret@collect.example.test")
                                                  << fallback << "collect.example.test";
    }

    // The telemetry collector is read from config.ini as the crash collector is: only an http
    // or https address with a host, else the default with a warning that names the value.
    void configuredEndpoint()
    {
        QFETCH(QByteArray, line);
        QFETCH(QUrl, endpoint);
        QFETCH(QString, warning);
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("config.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[telemetry]\ntrackingId=UA-12345-1\n" + line + "\n");
        file.close();
        const QSettings settings(file.fileName(), QSettings::IniFormat);
        if (!warning.isNull())
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^GoogleAnalytics: the telemetry collector's address "
                                                                   "\"%1\" in .* is not an http or https address; "
                                                                   "%2 is used$")
                                                        .arg(QRegularExpression::escape(warning),
                                                             QRegularExpression::escape(endpoint.toString()))));
        QCOMPARE(tlm::GoogleAnalytics::configuredEndpoint(settings), endpoint);
        QCOMPARE(tlm::GoogleAnalytics::endpointKey(), QStringLiteral("telemetry/endpoint"));
    }

    // What config.ini names is where the hits go.
    void configuredCollectorReceivesTheHits()
    {
        Fixture f;
        f.collector.setResponse("/deployment/collect", HttpResponse::ok(QByteArray()));
        QTemporaryDir folder;
        QSettings settings(folder.filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
        settings.setValue(tlm::GoogleAnalytics::endpointKey(), f.collector.url(QStringLiteral("/deployment/collect")).toString());
        f.telemetry.setEndpoint(tlm::GoogleAnalytics::configuredEndpoint(settings));
        f.telemetry.sendEvent(QStringLiteral("App"), QStringLiteral("Opened"));
        f.telemetry.sendQueuedHit();
        QTRY_COMPARE(f.collector.requests().size(), 1);
        QCOMPARE(f.collector.requests().first().path, QByteArray("/deployment/collect"));
        QVERIFY(f.settled());
    }

    void quitWithHitsInFlight_data()
    {
        QTest::addColumn<QuitOrder>("order");
        QTest::newRow("network manager first") << QuitOrder::ManagerFirst;
        QTest::newRow("network manager first, from the event loop") << QuitOrder::ManagerFirstFromTheEventLoop;
        QTest::newRow("telemetry first") << QuitOrder::TelemetryFirst;
        QTest::newRow("telemetry first, answers after") << QuitOrder::TelemetryFirstThenAnswered;
        QTest::newRow("reply deleted elsewhere") << QuitOrder::ReplyDeletedElsewhere;
    }

    // Replies belong to their network manager and may be gone before the client that posted
    // them: neither a quit nor a later answer may touch a reply or a client that is gone.
    void quitWithHitsInFlight()
    {
        QFETCH(QuitOrder, order);
        LocalHttpServer collector;
        collector.setResponse("/collect", HttpResponse::ok(QByteArray()));
        collector.hold("/collect");
        // Declared in this order so that, should a check fail early, the client goes first.
        auto manager = std::make_unique<QNetworkAccessManager>();
        manager->setProxy(QNetworkProxy::NoProxy);
        auto telemetry = std::make_unique<tlm::GoogleAnalytics>();
        tlm::GoogleAnalyticsPrivate *d = telemetry->d();
        telemetry->setNetworkAccessManager(manager.get());
        telemetry->setEndpoint(collector.url(QStringLiteral("/collect")));
        telemetry->setTrackingId(QStringLiteral("UA-TEST-1"));
        telemetry->setClientId(clientUuid);
        telemetry->setEnabled(true);
        for (const char *action : {"One", "Two", "Three"})
            telemetry->sendEvent(QStringLiteral("App"), QString::fromLatin1(action));
        telemetry->sendQueuedHit();
        telemetry->sendQueuedHit();
        QCOMPARE(d->hitsInFlight(), 2);
        // Both posts reached the collector, which keeps them waiting.
        QTRY_COMPARE(collector.heldCount(), 2);
        QList<QPointer<QNetworkReply>> replies;
        for (QNetworkReply *reply : manager->findChildren<QNetworkReply *>())
            replies << reply;
        QCOMPARE(replies.size(), 2);
        const auto allGone = [&replies] {
            return std::all_of(replies.cbegin(), replies.cend(), [](const QPointer<QNetworkReply> &r) { return r.isNull(); });
        };

        switch (order) {
        case QuitOrder::ManagerFirst:
            manager.reset();
            QVERIFY(allGone());
            QCOMPARE(d->hitsInFlight(), 0);
            QCOMPARE(d->queue().size(), 1);
            telemetry.reset();
            break;
        case QuitOrder::ManagerFirstFromTheEventLoop: {
            QPointer<QNetworkAccessManager> alive(manager.get());
            manager.release()->deleteLater();
            QTRY_VERIFY(alive.isNull());
            QVERIFY(allGone());
            QCOMPARE(d->hitsInFlight(), 0);
            telemetry.reset();
            break;
        }
        case QuitOrder::TelemetryFirst:
            telemetry.reset();
            manager.reset();
            QVERIFY(allGone());
            break;
        case QuitOrder::TelemetryFirstThenAnswered:
            telemetry.reset();
            collector.release("/collect");
            QTRY_COMPARE(collector.heldCount(), 0);
            QTRY_VERIFY(allGone());
            manager.reset();
            break;
        case QuitOrder::ReplyDeletedElsewhere: {
            delete replies.first().data();
            QCOMPARE(d->hitsInFlight(), 1);
            // The one left still gets its answer, and its success pulls the last queued hit.
            collector.release("/collect");
            QTRY_COMPARE(d->hitsInFlight(), 0);
            QVERIFY(d->queue().isEmpty());
            QTRY_COMPARE(collector.requests().size(), 3);
            telemetry.reset();
            manager.reset();
            break;
        }
        }
    }
};

VANTOREL_TEST_CLASS(tst_GoogleAnalytics)
#include "tst_GoogleAnalytics.moc"
