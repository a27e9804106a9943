/*
 * Checks how CBCTransport picks its simulated broker: from a config file found by lookup, from a
 * path set by the program, or from a broker object handed in. The settings are static and outlive
 * a single test, so cleanup() resets them after each one. Session tests follow one path: create
 * the session, subscribe a status recorder, log in, wait for Connected, log out, wait for
 * Disconnected, unsubscribe. Failed creation gives a null session, with the reason in lastError().
 */
#include "common/TestMain.h"
#include "SdkTestHarness.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// How the transport finds the simulated broker behind a new session.
class TransportTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void configLookup();
    void sessionFromConfigFile();
    void brokenConfigIsNamed_data();
    void brokenConfigIsNamed();
    void injectedBroker();
    void keptAccountsFile();
};

// QtTest runs this after every test function and every data row, also when a check failed, so a
// path or broker set in one test does not reach the next.
void TransportTest::cleanup()
{
    CBCTransport::setBrokerConfigPath(std::string());
    CBCTransport::setBroker(nullptr);
    CBCTransport::setBrokerAccountsPath(std::string());
}

void TransportTest::keptAccountsFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("accounts.json"));
    CBCTransport::setBrokerConfigPath(VANTOREL_TEST_DATA "/simbroker-test.json");

    // By default nothing is kept.
    {
        BCPtr<IBCSession> session(CBCTransport::createSession());
        QVERIFY(session);
        QVERIFY(CBCTransport::brokerOf(session));
        QCOMPARE(CBCTransport::brokerNotice(), std::string());
    }
    QVERIFY(!QFile::exists(path));

    // A file that cannot be read is set aside; the session still comes, and says why.
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"version\": 99}");
    }
    CBCTransport::setBrokerAccountsPath(path.toStdString());
    {
        // The expected warning has to be announced before createSession() logs it. QtTest also
        // fails the test if no such message arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be read")));
        BCPtr<IBCSession> session(CBCTransport::createSession());
        QVERIFY(session);
        const QString notice = QString::fromStdString(CBCTransport::brokerNotice());
        QVERIFY2(notice.contains(QLatin1String("version 99 is not supported")), qPrintable(notice));
        std::shared_ptr<simbroker::SimBroker> broker = CBCTransport::brokerOf(session);
        QVERIFY(broker);
        // Flushing must put a new file at the original path, while the unreadable one remains
        // beside it under its "unreadable-" name. The two checks below look for both.
        QVERIFY(broker->flushAccounts());
    }
    QVERIFY(QFile::exists(path));
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("accounts.json.unreadable-*")}).size(), 1);
}

void TransportTest::configLookup()
{
    CBCTransport::setBrokerConfigPath(std::string());
    const QString shared = QString::fromStdString(CBCTransport::brokerConfigPath());
    QVERIFY2(shared.endsWith(QLatin1String("/share/simbroker/simbroker.json")), qPrintable(shared));

    // A copy in the user data folder wins.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Haverlund"),
                       QStringLiteral("Vantorel"));
    QString dataDir = settings.fileName();
    // Dropping the four characters of ".ini" from the settings file name leaves the path of the
    // data folder.
    dataDir.chop(4);
    QVERIFY(QDir().mkpath(dataDir + QStringLiteral("/simbroker")));
    const QString userCopy = dataDir + QStringLiteral("/simbroker/simbroker.json");
    // QFile::copy() does not overwrite, so this fails if a user copy already exists.
    QVERIFY(QFile::copy(QStringLiteral(VANTOREL_TEST_DATA "/simbroker-test.json"), userCopy));
    QCOMPARE(QString::fromStdString(CBCTransport::brokerConfigPath()), userCopy);
    // cleanup() resets only the transport's settings, so the copy has to be removed here or later
    // lookups would find it.
    QVERIFY(QFile::remove(userCopy));

    // A path set by the program wins over both.
    CBCTransport::setBrokerConfigPath("/somewhere/else.json");
    QCOMPARE(CBCTransport::brokerConfigPath(), std::string("/somewhere/else.json"));
}

