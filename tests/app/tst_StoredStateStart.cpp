#include "common/FileBytes.h"
#include "common/TestMain.h"

#include "ProgramRun.h"

#include "scripting/RunningScriptRecord.h"
#include "shell/IniEdit.h"
#include "shell/StoredStateCheck.h"
#include "telemetry/CrashExceptionHandler.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#ifdef Q_OS_LINUX
#include <csignal>
#endif

namespace {

// The value of splitters\markets found in a config.ini that ended every start: a splitter
// state claiming 2^31 - 1 sizes in twelve bytes.
const QByteArray kDamagedSplitter = QByteArray::fromHex("000000ff000000007fffffff");

// A watch list's column state as Qt writes it, whose count of columns claims 2^31 - 1.
QByteArray damagedColumns()
{
    QStandardItemModel model(2, 4);
    QTableView view;
    view.setModel(&model);
    const QByteArray state = view.horizontalHeader()->saveState();
    // The column items come last but three fields (an int, a bool and an int).
    const int items = state.size() - 9 - 12 * 4 - 4;
    QByteArray count;
    QDataStream(&count, QIODevice::WriteOnly) << quint32(0x7fffffff);
    QByteArray damaged = state;
    damaged.replace(items, 4, count);
    return damaged;
}

QByteArray iniLine(const QString &key, const QVariant &value)
{
    return IniEdit::keyText(key) + '=' + IniEdit::valueText(value) + '\n';
}

// The login the tests keep in config.ini, which no set-aside group may take along.
const QByteArray kLogin("[dataFeed]\nusername=ann\nconnection=Demo\n");

#if defined(Q_OS_LINUX) && defined(VANTOREL_PROGRAM)
// Waits until a run's output holds every one of `texts` or the run ends; the output.
QByteArray waitForOutput(QProcess *run, const QList<QByteArray> &texts)
{
    QByteArray output;
    const auto all = [&] {
        output = ProgramRun::outputOf(run);
        for (const QByteArray &text : texts)
            if (!output.contains(text))
                return false;
        return true;
    };
    // The caller checks what the output holds; a wait that ran out shows there.
    (void)QTest::qWaitFor([&] { return all() || run->state() == QProcess::NotRunning; }, 180000);
    return ProgramRun::outputOf(run);
}

// Ends a run as a logout does and checks that it quit cleanly.
void endRun(QProcess *run)
{
    QCOMPARE(::kill(pid_t(run->processId()), SIGTERM), 0);
    QVERIFY(run->waitForFinished(120000));
    QVERIFY2(run->exitStatus() == QProcess::NormalExit && run->exitCode() == 0, ProgramRun::outputOf(run).constData());
}
#endif

} // namespace

// Stored layouts that Qt would read to its end open at the first start with the default layout
// and a word, and a group of config.ini whose applying ended a start is set aside alone.
class tst_StoredStateStart : public QObject
{
    Q_OBJECT

private slots:
    // config.ini with the damaged splitters\markets and a workspace whose watch-list pane has
    // a damaged column state: the program itself starts, opens both, says each once, and at its
    // quit writes layouts that can be read.
    void damagedLayoutsOpenAtTheFirstStart()
    {
#if !defined(Q_OS_LINUX) || !defined(VANTOREL_PROGRAM)
        QSKIP("the program is run in a process of its own, on Linux");
#else
        ProgramRun::Home home;
        QVERIFY(home.dir.isValid());
        const ProgramRun::ReportRunsEnder reports{home};
        QVERIFY(QDir().mkpath(home.workspace()));
        const QString config = home.profile() + QStringLiteral("/config.ini");
        writeBytes(config, kLogin + "[widgets]\n" + iniLine(QStringLiteral("splitters/markets"), kDamagedSplitter)
                               + "[workspace]\nlast=Default\n");
        const QString pane = home.workspace() + QStringLiteral("/001.watchlist");
        writeBytes(pane, "[watchlist]\n" + iniLine(QStringLiteral("columns"), damagedColumns()) + "toolbar=true\n");
        QVERIFY(!StoredStateCheck::problem(StoredStateCheck::Header, damagedColumns()).isEmpty());

        std::unique_ptr<QProcess> run = ProgramRun::startProgram(home);
        QVERIFY2(run->waitForStarted(30000), qPrintable(run->errorString()));
        const QByteArray said = waitForOutput(run.get(), {"\"splitters\\markets\"", "\"columns\" of"});
        QVERIFY2(run->state() == QProcess::Running, said.constData());
        QVERIFY2(said.contains("2147483647 pane sizes") && said.contains("2147483647 columns")
                     && said.contains("default layout"),
                 said.constData());
        // Said once each.
        QCOMPARE(said.count("\"splitters\\markets\""), 1);
        QCOMPARE(said.count("\"columns\" of"), 1);
        endRun(run.get());
        if (QTest::currentTestFailed())
            return;

        // The quit wrote the layouts shown, which Qt can read again.
        const QSettings written(config, QSettings::IniFormat);
        const QByteArray markets = written.value(QStringLiteral("widgets/splitters/markets")).toByteArray();
        QVERIFY(!markets.isEmpty());
        QCOMPARE(StoredStateCheck::problem(StoredStateCheck::Splitter, markets), QString());
        QCOMPARE(written.value(QStringLiteral("dataFeed/username")).toString(), QStringLiteral("ann"));
        const QSettings saved(pane, QSettings::IniFormat);
        const QByteArray columns = saved.value(QStringLiteral("watchlist/columns")).toByteArray();
        QVERIFY(!columns.isEmpty());
        QCOMPARE(StoredStateCheck::problem(StoredStateCheck::Header, columns), QString());
#endif
    }

