#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#ifdef Q_OS_LINUX
#include <sys/types.h>
#endif

// Runs of the program, and of this test program, in processes of their own on profiles of
// their own, and what /proc says of such a run.
namespace ProgramRun {

// A user of the program of its own: home and XDG folders in a temporary folder.
struct Home {
    QTemporaryDir dir;

    QString profile() const;
    QString indicators() const;
    QString record() const;
    // The workspace a start on a profile without one opens.
    QString workspace() const;

    // The XDG runtime folder, which must be the owner's alone; false when it cannot be made.
    bool makeRuntime() const;
    // The whole environment of a run, on the offscreen platform.
    QProcessEnvironment environment() const;
};

// Starts `program` with its output and errors in one stream: in `outputFile` when one is named,
// in the process's channel otherwise. A file outlives the run: a crash report that the run
// started and that writes on after it would die of SIGPIPE on a pipe this side had closed.
void start(QProcess *run, const QProcessEnvironment &environment, const QString &program,
           const QStringList &arguments, const QString &outputFile = QString());
// What a run started with an output file wrote to it so far.
QByteArray outputOf(const QProcess *run);

// The environment of a run of this test program on the user data folder `profile`, its own
// scratch folder inside `scratch`.
QProcessEnvironment testEnvironment(const QString &profile, const QString &scratch,
                                    const QProcessEnvironment &base = QProcessEnvironment::systemEnvironment());
// Starts this test program on the one class `testClass`.
void startTest(QProcess *run, const QProcessEnvironment &environment, const QString &testClass);
// Waits up to `timeoutMs` for a run to end, kills it when it has not, and gives all it wrote.
QByteArray endOf(QProcess *run, int timeoutMs);
// True when a run of this test program ended by itself with `testFunction` ("Class::f()") passed.
bool passed(const QProcess *run, const QByteArray &output, const QByteArray &testFunction);
// What a run's output says of its failures (the whole output is longer than a message shows);
// when it says none, its last `lastBytes` bytes, or all of it.
QByteArray failureReport(const QByteArray &output, int lastBytes = -1);

// The fields of /proc/<pid>/stat (a thread's with `thread`) after the process's name, its state
// first; none when it cannot be read.
QList<QByteArray> statFields(qint64 pid, qint64 thread = 0);
// The value of a line of /proc/<pid>/status (a thread's with `thread`); none when it has no such line.
std::optional<QByteArray> statusField(qint64 pid, const QByteArray &name, qint64 thread = 0);

#ifdef Q_OS_LINUX
// Starts the program itself on the home, with `extra` added to its environment, its output in a
// file of the home, to which the crash report that a crash starts writes as well. Faults are
// left to the program's own crash handler, also in a sanitizer build.
std::unique_ptr<QProcess> startProgram(const Home &home, const QProcessEnvironment &extra = QProcessEnvironment());

// The state letter of a process ('T' when stopped), 0 when there is none.
char processState(pid_t pid);

// The crash-report runs that a crash started (the program with "--minidump" and a dump of the
// home's cache folder).
QList<pid_t> reportRuns(const Home &home);

// Ends the crash-report runs of a home, which wait for the user's answer; at the end of the
// test whatever happened in it.
struct ReportRunsEnder {
    const Home &home;
    void endAll() const;
    ~ReportRunsEnder() { endAll(); }
};

// Waits for the crash report that a crash started: the crash handler ran. It waits for the user
// until the test ends it (it shows within a fraction of a second).
bool reportRunStarted(const Home &home);
#endif

} // namespace ProgramRun
