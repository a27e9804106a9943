#include "common/FileBytes.h"
#include "common/ModalAnswer.h"
#include "common/TestMain.h"

#include "ProgramRun.h"

#include "app/KeptAsideWarning.h"
#include "app/VantorelApplication.h"
#include "app/VantorelMainWindow.h"
#include "app/VantorelSettings.h"
#include "chartwindow/PriceAlertModel.h"
#include "session/PasswordCipher.h"
#include "session/StoredPassword.h"
#include "shell/Folders.h"
#include "shell/ProfileLock.h"
#include "shell/SettingsFileCheck.h"
#include "trading/LoginDialog.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

// A stored list that claims 2^31 - 1 elements: Qt reserves room for all of them.
const QByteArray kHugeList = "@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)";

// A config.ini that a start keeps aside: any start that reads the profile leaves a trace.
const QByteArray kUnusableConfig("[save]\nsaveInterval=25\n\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff", 40);

// A run of this test program in a process of its own, on the user data folder `profile`; the
// run's scratch folder lies in `scratch`, which outlives a run that is killed.
std::unique_ptr<QProcess> startRun(const char *testClass, const QString &profile, const QString &scratch,
                                   const QProcessEnvironment &extra = QProcessEnvironment())
{
    QProcessEnvironment env = ProgramRun::testEnvironment(profile, scratch);
    for (const QString &key : extra.keys())
        env.insert(key, extra.value(key));
    auto child = std::make_unique<QProcess>();
    ProgramRun::startTest(child.get(), env, QString::fromLatin1(testClass));
    return child;
}

// Reads the run's output until it holds `text` or the run ends.
bool waitForOutput(QProcess *child, QByteArray *output, const QByteArray &text)
{
    (void)QTest::qWaitFor(
        [&] {
            *output += child->readAll();
            return output->contains(text) || child->state() == QProcess::NotRunning;
        },
        120000);
    *output += child->readAll();
    return output->contains(text);
}

// Ends a run and tells whether its one test passed.
bool finishedWithPass(QProcess *child, QByteArray *output, const char *testFunction)
{
    if (!child->waitForFinished(120000))
        return false;
    *output += child->readAll();
    return ProgramRun::passed(child, *output, testFunction);
}

