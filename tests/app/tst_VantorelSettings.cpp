/*
 * Checks the settings on two levels. Settings objects built inside a test show the initial values
 * and when the setters emit; the application's own settings object is driven through
 * readSettings() and writeSettings() against the real config file. Those tests put raw text in the
 * file, read it, compare the values, write, and look at the file again, as bytes or through
 * QSettings. The settings object and the file outlive each test, so tests that alter them put
 * values back or empty the file at the end.
 */
#include "common/FileSizeLimit.h"
#include "common/TestMain.h"

#include "shell/Folders.h"
#include "app/VantorelApplication.h"
#include "app/VantorelSettings.h"
#include "chart/ColorScheme.h"
#include "chart/interaction/Magnet.h"
#include "log/LogItemModel.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <memory>

using hvdata::marketdata::DataIntervalType;

namespace {

// Replaces the whole file. The QFile closes on return, so the bytes are on disk before the
// application reads them. QVERIFY returns from this helper alone: after a failed open the test is
// marked failed, but its caller carries on.
void writeConfig(const QByteArray &content)
{
    QFile file(configFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readConfig()
{
    QFile file(configFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_VantorelSettings : public QObject
{
    Q_OBJECT

private slots:
    // These are the values before any file is read, and several differ from what reading an empty
    // file gives: autosave is false here and true there, the port 1 against 5000, a bar count 0
    // against 300.
    void initialValues()
    {
        VantorelSettings s;
        QCOMPARE(s.stayInDrawingMode(), true);
        QCOMPARE(s.autosave(), false);
        QCOMPARE(s.saveInterval(), 10);
        QCOMPARE(s.autoloadWorkspace(), false);
        QCOMPARE(s.fontSize(), 0.0);
        QCOMPARE(s.enablePriceStreamServer(), false);
        QCOMPARE(s.priceStreamServerPort(), ushort(1));
        QCOMPARE(s.locale(), QString());
        QCOMPARE(s.quotesCount(hvdata::marketdata::Minute), 0);
    }

    // Second has a limit of its own, 300; the units numbered 2 to 8 share 600.
    void maximumQuotesCount()
    {
        QCOMPARE(VantorelSettings::maximumQuotesCount(hvdata::marketdata::Second), 300);
        for (int unit = 2; unit <= 8; ++unit)
            QCOMPARE(VantorelSettings::maximumQuotesCount(DataIntervalType(unit)), 600);
    }

    // Each setter is first given the value already held, which must stay silent. For the port, 1
    // is the initial value, the first 5000 is a change and the second is not, so one signal is
    // counted.
    void settersEmitOnlyOnChange()
    {
        VantorelSettings s;
        QSignalSpy autosave(&s, &VantorelSettings::autosaveChanged);
        s.setAutosave(false);
        QCOMPARE(autosave.count(), 0);
        s.setAutosave(true);
        QCOMPARE(autosave.count(), 1);
        QCOMPARE(autosave.at(0).at(0).toBool(), true);

        QSignalSpy port(&s, &VantorelSettings::priceStreamServerPortChanged);
        s.setPriceStreamServerPort(1);
        s.setPriceStreamServerPort(5000);
        s.setPriceStreamServerPort(5000);
        QCOMPARE(port.count(), 1);

        QSignalSpy font(&s, &VantorelSettings::fontSizeChanged);
        s.setFontSize(qQNaN());
        s.setFontSize(qQNaN()); // NaN never equals itself: a change each time
        QCOMPARE(font.count(), 2);
        s.setFontSize(0);

        // A bar count always replaces and never emits.
        s.setQuotesCount(hvdata::marketdata::Hour, 700);
        QCOMPARE(s.quotesCount(hvdata::marketdata::Hour), 700);
    }

    // The magnet state belongs to the process, not to a settings object: a change made through one
    // object is read back through the other. Setting the value already in force emits nothing,
    // even on an object that did not make the change.
    void magnetSharedBetweenObjects()
    {
        const bool before = magnetEnabled();
        // Restores the state on every way out, including the early return of a failed comparison.
        const auto restore = qScopeGuard([before] { setMagnetEnabled(before); });
        VantorelSettings a;
        VantorelSettings b;
        QSignalSpy spyA(&a, &VantorelSettings::magnetEnabledChanged);
        a.setMagnetEnabled(!magnetEnabled());
        QCOMPARE(spyA.count(), 1);
        QCOMPARE(b.magnetEnabled(), a.magnetEnabled());
        QSignalSpy spyB(&b, &VantorelSettings::magnetEnabledChanged);
        b.setMagnetEnabled(a.magnetEnabled());
        QCOMPARE(spyB.count(), 0);
    }

    void emptyConfigGivesDefaults()
    {
        writeConfig(QByteArray());
        auto *app = VantorelApplication::instance();
        app->readSettings();
        VantorelSettings *s = app->globalSettings();
        for (int unit = 1; unit <= 8; ++unit)
            QCOMPARE(s->quotesCount(DataIntervalType(unit)), 300);
        QCOMPARE(s->stayInDrawingMode(), true);
        QCOMPARE(s->magnetEnabled(), true);
        QCOMPARE(s->autosave(), true);
        QCOMPARE(s->saveInterval(), 10);
        QCOMPARE(s->autoloadWorkspace(), true);
        QCOMPARE(s->enablePriceStreamServer(), false);
        QCOMPARE(s->priceStreamServerPort(), ushort(5000));
        // The file holds no client id, so one has to be made during the read. The write below must
        // store that same id, or the next start would get another.
        QVERIFY(!app->telemetryClientId().isNull());
        QCOMPARE(app->telemetryEnabled(), true);

        app->writeSettings();
        QSettings config(configFile(), QSettings::IniFormat);
        QCOMPARE(QUuid(config.value(QStringLiteral("telemetry/clientId")).toString()), app->telemetryClientId());
        QCOMPARE(config.value(QStringLiteral("quotesCount/Quarter")).toInt(), 300);
        QCOMPARE(config.value(QStringLiteral("StreamingAPI/Server/Port")).toInt(), 5000);
        // Not all defaults are written: font size and language stay absent when the file had no
        // such key.
        QVERIFY(!config.contains(QStringLiteral("display/fontSize")));
        QVERIFY(!config.contains(QStringLiteral("internationalization/localization/name")));
    }

    void roundTripKeepsOtherGroups()
    {
        // In the INI format a backslash in a key stands for the slash of a nested group, so
        // Server\Port under [StreamingAPI] is read as StreamingAPI/Server/Port. C++ needs the
        // backslash doubled.
        writeConfig("[dataFeed]\nlogin=demo\n[paths]\nconfigLocation=/x\n[quotesCount]\nHour=450\n"
                    "[save]\nautoSave=false\nsaveInterval=3\n[drawings]\nstayInDrawingMode=false\n"
                    "[StreamingAPI]\nServer\\Enable=true\nServer\\Port=6001\n[display]\nfontSize=-2\n"
                    "[telemetry]\nclientId={6c1b6f10-0c2e-4f59-9f3b-8d9b0f5a1e11}\n");
        auto *app = VantorelApplication::instance();
        app->readSettings();
        VantorelSettings *s = app->globalSettings();
        QCOMPARE(s->quotesCount(hvdata::marketdata::Hour), 450);
        QCOMPARE(s->autosave(), false);
        QCOMPARE(s->saveInterval(), 3);
        QCOMPARE(s->stayInDrawingMode(), false);
        QCOMPARE(s->enablePriceStreamServer(), true);
        QCOMPARE(s->priceStreamServerPort(), ushort(6001));
        QCOMPARE(app->telemetryClientId(), QUuid(QStringLiteral("{6c1b6f10-0c2e-4f59-9f3b-8d9b0f5a1e11}")));

        // One setting is changed, so the write has to replace 3 with 7 while 450 for Hour comes
        // through untouched.
        s->setSaveInterval(7);
        app->writeSettings();
        QSettings config(configFile(), QSettings::IniFormat);
        QCOMPARE(config.value(QStringLiteral("dataFeed/login")).toString(), QStringLiteral("demo"));
        // Unlike dataFeed/login, this key is dropped by the write.
        QVERIFY(!config.contains(QStringLiteral("paths/configLocation")));
        QCOMPARE(config.value(QStringLiteral("save/saveInterval")).toInt(), 7);
        QCOMPARE(config.value(QStringLiteral("quotesCount/Hour")).toInt(), 450);
        // Not changed this run: the user's line stays as written.
        QCOMPARE(config.value(QStringLiteral("display/fontSize")).toString(), QStringLiteral("-2"));

        // The settings object is shared with later tests, so the values changed here go back to
        // the defaults.
        s->setStayInDrawingMode(true);
        s->setAutosave(true);
        s->setSaveInterval(10);
        s->setEnablePriceStreamServer(false);
        s->setFontSize(0);
    }

    // Text that is not a value of its key is not turned into another value: the default
    // holds for the run, the problem is logged once, and the text stays until the user
    // changes that setting.
    void unusableValuesAreLeftAlone()
    {
        // Remembers the magnet state when constructed and puts it back when the test returns, also
        // after a failed check.
        struct MagnetRestore {
            bool was = magnetEnabled();
            ~MagnetRestore() { setMagnetEnabled(was); }
        } restore;
        // Eight unusable values, of different kinds: words where a number or a yes/no is wanted,
        // and numbers out of range such as port 999999 or a save interval of 0. Each must yield
        // one log entry, which is where the 8 below comes from.
        const QByteArray text("[StreamingAPI]\nServer\\Port=999999\n[display]\nfontSize=big\nstyle=42\n"
                              "[drawings]\nmagnetEnabled=perhaps\n[quotesCount]\nDay=lots\nHour=-5\n"
                              "[save]\nautoSave=maybe\nsaveInterval=0\n");
        writeConfig(text);
        auto *app = VantorelApplication::instance();
        VantorelSettings *s = app->globalSettings();
        s->setFontSize(0);
        // Starts from the opposite of the default. Finding true after the read then proves that
        // the default was applied and not that the old value was left in place.
        setMagnetEnabled(false);
        // Earlier log entries are skipped by starting at this row.
        const int logged = app->logModel()->rowCount();
        app->readSettings();
        QCOMPARE(s->priceStreamServerPort(), ushort(5000));
        QCOMPARE(s->fontSize(), 0.0);
        QCOMPARE(VantorelApplication::colorScheme().id(), 2);
        QCOMPARE(s->magnetEnabled(), true);
        QCOMPARE(s->quotesCount(hvdata::marketdata::Day), 300);
        QCOMPARE(s->quotesCount(hvdata::marketdata::Hour), 300);
        QCOMPARE(s->autosave(), true);
        QCOMPARE(s->saveInterval(), 10);
        QStringList problems;
        for (int row = logged; row < app->logModel()->rowCount(); ++row)
            problems << app->logModel()->data(app->logModel()->index(row, 1)).toString();
        QCOMPARE(problems.size(), 8);
        // One message is checked in full for its form: key, rejected text, accepted range and the
        // value used instead. filter() matches substrings, so a prefix or suffix in the log entry
        // would not matter.
        QCOMPARE(problems.filter(QStringLiteral("StreamingAPI/Server/Port: \"999999\" is not a whole number from 1 "
                                                "to 65535; 5000 is used"))
                     .size(),
                 1);

        // Nothing was changed since the read, so the defaults now in force must not replace the
        // eight texts.
        app->writeSettings();
        QByteArray kept = readConfig();
        for (const char *line : {"Port=999999", "fontSize=big", "style=42", "magnetEnabled=perhaps", "Day=lots",
                                 "Hour=-5", "autoSave=maybe", "saveInterval=0"})
            QVERIFY2(kept.contains(line), line);

        // What the user changes is written; the rest stays as it was.
        s->setPriceStreamServerPort(6000);
        // Two of the eight settings are changed, port and save interval. The decision is made per
        // key: the other six keep their text in the same write.
        s->setSaveInterval(15);
        app->writeSettings();
        kept = readConfig();
        QVERIFY(kept.contains("Port=6000"));
        QVERIFY(kept.contains("saveInterval=15"));
        for (const char *line : {"fontSize=big", "style=42", "magnetEnabled=perhaps", "Day=lots", "Hour=-5",
                                 "autoSave=maybe"})
            QVERIFY2(kept.contains(line), line);
        s->setPriceStreamServerPort(5000);
        s->setSaveInterval(10);
        // With the file emptied first, this read drops the unusable texts and brings the defaults
        // back for the tests that follow.
        writeConfig(QByteArray());
        app->readSettings();
    }

    // The user's own lines survive the program's writes: comments of both kinds, blank lines,
    // a group of the user's, a key written twice; a full disk leaves the file as it was.
    void theUsersLinesSurviveEveryClose_data()
    {
        // The largest file size in bytes allowed during the write; -1 sets no limit.
        QTest::addColumn<int>("room");
        QTest::newRow("room enough") << -1;
        QTest::newRow("no room") << 0;
        QTest::newRow("1 KiB") << 1024;
        QTest::newRow("4 KiB") << 4096;
    }
    // Ten writes in a row stand for ten closes of the program. Without a limit the first may add
    // the program's own groups, and the nine after it must reproduce the same bytes, so nothing
    // accumulates. With a limit each write must fail, give a reason and leave the user's text
    // intact.
    void theUsersLinesSurviveEveryClose()
    {
        QFETCH(int, room);
        // The comment line of 6000 semicolons makes the text larger than 4096 bytes, so even the
        // widest limit is too small for it. The key colour appears twice because a plain
        // key-to-value map would keep just one of the two.
        const QByteArray user = "# edited by hand\n"
                                "[dataFeed]\n"
                                "; the login\n"
                                "username=VDEMO\n"
                                "autologin=true\n"
                                "\n"
                                "[mine]\n"
                                "colour=blue\n"
                                "colour=green\n"
                                + QByteArray(6000, ';') + "\n";
        writeConfig(user);
        auto *app = VantorelApplication::instance();
        app->readSettings();
        QVERIFY2(readConfig() == user, "reading the settings changed the file");
        QByteArray after;
        for (int close = 0; close < 10; ++close) {
            FileWriteResult written;
            {
                // The limit lives in this inner block so that it covers the write alone and is
                // lifted before the file is read back. The pointer stays empty for -1.
                std::unique_ptr<vantorel::test::FileSizeLimit> limit;
                if (room >= 0)
                    limit = std::make_unique<vantorel::test::FileSizeLimit>(rlim_t(room));
                written = app->writeSettings();
            }
            if (room >= 0) {
                QVERIFY(!written.ok);
                QVERIFY2(written.reason.contains("is full"), qPrintable(written.reason));
                QCOMPARE(readConfig(), user);
                continue;
            }
            QVERIFY2(written.ok, qPrintable(written.reason));
            // The first result is the reference for the later rounds.
            if (close == 0)
                after = readConfig();
            QCOMPARE(readConfig(), after);
        }
        if (room < 0) {
            // Everything before [mine] must still open the file byte for byte: both comments, the
            // login group and the blank line.
            QVERIFY2(after.startsWith(user.left(user.indexOf("[mine]"))), after.constData());
            QVERIFY(after.contains("[mine]\ncolour=blue\ncolour=green\n"));
            QVERIFY(after.contains("telemetry"));
        }
        // Holds for the limited rows as well: after ten failed writes the file still parses.
        QCOMPARE(QSettings(configFile(), QSettings::IniFormat).value("dataFeed/username").toString(), QString("VDEMO"));
        writeConfig(QByteArray());
        app->readSettings();
    }

    // Both the read and the write are expected to warn, and the file must end up byte for byte as
    // it began.
    void damagedConfigIsNotRewritten()
    {
        // Qt cannot parse this; writing it back would lose the rest of the file.
        const QByteArray damaged("[dataFeed]\nlogin=demo\n[broken\x01\xff\xfe\n\"=\n");
        writeConfig(damaged);
        auto *app = VantorelApplication::instance();
        // The expected warning is announced before the call that emits it. Qt Test also fails the
        // test if an announced message never comes, so this checks the warning as well as
        // silencing it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be read")));
        app->readSettings();
        // The settings fall back to usable values although the file could not be parsed.
        QCOMPARE(app->globalSettings()->saveInterval(), 10);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not written back")));
        app->writeSettings();
        QCOMPARE(readConfig(), damaged);
        // Leaves a file that can be parsed for whatever reads it next.
        writeConfig(QByteArray());
    }
};

VANTOREL_TEST_CLASS(tst_VantorelSettings)
#include "tst_VantorelSettings.moc"
