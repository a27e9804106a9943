#include "common/TestMain.h"

#include "app/VantorelApplication.h"
#include "app/VantorelMainWindow.h"
#include "app/VantorelSettings.h"
#include "session/PasswordCipher.h"
#include "session/StoredPassword.h"
#include "shell/Folders.h"
#include "shell/SettingsFileCheck.h"
#include "trading/LoginDialog.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A stored list that claims 2^31 - 1 elements: Qt reserves room for all of them.
const QByteArray kHugeList = "@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)";

} // namespace

// Starts the program's application object in a process of its own on the user's files of
// each row: it must come up, keep the files it cannot use aside, and quit cleanly.
class tst_StartUp : public QObject
{
    Q_OBJECT

private slots:
    void startsWithHostileFiles_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("accounts");
        QTest::newRow("huge list as the locale")
            << QByteArray("[internationalization]\nlocalization\\name=" + kHugeList + "\n") << QByteArray();
        QTest::newRow("huge list in a group read at quit")
            << QByteArray("[save]\nsaveInterval=25\n[window]\nstate=" + kHugeList + "\n") << QByteArray();
        QTest::newRow("binary garbage")
            << QByteArray("[save]\nsaveInterval=25\n\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff", 40) << QByteArray();
        // A saved password under the pass phrase an older config.ini names is re-stored under
        // the user's key at start.
        QTest::newRow("pass phrase named by config.ini")
            << QByteArray("[save]\nsaveInterval=25\n[session]\npassphrase=Other0Phrase1234\n[dataFeed]\npassword="
                          + haverlund::brokerconnect::passwordProtectEncrypt("feed-pw", QStringLiteral("Other0Phrase1234"))
                          + "\n")
            << QByteArray();
        QTest::newRow("huge list among the saved logins")
            << QByteArray("[save]\nsaveInterval=25\n")
            << QByteArray("[VDEMO]\nloginId=VDEMO\nconnection=" + kHugeList + "\n");
    }

    void startsWithHostileFiles()
    {
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, accounts);
        QTemporaryDir start;
        for (const auto &file : {qMakePair(QStringLiteral("config.ini"), config),
                                 qMakePair(QStringLiteral("accounts.ini"), accounts)}) {
            if (file.second.isEmpty())
                continue;
            QFile out(start.filePath(file.first));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file.second);
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANTOREL_TEST_START_DIR"), start.path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("tst_StartUpRun")});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("PASS   : tst_StartUpRun::startAndQuit()"), output.constData());
    }
};

// The run inside that process (skipped in the ordinary test run).
class tst_StartUpRun : public QObject
{
    Q_OBJECT

private:
    static QByteArray given(const char *name)
    {
        return bytesOf(QString::fromLocal8Bit(qgetenv("VANTOREL_TEST_START_DIR")) + QLatin1Char('/')
                       + QLatin1String(name));
    }
    static QStringList keptAside(const char *name)
    {
        return QDir(dataDir()).entryList({QLatin1String(name) + QStringLiteral(".unreadable-*")});
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("VANTOREL_TEST_START_DIR"))
            QSKIP("runs in a process of its own, started by tst_StartUp");
    }

    void startAndQuit()
    {
        auto *app = VantorelApplication::instance();
        const QByteArray config = given("config.ini");
        const QByteArray accounts = given("accounts.ini");
        const bool configUnusable = config.contains("@Variant") || config.contains("PNG");

        // The constructor kept an unusable config.ini aside, byte for byte, and said so.
        QCOMPARE(keptAside("config.ini").size(), configUnusable ? 1 : 0);
        if (configUnusable) {
            QCOMPARE(bytesOf(dataDir() + QLatin1Char('/') + keptAside("config.ini").first()), config);
            QVERIFY(app->settingsNotice().contains(keptAside("config.ini").first()));
        }

        app->initialise();
        if (config.contains("passphrase=")) {
            const QByteArray stored =
                QSettings(configFile(), QSettings::IniFormat).value(QStringLiteral("dataFeed/password")).toByteArray();
            QVERIFY(!config.contains(stored));
            QCOMPARE(haverlund::brokerconnect::decryptStoredPassword(stored), QByteArray("feed-pw"));
            bool underOld = true;
            haverlund::brokerconnect::passwordProtectDecrypt(stored, QStringLiteral("Other0Phrase1234"), &underOld);
            QVERIFY(!underOld);
        }
        // Defaults for what was kept aside, the user's values otherwise.
        QCOMPARE(app->globalSettings()->saveInterval(), configUnusable ? 10 : 25);
        VantorelMainWindow *window = app->createVantorelMainWindow();
        if (configUnusable)
            QCOMPARE(window->statusBar()->currentMessage(), app->settingsNotice());
        // The login prompt comes up; the saved logins it could not read are kept aside.
        QTRY_VERIFY(window->findChild<LoginDialog *>());
        QTRY_COMPARE(keptAside("accounts.ini").size(), accounts.isEmpty() ? 0 : 1);
        if (!accounts.isEmpty())
            QCOMPARE(bytesOf(dataDir() + QLatin1Char('/') + keptAside("accounts.ini").first()), accounts);

        // Quit: the settings are written to a fresh file, and what was kept aside stays.
        window->close();
        app->shutdown();
        QCOMPARE(SettingsFileCheck::problem(configFile()), QString());
        QSettings written(configFile(), QSettings::IniFormat);
        QCOMPARE(written.value(QStringLiteral("save/saveInterval")).toInt(), configUnusable ? 10 : 25);
        if (configUnusable)
            QCOMPARE(bytesOf(dataDir() + QLatin1Char('/') + keptAside("config.ini").first()), config);
    }
};

VANTOREL_TEST_CLASS(tst_StartUp)
VANTOREL_TEST_CLASS(tst_StartUpRun)
#include "tst_StartUp.moc"