// Every entry of a folder with its bytes and time of change, to see that nothing was written.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QByteArray state = QByteArray::number(info.lastModified().toMSecsSinceEpoch());
        if (info.isFile())
            state += ' ' + bytesOf(path);
        entries.insert(QDir(folder).relativeFilePath(path), state);
    }
    return entries;
}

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
        QTest::addColumn<QByteArray>("alarms");
        QTest::newRow("huge list as the locale")
            << QByteArray("[internationalization]\nlocalization\\name=" + kHugeList + "\n") << QByteArray()
            << QByteArray();
        QTest::newRow("huge list in a group read at quit")
            << QByteArray("[save]\nsaveInterval=25\n[window]\nstate=" + kHugeList + "\n") << QByteArray()
            << QByteArray();
        QTest::newRow("binary garbage") << kUnusableConfig << QByteArray() << QByteArray();
        // A saved password under the pass phrase an older config.ini names is re-stored under
        // the user's key at start.
        QTest::newRow("pass phrase named by config.ini")
            << QByteArray("[save]\nsaveInterval=25\n[session]\npassphrase=Other0Phrase1234\n[dataFeed]\npassword="
                          + haverlund::brokerconnect::passwordProtectEncrypt("feed-pw", QStringLiteral("Other0Phrase1234"))
                          + "\n")
            << QByteArray() << QByteArray();
        // Some editors write a byte-order mark first: the file is read as it was meant.
        QTest::newRow("byte-order mark from an editor")
            << QByteArray("\xef\xbb\xbf[save]\r\nsaveInterval=25\r\n[drawings]\r\nmagnetEnabled=true\r\n")
            << QByteArray() << QByteArray("[0]\nsymbol=EUR/USD\nenabled=true\nrepeat=1\ny2=1.5\n");
        // As other editors write it: a mark and text beyond ASCII, or CR line ends, each with both
        // kinds of comment. It is read as it was meant and kept line for line.
        QTest::newRow("byte-order mark, Zurich, both comments")
            << QByteArray("\xef\xbb\xbf# Z\xc3\xbcrich, by hand\n[dataFeed]\n; who\nusername=Z\xc3\xbcrich ; me\n"
                          "connection=Demo\n\n[save]\n# every 25 minutes\nsaveInterval=25\n")
            << QByteArray() << QByteArray();
        QTest::newRow("CR line ends, both comments")
            << QByteArray("# by hand\r[dataFeed]\r; who\rusername=crUser\r\r[save]\r# mine\rsaveInterval=25 ; mine\r")
            << QByteArray() << QByteArray();
        QTest::newRow("huge list among the saved logins")
            << QByteArray("[save]\nsaveInterval=25\n")
            << QByteArray("[VDEMO]\nloginId=VDEMO\nconnection=" + kHugeList + "\n") << QByteArray();
        QTest::newRow("price alerts cut, then binary")
            << QByteArray("[save]\nsaveInterval=25\n") << QByteArray() << QByteArray("[abc\n\x89PNG\r\n\x1a\n\xff\n", 15);
        QTest::newRow("every file unusable") << kUnusableConfig
                                             << QByteArray("[VDEMO]\nconnection=" + kHugeList + "\n")
                                             << QByteArray("[0]\nenabled=true\n");
    }

    void startsWithHostileFiles()
    {
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, accounts);
        QFETCH(QByteArray, alarms);
        QTemporaryDir start;
        for (const auto &file : {qMakePair(QStringLiteral("config.ini"), config),
                                 qMakePair(QStringLiteral("accounts.ini"), accounts),
                                 qMakePair(QStringLiteral("alarms.ini"), alarms)}) {
            if (file.second.isEmpty())
                continue;
            QFile out(start.filePath(file.first));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file.second);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANTOREL_TEST_START_DIR"), start.path());
        QProcess child;
        ProgramRun::startTest(&child, env, QStringLiteral("tst_StartUpRun"));
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("PASS   : tst_StartUpRun::startAndQuit()"), output.constData());
    }

    // One program per profile: a second start on a profile in use is told so and writes
    // nothing; once the first run is gone (killed, its lock left behind) a start takes over.
    void secondStartOnAProfileInUse()
    {
        QTemporaryDir scratch;
        const QString profile = scratch.filePath(QStringLiteral("profile"));
        QVERIFY(QDir().mkpath(profile));
        std::unique_ptr<QProcess> first = startRun("tst_ProfileHoldRun", profile, scratch.path());
        QByteArray firstOutput;
        QVERIFY2(waitForOutput(first.get(), &firstOutput, "HOLDING"), firstOutput.constData());
        QVERIFY(QFile::exists(profile + QLatin1Char('/') + ProfileLock::fileName()));

        // A file the second start would otherwise keep aside, as it reads the settings.
        QFile config(profile + QStringLiteral("/config.ini"));
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(kUnusableConfig);
        config.close();
        const QMap<QString, QByteArray> before = snapshot(profile);

        std::unique_ptr<QProcess> second = startRun("tst_SecondStartRun", profile, scratch.path());
        QByteArray secondOutput;
        QVERIFY2(finishedWithPass(second.get(), &secondOutput, "tst_SecondStartRun::toldAndLeavesTheProfile()"),
                 secondOutput.constData());
        QCOMPARE(snapshot(profile), before);
        QVERIFY(first->state() == QProcess::Running);

        // The first run dies without a word: its lock stays, and the next start takes it over.
        first->kill();
        QVERIFY(first->waitForFinished(30000));
        QVERIFY(QFile::exists(profile + QLatin1Char('/') + ProfileLock::fileName()));
        std::unique_ptr<QProcess> third = startRun("tst_ProfileTakeOverRun", profile, scratch.path());
        QByteArray thirdOutput;
        QVERIFY2(finishedWithPass(third.get(), &thirdOutput, "tst_ProfileTakeOverRun::holdsTheProfile()"),
                 thirdOutput.constData());
        QCOMPARE(QDir(profile).entryList({QStringLiteral("config.ini.unreadable-*")}).size(), 1);
    }

    // A profile whose lock cannot be made (here the folder cannot be either: a file stands in
    // its way) is not run unlocked: the start says why and ends.
    void aProfileThatCannotBeLockedIsRefused()
    {
        QTemporaryDir scratch;
        QFile blocker(scratch.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString profile = scratch.filePath(QStringLiteral("blocker/profile"));
        std::unique_ptr<QProcess> run = startRun("tst_UnlockedStartRun", profile, scratch.path());
        QByteArray output;
        QVERIFY2(finishedWithPass(run.get(), &output, "tst_UnlockedStartRun::refusedWithTheReason()"),
                 output.constData());
    }

    // A restart starts the new run while the old one still closes: the new one waits for it.
    void restartWaitsForThePreviousRun()
    {
        QTemporaryDir scratch;
        const QString profile = scratch.filePath(QStringLiteral("profile"));
        QVERIFY(QDir().mkpath(profile));
        std::unique_ptr<QProcess> old = startRun("tst_ProfileHoldRun", profile, scratch.path());
        QByteArray oldOutput;
        QVERIFY2(waitForOutput(old.get(), &oldOutput, "HOLDING"), oldOutput.constData());

        QProcessEnvironment restarted;
        restarted.insert(QStringLiteral("VANTOREL_RESTARTED_FROM"), QString::number(old->processId()));
        std::unique_ptr<QProcess> next = startRun("tst_ProfileTakeOverRun", profile, scratch.path(), restarted);
        QByteArray nextOutput;
        QVERIFY2(waitForOutput(next.get(), &nextOutput, "waiting for the previous run to end"), nextOutput.constData());
        QVERIFY(next->state() == QProcess::Running);
        // The old run ends as a run does.
        old->closeWriteChannel();
        QVERIFY2(finishedWithPass(old.get(), &oldOutput, "tst_ProfileHoldRun::holdUntilToldToEnd()"),
                 oldOutput.constData());
        QVERIFY2(finishedWithPass(next.get(), &nextOutput, "tst_ProfileTakeOverRun::holdsTheProfile()"),
                 nextOutput.constData());
    }

    // A window whose size was saved opens at that size; only a first one is made large.
    void savedWindowSizeIsKept()
    {
        QTemporaryDir scratch;
        const QString profile = scratch.filePath(QStringLiteral("profile"));
        QVERIFY(QDir().mkpath(profile));
        // A screen of 1600 x 1200: 85 % of it is larger than the size the run saves.
        QProcessEnvironment large;
        large.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("0.5"));
        std::unique_ptr<QProcess> run = startRun("tst_WindowSizeRun", profile, scratch.path(), large);
        QByteArray output;
        QVERIFY2(finishedWithPass(run.get(), &output, "tst_WindowSizeRun::restoredSizeStays()"), output.constData());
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
        const QByteArray alarms = given("alarms.ini");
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
        const int userAt = config.indexOf("username=");
        if (userAt >= 0) {
            // The login field as the file has it, in UTF-8 behind a byte-order mark.
            QByteArray user = config.mid(userAt + 9);
            for (const char end : {' ', '\r', '\n'}) {
                if (user.indexOf(end) >= 0)
                    user.truncate(user.indexOf(end));
            }
            auto *loginId = window->findChild<LoginDialog *>()->findChild<QLineEdit *>(QStringLiteral("loginId"));
            QVERIFY(loginId);
            QCOMPARE(loginId->text(), config.startsWith("\xef\xbb\xbf") ? QString::fromUtf8(user) : QString::fromLatin1(user));
        }
        QTRY_COMPARE(keptAside("accounts.ini").size(), accounts.isEmpty() ? 0 : 1);
        if (!accounts.isEmpty())
            QCOMPARE(bytesOf(dataDir() + QLatin1Char('/') + keptAside("accounts.ini").first()), accounts);
        // Price alerts that are no alerts are kept aside as well; readable ones are loaded.
        const bool alarmsUnusable = !alarms.isEmpty() && !alarms.contains("symbol=");
        QTRY_VERIFY(VantorelApplication::priceAlertModel()->isLoaded());
        QCOMPARE(keptAside("alarms.ini").size(), alarmsUnusable ? 1 : 0);
        QCOMPARE(VantorelApplication::priceAlertModel()->rowCount(), alarms.contains("symbol=") ? 1 : 0);
        if (alarmsUnusable)
            QCOMPARE(bytesOf(dataDir() + QLatin1Char('/') + keptAside("alarms.ini").first()), alarms);

        // One warning over the window names every file set aside, and stays until closed.
        QStringList setAside = keptAside("config.ini") + keptAside("accounts.ini") + keptAside("alarms.ini");
        KeptAsideWarning *warning = window->keptAsideWarning();
        if (setAside.isEmpty()) {
            QCoreApplication::processEvents();
            QVERIFY(!warning->box());
            QVERIFY(window->findChildren<QMessageBox *>().isEmpty());
        } else {
            QTRY_VERIFY(warning->box() && warning->box()->isVisible());
            QCOMPARE(window->findChildren<QMessageBox *>().size(), 1);
            QCOMPARE(warning->box()->icon(), QMessageBox::Warning);
            QCOMPARE(warning->notices().size(), setAside.size());
            for (const QString &name : setAside)
                QVERIFY2(warning->box()->informativeText().contains(name), qPrintable(name));
        }

        // Quit: the settings are written to a fresh file, and what was kept aside stays.
        window->close();
        app->shutdown();
        QCOMPARE(SettingsFileCheck::problem(configFile()), QString());
        QSettings written(configFile(), QSettings::IniFormat);
        QCOMPARE(written.value(QStringLiteral("save/saveInterval")).toInt(), configUnusable ? 10 : 25);
        if (configUnusable)
            QCOMPARE(bytesOf(dataDir() + QLatin1Char('/') + keptAside("config.ini").first()), config);
        // (A password saved under an older pass phrase is stored again under the user's key.)
        else if (!config.contains("passphrase="))
            QVERIFY2(keepsEveryLine(config, bytesOf(configFile())), bytesOf(configFile()).constData());
    }

