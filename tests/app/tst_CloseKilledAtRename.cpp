/*
 * Runs the real program twice on one temporary profile for each row. The first run gets the number
 * of the rename to die after, is left alone until its new workspace has settled on disk, and is
 * then told to close; the second runs without that setting and must recover. A map of chart file
 * names to symbols, taken before the kill, is the measure for the folder after the recovery and
 * after the second close.
 */
#include "common/FileBytes.h"
#include "common/TestMain.h"

#include "ProgramRun.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {

// The charts of a workspace folder by file name, with their symbols.
QMap<QString, QString> chartsOf(const QString &folder)
{
    // The map sorts by file name, so folders with the same charts compare equal in whatever order
    // they are listed.
    QMap<QString, QString> charts;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.chart")}, QDir::Files)) {
        const QSettings file(folder + QLatin1Char('/') + name, QSettings::IniFormat);
        charts.insert(name, file.value(QStringLiteral("chart/symbol")).toString());
    }
    return charts;
}

// Turns the map into one line, such as "a.chart=EUR/USD, b.chart=GBP/USD", so that a failed
// QCOMPARE prints the charts of both sides.
QString shown(const QMap<QString, QString> &charts)
{
    QStringList items;
    for (auto it = charts.cbegin(); it != charts.cend(); ++it)
        items.append(it.key() + QLatin1Char('=') + it.value());
    return items.join(QStringLiteral(", "));
}

} // namespace

// The program itself, ended by SIGTERM and killed (SIGKILL, as a crash or a power cut) right
// after the k-th rename of its close, for each of the first twelve: the next start opens its
// workspace whole, says so when it had to finish a save, and keeps it through its own close.
class tst_CloseKilledAtRename : public QObject
{
    Q_OBJECT

private slots:
    void workspaceWholeAtTheNextStart_data()
    {
        QTest::addColumn<int>("rename");
        // Row k needs a close that makes at least k renames; with fewer the program would quit
        // normally and the check for a crash exit would fail.
        for (int k = 1; k <= 12; ++k)
            QTest::newRow(qPrintable(QStringLiteral("rename %1").arg(k))) << k;
    }

    void workspaceWholeAtTheNextStart()
    {
#if defined(Q_OS_UNIX) && defined(VANTOREL_PROGRAM)
        QFETCH(int, rename);
        // Declared before the processes, so it is destroyed after them and the profile outlives
        // both.
        ProgramRun::Home home;
        QVERIFY(home.dir.isValid());
        QProcessEnvironment kill;
        kill.insert(QStringLiteral("VANTOREL_TEST_KILL_AFTER"), QStringLiteral("close-rename:%1").arg(rename));
        const std::unique_ptr<QProcess> first = ProgramRun::startProgram(home, kill);
        QVERIFY2(first->waitForStarted(30000), qPrintable(first->errorString()));
        const QString workspace = home.workspace();
        // A new profile's workspace, saved as it opened: three charts.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         // The conditions must hold together, so that the signal doesn't arrive
                         // during the first save. The wait also ends when the program stops early,
                         // which the state check after it then reports without using up the two
                         // minutes.
                         return (chartsOf(workspace).size() == 3 && QFileInfo(workspace + QStringLiteral("/screenshot.png")).isFile()
                                 && !QFileInfo::exists(workspace + QStringLiteral("/.saving"))
                                 && !QFileInfo::exists(workspace + QStringLiteral("/.tmp"))
                                 && ProgramRun::outputOf(first.get()).contains("Workspace \"Default\" opened"))
                                || first->state() == QProcess::NotRunning;
                     },
                     120000),
                 ProgramRun::outputOf(first.get()).constData());
        QCOMPARE(first->state(), QProcess::Running);
        const QMap<QString, QString> charts = chartsOf(workspace);
        // A chart file without a symbol reads as an empty string; such a map would be no measure
        // of a whole workspace.
        QVERIFY(!charts.values().contains(QString()));

        // The :: is needed because the local variable kill hides the function of that name.
        QCOMPARE(::kill(pid_t(first->processId()), SIGTERM), 0);
        QVERIFY(first->waitForFinished(120000));
        // Killed in its close, not ended by it.
        QVERIFY2(first->exitStatus() == QProcess::CrashExit, ProgramRun::outputOf(first.get()).constData());
        // Has to be read before the second start, which finishes the save and must leave no
        // .saving behind.
        const bool cutBetweenMoves = QFileInfo::exists(workspace + QStringLiteral("/.saving"));
        qInfo("killed after rename %d: %d charts in the folder, %s", rename, int(chartsOf(workspace).size()),
              cutBetweenMoves ? "a save cut short between its moves" : "no save under way");

        const std::unique_ptr<QProcess> second = ProgramRun::startProgram(home);
        QVERIFY2(second->waitForStarted(30000), qPrintable(second->errorString()));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return ProgramRun::outputOf(second.get()).contains("Workspace \"Default\" opened")
                                || second->state() == QProcess::NotRunning;
                     },
                     120000),
                 ProgramRun::outputOf(second.get()).constData());
        const QByteArray said = ProgramRun::outputOf(second.get());
        QVERIFY2(said.contains("Workspace \"Default\" opened with 3 documents"), said.constData());
        QCOMPARE(shown(chartsOf(workspace)), shown(charts));
        // Checked both ways: the message must appear when .saving was left over, and must be
        // absent when it was not.
        QCOMPARE(said.contains("its last save was cut short"), cutBetweenMoves);
        if (cutBetweenMoves)
            QVERIFY2(said.contains("has been finished"), said.constData());

        // Its own close keeps the workspace.
        QCOMPARE(::kill(pid_t(second->processId()), SIGTERM), 0);
        QVERIFY(second->waitForFinished(120000));
        QVERIFY2(second->exitStatus() == QProcess::NormalExit && second->exitCode() == 0,
                 ProgramRun::outputOf(second.get()).constData());
        QCOMPARE(shown(chartsOf(workspace)), shown(charts));
        // The backup is compared with the charts noted before the kill, not with the workspace, so
        // the two can't pass by being wrong alike.
        QCOMPARE(shown(chartsOf(workspace + QStringLiteral("/backup"))), shown(charts));
        QVERIFY(QFileInfo(workspace + QStringLiteral("/screenshot.png")).isFile());
        QVERIFY(!QFileInfo::exists(workspace + QStringLiteral("/.saving")));
        QVERIFY(!QFileInfo::exists(workspace + QStringLiteral("/.tmp")));
#else
        QSKIP("signals to end a process are a feature of POSIX systems");
#endif
    }
};

VANTOREL_TEST_CLASS(tst_CloseKilledAtRename)
#include "tst_CloseKilledAtRename.moc"