    // The program aborts while it applies config.ini's [widgets] (a test's hook): the next
    // start takes that group alone out of the file, the whole file kept beside it, keeps the
    // login and the window's place, says so, and runs.
    void crashWhileApplyingAGroupSetsAsideThatGroupAlone()
    {
#if !defined(Q_OS_LINUX) || !defined(VANTOREL_PROGRAM)
        QSKIP("the program's crash is watched in /proc, on Linux");
#else
        if (!CrashExceptionHandler::isSupported())
            QSKIP("no crash handler in this build");
        ProgramRun::Home home;
        QVERIFY(home.dir.isValid());
        const ProgramRun::ReportRunsEnder reports{home};
        QVERIFY(QDir().mkpath(home.profile()));
        const QString config = home.profile() + QStringLiteral("/config.ini");
        const QByteArray original = kLogin + "[widgets]\nstatusBar=false\nmarkets=true\n[workspace]\nlast=Default\n";
        writeBytes(config, original);

        QProcessEnvironment hook;
        hook.insert(QStringLiteral("VANTOREL_TEST_ABORT_READING"), QStringLiteral("config.ini[widgets]"));
        std::unique_ptr<QProcess> first = ProgramRun::startProgram(home, hook);
        QVERIFY2(first->waitForStarted(30000), qPrintable(first->errorString()));
        QVERIFY2(first->waitForFinished(120000), ProgramRun::outputOf(first.get()).constData());
        QCOMPARE(first->exitStatus(), QProcess::CrashExit);
        QCOMPARE(first->exitCode(), int(SIGABRT));
        const RunningScriptRecord::LeftOver left = RunningScriptRecord::read(home.record());
        QCOMPARE(left.document, QFileInfo(config).absoluteFilePath() + QStringLiteral("[widgets]"));
        QVERIFY(left.crashed);
        QVERIFY(ProgramRun::reportRunStarted(home));
        reports.endAll();
        QCOMPARE(bytesOf(config), original);

        std::unique_ptr<QProcess> second = ProgramRun::startProgram(home);
        QVERIFY2(second->waitForStarted(30000), qPrintable(second->errorString()));
        const QByteArray said = waitForOutput(second.get(), {"group [widgets]", "login and the other settings stay"});
        QVERIFY2(second->state() == QProcess::Running, said.constData());
        QVERIFY2(said.contains("crashed while it applied the group [widgets]"), said.constData());
        // Taken out, the rest kept; the whole file beside it.
        {
            const QSettings now(config, QSettings::IniFormat);
            QVERIFY(!now.childGroups().contains(QStringLiteral("widgets")));
            QCOMPARE(now.value(QStringLiteral("dataFeed/username")).toString(), QStringLiteral("ann"));
            QCOMPARE(now.value(QStringLiteral("workspace/last")).toString(), QStringLiteral("Default"));
        }
        const QStringList aside = QDir(home.profile()).entryList({QStringLiteral("config.ini.unreadable-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(bytesOf(home.profile() + QLatin1Char('/') + aside.first()), original);
        QVERIFY(said.contains(aside.first().toUtf8()));
        endRun(second.get());
        if (QTest::currentTestFailed())
            return;
        // The quit writes the group anew; the login stays.
        const QSettings written(config, QSettings::IniFormat);
        QCOMPARE(written.value(QStringLiteral("dataFeed/username")).toString(), QStringLiteral("ann"));
        QVERIFY(!QFile::exists(home.record()));
#endif
    }
};

VANTOREL_TEST_CLASS(tst_StoredStateStart)
#include "tst_StoredStateStart.moc"