private:
    // Whether every line of `before` is in `after`, in its order (the close adds keys it set).
    static bool keepsEveryLine(const QByteArray &before, const QByteArray &after)
    {
        const auto lines = [](QByteArray text) {
            text.replace("\r\n", "\n");
            text.replace('\r', '\n');
            return text.split('\n');
        };
        const QList<QByteArray> out = lines(after);
        int at = 0;
        for (const QByteArray &line : lines(before)) {
            while (at < out.size() && out.at(at) != line)
                ++at;
            if (at++ >= out.size()) {
                qWarning("line gone: %s", line.constData());
                return false;
            }
        }
        return after.startsWith("\xef\xbb\xbf") == before.startsWith("\xef\xbb\xbf");
    }
};

// Runs started by tst_StartUp on a user data folder of its choice (skipped in the ordinary run).
class ProfileRun : public QObject
{
    Q_OBJECT

protected slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("VANTOREL_TEST_PROFILE_DIR"))
            QSKIP("runs in a process of its own, started by tst_StartUp");
    }
};

// The first run on a profile: holds it until its input ends.
class tst_ProfileHoldRun : public ProfileRun
{
    Q_OBJECT

private slots:
    void holdUntilToldToEnd()
    {
        QVERIFY(!VantorelApplication::instance()->profileInUse());
        std::fputs("HOLDING\n", stdout);
        std::fflush(stdout);
        while (std::fgetc(stdin) != EOF) {
        }
    }
};