void TransportTest::sessionFromConfigFile()
{
    CBCTransport::setBrokerConfigPath(VANTOREL_TEST_DATA "/simbroker-test.json");
    BCPtr<IBCSession> session(CBCTransport::createSession());
    QVERIFY2(session, CBCTransport::lastError().c_str());
    BCPtr<sdktest::StatusRecorder> status(new sdktest::StatusRecorder);
    // Subscribing before login makes sure the recorder misses no status change.
    session->subscribeSessionStatus(status);
    QVERIFY(session->login("tester", "test-pass", "", "Demo"));
    // The status may arrive after login() has returned. QTRY_COMPARE keeps the event loop running
    // and checks again until it matches or times out.
    QTRY_COMPARE(status->last(), int(IBCSessionStatus::Connected));
    QVERIFY(!session->login("tester", "test-pass", "", "Demo")); // already logged in
    session->logout();
    QTRY_COMPARE(status->last(), int(IBCSessionStatus::Disconnected));
    session->unsubscribeSessionStatus(status);
}

void TransportTest::brokenConfigIsNamed_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("mentions");
    // Empty content means that brokenConfigIsNamed() writes no file at all, so the error has to
    // name the path.
    QTest::newRow("missing file") << QByteArray() << "broken.json";
    QTest::newRow("not json") << QByteArray("{ this is not json") << "broken.json";
    // This is valid JSON with text where a number belongs, and the message must name the field,
    // not just the file.
    QTest::newRow("bad field") << QByteArray(R"({"settings": {}, "instruments": [{"offerId": "1", "name": "EUR/USD",
        "digits": "five", "pointSize": 0.0001, "pipCost": 0.1, "contractCurrency": "EUR", "basePrice": 1.1,
        "volatility": 0.1, "spread": 1}], "accounts": [], "logins": []})")
                               << "digits";
}

void TransportTest::brokenConfigIsNamed()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, mentions);
    const QString path = vantorel::test::scratchDir() + QStringLiteral("/broken.json");
    // All rows share this path, so a file left by an earlier row or run would spoil the missing
    // file case.
    QFile::remove(path);
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    CBCTransport::setBrokerConfigPath(path.toStdString());
    BCPtr<IBCSession> session(CBCTransport::createSession());
    QVERIFY(!session);
    const QString error = QString::fromStdString(CBCTransport::lastError());
    QVERIFY2(error.contains(mentions), qPrintable(error));
}

void TransportTest::injectedBroker()
{
    // Declared first, the harness is destroyed last, after the session and the recorder that work
    // with it.
    sdktest::Harness h;
    QString error;
    QVERIFY2(h.init(&error), qPrintable(error));
    CBCTransport::setBroker(h.broker);
    BCPtr<IBCSession> session(CBCTransport::createSession());
    QVERIFY(session);
    BCPtr<sdktest::StatusRecorder> status(new sdktest::StatusRecorder);
    session->subscribeSessionStatus(status);
    QVERIFY(session->login("tester", "test-pass", "", "Demo"));
    QTRY_COMPARE(status->last(), int(IBCSessionStatus::Connected));
    // The session runs on the test's virtual clock.
    const double serverMs = (session->getServerTime() - 25569.0) * 86400000.0;
    QVERIFY(std::fabs(serverMs - double(h.clock->nowMs())) < 1000.0);
    session->logout();
    QTRY_COMPARE(status->last(), int(IBCSessionStatus::Disconnected));
    session->unsubscribeSessionStatus(status);
    // cleanup() runs only after the harness has left scope, so the broker is withdrawn here while
    // the harness still exists.
    CBCTransport::setBroker(nullptr);
}

VANTOREL_TEST_CLASS(TransportTest)
#include "tst_Transport.moc"
