#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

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

} // namespace ProgramRun