// A second start on a profile in use: it says so and reads and writes nothing of the profile.
class tst_SecondStartRun : public ProfileRun
{
    Q_OBJECT

private slots:
    void toldAndLeavesTheProfile()
    {
        auto *app = VantorelApplication::instance();
        QVERIFY(app->profileInUse());
        QVERIFY(app->settingsNotice().isEmpty());
        QString told;
        vantorel::test::answerNextModal<QMessageBox>([&told](QMessageBox *box) {
            told = box->text();
            box->accept();
        });
        QCOMPARE(app->refuseSecondStart(), 0);
        QCOMPARE(told, QStringLiteral("Vantorel is already running."));
    }
};

// A start on a profile it cannot lock: it reads nothing of it and says why it does not start.
class tst_UnlockedStartRun : public ProfileRun
{
    Q_OBJECT

private slots:
    void refusedWithTheReason()
    {
        auto *app = VantorelApplication::instance();
        QVERIFY(app->profileInUse());
        QVERIFY(!app->endFrozenHolder());
        QString told;
        QString why;
        vantorel::test::answerNextModal<QMessageBox>([&](QMessageBox *box) {
            told = box->text();
            why = box->informativeText();
            box->accept();
        });
        QCOMPARE(app->refuseSecondStart(), 1);
        QCOMPARE(told, QStringLiteral("Vantorel cannot lock its user data folder."));
        QVERIFY2(why.contains(QStringLiteral("the folder is not there")) && why.contains(QStringLiteral("does not start")),
                 qPrintable(why));
    }
};

// A start that must get the profile: the lock is its own.
class tst_ProfileTakeOverRun : public ProfileRun
{
    Q_OBJECT

private slots:
    void holdsTheProfile()
    {
        QVERIFY(!VantorelApplication::instance()->profileInUse());
        QCOMPARE(ProfileLock(dataDir()).holderPid(), QCoreApplication::applicationPid());
    }
};

// Two windows in turn on a fresh profile, on a large screen.
class tst_WindowSizeRun : public ProfileRun
{
    Q_OBJECT

private slots:
    void restoredSizeStays()
    {
        auto *app = VantorelApplication::instance();
        app->initialise();
        VantorelMainWindow *first = app->createVantorelMainWindow();
        const QSize available = first->screen()->availableSize();
        QVERIFY(available.width() * 0.85 > 1000 && available.height() * 0.85 > 750);
        // Nothing saved: a working size.
        QVERIFY(first->width() >= int(available.width() * 0.85));
        QVERIFY(first->height() >= int(available.height() * 0.85));
        first->resize(1000, 750);
        QTRY_COMPARE(first->size(), QSize(1000, 750));
        first->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        VantorelMainWindow *second = app->createVantorelMainWindow();
        QCOMPARE(second->size(), QSize(1000, 750));
        second->close();
        app->shutdown();
    }
};

VANTOREL_TEST_CLASS(tst_StartUp)
VANTOREL_TEST_CLASS(tst_StartUpRun)
VANTOREL_TEST_CLASS(tst_ProfileHoldRun)
VANTOREL_TEST_CLASS(tst_SecondStartRun)
VANTOREL_TEST_CLASS(tst_ProfileTakeOverRun)
VANTOREL_TEST_CLASS(tst_UnlockedStartRun)
VANTOREL_TEST_CLASS(tst_WindowSizeRun)
#include "tst_StartUp.moc"
