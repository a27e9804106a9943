#pragma once

#include "shell/FileOperationHook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

// A save run in a child process that is killed right after its k-th file operation, for every k
// until the save completes, as SQLite's crash tests do: after each, the next start must find the
// state before the save or the state after it, whole, and say so when it had to put one right.
namespace vantorel::test {

// What a start finds of a row's files: a name for each file (or what stands for one) and its
// bytes.
using FoundState = QMap<QString, QByteArray>;

struct CrashRow
{
    // Makes the state before the save in an empty folder.
    std::function<void(const QString &folder)> prepare;
    // The save (run in the child).
    std::function<void(const QString &folder)> save;
    // The next start: puts right what a kill left and gives what it then has; what it told the
    // user goes to *told.
    std::function<FoundState(const QString &folder, QString *told)> open;
    // The same start's close, after the open: a further save that must work on what was found.
    std::function<void(const QString &folder)> nextClose;
    // Whether a second start finds what the first found (a recovery folder is offered once).
    bool sameAtSecondStart = true;
};

// In a child run: the operation after which it is killed; 0 in the test itself.
inline int crashChildAfter()
{
    return qEnvironmentVariableIntValue("VANTOREL_CRASH_AFTER");
}

inline QString crashChildFolder()
{
    return qEnvironmentVariable("VANTOREL_CRASH_FOLDER");
}

// In the child: the save, under the kill.
inline void runCrashChild(const CrashRow &row)
{
    FileOperationHook::killAfter(crashChildAfter());
    row.save(crashChildFolder());
    FileOperationHook::killAfter(0);
}

inline QString describe(const FoundState &state)
{
    QStringList lines;
    for (auto it = state.cbegin(); it != state.cend(); ++it)
        lines.append(it.key() + QStringLiteral(" (") + QString::number(it.value().size()) + QStringLiteral(" bytes): ")
                     + QString::fromUtf8(it.value().left(60)).simplified());
    return lines.isEmpty() ? QStringLiteral("(nothing)") : lines.join(QStringLiteral("; "));
}

// Runs the row's save in children killed after operation 1, 2, ... until one completes; checks
// each next start against the state before and after. The number of operations of the save goes
// to *operations.
inline void runCrashTable(const char *testClass, const char *function, const CrashRow &row, const QString &scratch,
                          int *operations)
{
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    QTemporaryDir dir(scratch + QStringLiteral("/crash-XXXXXX"));
    QVERIFY(dir.isValid());
    const auto fresh = [&](const QString &name) {
        const QString folder = dir.filePath(name);
        QDir().mkpath(folder);
        row.prepare(folder);
        return folder;
    };
    QString told;
    const FoundState before = row.open(fresh(QStringLiteral("before")), &told);
    QVERIFY2(told.isEmpty(), qPrintable(told));
    const QString done = fresh(QStringLiteral("after"));
    row.save(done);
    const FoundState after = row.open(done, &told);
    QVERIFY2(told.isEmpty(), qPrintable(told));
    QVERIFY2(before != after, qPrintable(describe(before)));

    // Children run a few at a time; each is checked in the order of k.
    const int batch = 4;
    for (int first = 1;; first += batch) {
        QVERIFY2(first < 1000, "the save did not complete after 1000 operations");
        std::vector<std::unique_ptr<QProcess>> children;
        QStringList folders;
        for (int k = first; k < first + batch; ++k) {
            const QString folder = fresh(QStringLiteral("k%1").arg(k));
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("VANTOREL_CRASH_AFTER"), QString::number(k));
            environment.insert(QStringLiteral("VANTOREL_CRASH_FOLDER"), folder);
            auto child = std::make_unique<QProcess>();
            child->setProcessEnvironment(environment);
            child->setProcessChannelMode(QProcess::MergedChannels);
            child->start(QCoreApplication::applicationFilePath(),
                         {QString::fromLatin1(testClass), QString::fromLatin1(function) + QLatin1Char(':') + tag});
            children.push_back(std::move(child));
            folders.append(folder);
        }
        for (auto &child : children) {
            if (!child->waitForFinished(120000)) {
                child->kill();
                child->waitForFinished(10000);
            }
        }
        for (int i = 0; i < batch; ++i) {
            const int k = first + i;
            QProcess &child = *children.at(size_t(i));
            const QString &folder = folders.at(i);
            const QByteArray output = child.readAll();
            const bool killed = child.exitStatus() == QProcess::CrashExit;
            QVERIFY2(killed || child.exitCode() == 0, output.constData());

            const FoundState found = row.open(folder, &told);
            const QString where = QStringLiteral("killed after operation %1: ").arg(k);
            QVERIFY2(found == before || found == after,
                     qPrintable(where + describe(found) + QStringLiteral("\nbefore: ") + describe(before)
                                + QStringLiteral("\nafter: ") + describe(after) + QStringLiteral("\ntold: ") + told));
            if (!killed)
                QVERIFY2(found == after, qPrintable(where + describe(found)));
            // A second start finds the same, and has nothing more to tell.
            QString again;
            const FoundState second = row.open(folder, &again);
            QVERIFY2(!row.sameAtSecondStart || second == found, qPrintable(where + QStringLiteral("a second start found ") + describe(second)));
            QVERIFY2(again.isEmpty(), qPrintable(where + again));
            if (row.nextClose)
                row.nextClose(folder);
            if (QTest::currentTestFailed())
                return;
            if (!killed) {
                *operations = k - 1;
                qInfo("%s: %d file operations, killed after each", qPrintable(tag), k - 1);
                return;
            }
        }
    }
}

} // namespace vantorel::test
