/*
 * Runs programs as child processes in a throwaway home and reads back what they did. Home supplies
 * the folders and the environment, start() applies them for both startTest() and startProgram(),
 * and the output comes back through the process's channel or a file. On Linux, crash-report runs
 * have no QProcess here, so they are found, watched and killed through /proc.
 */
#include "ProgramRun.h"

#include "common/FileBytes.h"
#include "common/SanitizerOptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTest>
#include <QVariant>

#ifdef Q_OS_LINUX
#include <csignal>
#endif

namespace ProgramRun {

QString Home::profile() const
{
    // "config" is the folder that environment() names as XDG_CONFIG_HOME; the two must change
    // together.
    return dir.filePath(QStringLiteral("config/Haverlund/Vantorel"));
}

QString Home::indicators() const
{
    return profile() + QStringLiteral("/indicators");
}

QString Home::record() const
{
    return profile() + QStringLiteral("/running-script");
}

QString Home::workspace() const
{
    return profile() + QStringLiteral("/workspaces/Default");
}

bool Home::makeRuntime() const
{
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    // mkpath() also succeeds on an existing folder, so several runs can start on one home.
    const bool made = QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return made;
}

QProcessEnvironment Home::environment() const
{
    // Starts from the caller's own variables, so that PATH and the like survive; each insert
    // replaces an inherited value.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

void start(QProcess *run, const QProcessEnvironment &environment, const QString &program,
           const QStringList &arguments, const QString &outputFile)
{
    run->setProcessEnvironment(environment);
    run->setProcessChannelMode(QProcess::MergedChannels);
    if (!outputFile.isEmpty()) {
        run->setStandardOutputFile(outputFile);
        // QProcess has no getter for its output file, so the path is kept as a property for
        // outputOf().
        run->setProperty("outputFile", outputFile);
    }
    run->start(program, arguments);
}

QByteArray outputOf(const QProcess *run)
{
    return bytesOf(run->property("outputFile").toString());
}

QProcessEnvironment testEnvironment(const QString &profile, const QString &scratch, const QProcessEnvironment &base)
{
    QProcessEnvironment env = base;
    // The test program's application factory reads this variable before it creates the application
    // object.
    env.insert(QStringLiteral("VANTOREL_TEST_PROFILE_DIR"), profile);
    env.insert(QStringLiteral("TMPDIR"), scratch);
    return env;
}

void startTest(QProcess *run, const QProcessEnvironment &environment, const QString &testClass)
{
    start(run, environment, QCoreApplication::applicationFilePath(), {testClass});
}

QByteArray endOf(QProcess *run, int timeoutMs)
{
    // After a kill, the second wait lets the process end and its last output arrive. A run with an
    // output file leaves nothing in the channel to read here; use outputOf() for it.
    if (!run->waitForFinished(timeoutMs)) {
        run->kill();
        run->waitForFinished(10000);
    }
    return run->readAll();
}

bool passed(const QProcess *run, const QByteArray &output, const QByteArray &testFunction)
{
    // The exit code alone would not show that the function ran at all, so its line in QtTest's
    // output is required too.
    return run->exitStatus() == QProcess::NormalExit && run->exitCode() == 0
           && output.contains("PASS   : " + testFunction);
}

QByteArray failureReport(const QByteArray &output, int lastBytes)
{
    QByteArray found;
    for (const QByteArray &line : output.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // Only the "FAIL!" line must start at the margin; the detail lines are indented and are
        // matched trimmed.
        if (line.startsWith("FAIL!") || trimmed.startsWith("Loc:") || trimmed.startsWith("Actual")
            || trimmed.startsWith("Expected"))
            found += line + '\n';
    }
    if (!found.isEmpty())
        return found;
    return lastBytes < 0 ? output : output.right(lastBytes);
}

namespace {

QString procFile(qint64 pid, qint64 thread, const char *name)
{
    return thread == 0 ? QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name))
                       : QStringLiteral("/proc/%1/task/%2/%3").arg(pid).arg(thread).arg(QLatin1String(name));
}

} // namespace

QList<QByteArray> statFields(qint64 pid, qint64 thread)
{
    const QByteArray text = bytesOf(procFile(pid, thread, "stat"));
    // The name, in parentheses, may hold spaces and parentheses of its own.
    const int close = text.lastIndexOf(')');
    if (close < 0)
        return {};
    // Skips the parenthesis and the blank after it: "12 (a) b) S 1" gives "S", "1". The last field
    // keeps the line's newline.
    return text.mid(close + 2).split(' ');
}

std::optional<QByteArray> statusField(qint64 pid, const QByteArray &name, qint64 thread)
{
    for (const QByteArray &line : bytesOf(procFile(pid, thread, "status")).split('\n')) {
        // The colon keeps "Cpus_allowed" from matching the line of "Cpus_allowed_list".
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return std::nullopt;
}

#ifdef Q_OS_LINUX
std::unique_ptr<QProcess> startProgram(const Home &home, const QProcessEnvironment &extra)
{
    // Counted across all homes, so that a second run on the same home gets an output file of its
    // own.
    static int runs = 0;
    home.makeRuntime();
    QProcessEnvironment env = home.environment();
    vantorel::test::leaveFaultsToTheProgram(&env);
    // Inserted last, so the caller's values win over those of the home and the sanitizer set-up.
    env.insert(extra);
    auto run = std::make_unique<QProcess>();
    start(run.get(), env, QStringLiteral(VANTOREL_PROGRAM), QStringList(),
          home.dir.filePath(QStringLiteral("output-%1.txt").arg(++runs)));
    return run;
}

char processState(pid_t pid)
{
    const QByteArray state = statFields(pid).value(0);
    return state.isEmpty() ? 0 : state.at(0);
}

QList<pid_t> reportRuns(const Home &home)
{
    QList<pid_t> pids;
    const QString cache = home.dir.filePath(QStringLiteral("cache"));
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        // Skips entries such as /proc/self, which are not process numbers.
        if (!number)
            continue;
        // The arguments are separated by zero bytes. Matching the dump's path against this home's
        // cache keeps the runs of other homes out, which matters because endAll() kills whatever
        // is listed. Zombies are left out, as they have already ended.
        const QList<QByteArray> args = bytesOf(QStringLiteral("/proc/%1/cmdline").arg(entry)).split('\0');
        if (args.size() >= 3 && args.at(1) == "--minidump" && QFile::decodeName(args.at(2)).startsWith(cache)
            && processState(pid) != 'Z')
            pids.append(pid);
    }
    return pids;
}

void ReportRunsEnder::endAll() const
{
    // Looks again after each round, since a killed process takes a moment to go and a new one may
    // have appeared. Gives up after 500 rounds, at least five seconds of sleep.
    for (int attempt = 0; attempt < 500; ++attempt) {
        const QList<pid_t> runs = reportRuns(home);
        if (runs.isEmpty())
            return;
        for (pid_t pid : runs)
            ::kill(pid, SIGKILL);
        QTest::qSleep(10);
    }
}

bool reportRunStarted(const Home &home)
{
    // A hang guard far above the moment a busy machine takes to start it.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 120000) {
        // A report still open from an earlier crash on this home counts as well, so end it before
        // waiting for the next.
        if (!reportRuns(home).isEmpty())
            return true;
        QTest::qSleep(20);
    }
    return false;
}
#endif

} // namespace ProgramRun
