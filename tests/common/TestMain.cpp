#include "common/TestMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace vantorel::test {
namespace {

struct Entry {
    const char *name;
    TestFactory factory;
};

std::vector<Entry> &registry()
{
    static std::vector<Entry> entries;
    return entries;
}

ApplicationFactory &applicationFactory()
{
    static ApplicationFactory factory;
    return factory;
}

QString &scratch()
{
    static QString path;
    return path;
}

QStringList &runArguments()
{
    static QStringList arguments;
    return arguments;
}

// What QtTest runs of a class, one "function" or "function:tag" per row, in the order it runs
// them: read from a run of this program with -datatags (QtTest lists and quits), so that the
// rows are the ones the class's data functions make. Empty, and `error` set, on failure.
QList<QByteArray> rowsOf(const QByteArray &className, QString *error)
{
    QProcess lister;
    lister.setProcessChannelMode(QProcess::SeparateChannels);
    lister.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(className), QStringLiteral("-datatags")});
    if (!lister.waitForFinished(300000) || lister.exitStatus() != QProcess::NormalExit || lister.exitCode() != 0) {
        lister.kill();
        lister.waitForFinished(10000);
        *error = QStringLiteral("listing the rows of %1 failed: %2 %3")
                     .arg(QString::fromLatin1(className), lister.errorString(), QString::fromLocal8Bit(lister.readAllStandardError()));
        return {};
    }
    QList<QByteArray> rows;
    const QByteArray prefix = className + ' ';
    for (const QByteArray &line : lister.readAllStandardOutput().split('\n')) {
        if (!line.startsWith(prefix))
            continue;
        const QByteArray rest = line.mid(prefix.size());
        const int space = rest.indexOf(' ');
        // A function without rows, or with one row of no name: the whole function.
        const QByteArray row = space < 0 ? rest
                               : space + 1 == rest.size() ? rest.left(space)
                                                          : rest.left(space) + ':' + rest.mid(space + 1);
        // Rows of one name run together.
        if (!rows.contains(row))
            rows.append(row);
    }
    if (rows.isEmpty())
        *error = QStringLiteral("%1 has no test functions").arg(QString::fromLatin1(className));
    return rows;
}

// The rows of shard `shard` (from 1) of `count`: dealt in turn, so that neighbours (often of
// one cost) spread over the shards.
QList<QByteArray> shardOf(const QList<QByteArray> &rows, int shard, int count)
{
    QList<QByteArray> mine;
    for (int i = shard - 1; i < rows.size(); i += count)
        mine.append(rows.at(i));
    return mine;
}

// "Class@k/n": the class, and shard k of n; false when `run` names no shard.
bool parseShard(const QByteArray &run, QByteArray *className, int *shard, int *count)
{
    const int at = run.indexOf('@');
    const int slash = run.indexOf('/', at);
    if (at <= 0 || slash < 0)
        return false;
    bool kOk = false, nOk = false;
    *className = run.left(at);
    *shard = run.mid(at + 1, slash - at - 1).toInt(&kOk);
    *count = run.mid(slash + 1).toInt(&nOk);
    return kOk && nOk && *count >= 1 && *shard >= 1 && *shard <= *count;
}

// Whether shards 1..count of the class run each of its rows exactly once; what is wrong
// otherwise. (A shard may have nothing to run: a table without its data folder has one row.)
QString checkShards(const QByteArray &className, int count)
{
    QString error;
    const QList<QByteArray> rows = rowsOf(className, &error);
    if (!error.isEmpty())
        return error;
    QHash<QByteArray, int> runs;
    QStringList wrong;
    for (int k = 1; k <= count; ++k) {
        const QList<QByteArray> mine = shardOf(rows, k, count);
        for (const QByteArray &row : mine)
            ++runs[row];
    }
    for (const QByteArray &row : rows) {
        if (runs.value(row) != 1)
            wrong << QStringLiteral("%1 runs %2 times").arg(QString::fromLatin1(row)).arg(runs.value(row));
        runs.remove(row);
    }
    for (auto it = runs.cbegin(); it != runs.cend(); ++it)
        wrong << QStringLiteral("%1 is not a row of the class").arg(QString::fromLatin1(it.key()));
    return wrong.isEmpty() ? QString() : QString::fromLatin1(className) + QStringLiteral(": ") + wrong.join(QStringLiteral("; "));
}

} // namespace

bool registerTestClass(const char *name, TestFactory factory)
{
    registry().push_back({name, std::move(factory)});
    return true;
}

bool registerApplicationFactory(ApplicationFactory factory)
{
    applicationFactory() = std::move(factory);
    return true;
}

QString scratchDir()
{
    return scratch();
}

QStringList testArguments()
{
    return runArguments();
}

} // namespace vantorel::test

int main(int argc, char **argv)
{
    using namespace vantorel::test;

    // Keep every test away from the real user folders.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vantorel-test-XXXXXX"));
    scratch() = home.path();
    const QByteArray homePath = home.path().toLocal8Bit();
    qputenv("HOME", homePath);
    qputenv("XDG_CONFIG_HOME", homePath + "/config");
    qputenv("XDG_CACHE_HOME", homePath + "/cache");
    qputenv("XDG_DATA_HOME", homePath + "/data");
    qputenv("XDG_RUNTIME_DIR", homePath + "/runtime");
    QDir().mkpath(home.path() + QStringLiteral("/runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // "tst_x --check-classes A,B,C [X:4,Y:3]" says whether those are exactly the registered
    // classes: CTest runs each class on its own by the names the build read from the sources, and
    // a class the build did not see would never run. The classes split into shards are then
    // checked to run each row once.
    if (argc > 1 && qstrcmp(argv[1], "--check-classes") == 0) {
        QList<QByteArray> expected = argc > 2 ? QByteArray(argv[2]).split(',') : QList<QByteArray>();
        expected.removeAll(QByteArray());
        QList<QByteArray> missing;
        for (const Entry &entry : registry()) {
            if (!expected.removeOne(QByteArray(entry.name)))
                missing.append(entry.name);
        }
        if (!missing.isEmpty())
            fprintf(stderr, "registered but without a test of its own (a VANTOREL_TEST_CLASS line the build did not read): %s\n",
                    missing.join(' ').constData());
        if (!expected.isEmpty())
            fprintf(stderr, "a test of its own but not registered: %s\n", expected.join(' ').constData());
        bool shardsRight = true;
        if (argc > 3 && argv[3][0] != '\0') {
            QCoreApplication app(argc, argv);
            for (const QByteArray &shards : QByteArray(argv[3]).split(',')) {
                const int colon = shards.indexOf(':');
                const QString wrong = checkShards(shards.left(colon), shards.mid(colon + 1).toInt());
                if (!wrong.isEmpty()) {
                    fprintf(stderr, "%s\n", qPrintable(wrong));
                    shardsRight = false;
                }
            }
        }
        return missing.isEmpty() && expected.isEmpty() && shardsRight ? 0 : 1;
    }

    // "tst_x ClassName [QtTest options]" runs one class; "tst_x A,B,C" runs those, in the order
    // they are registered, in one process (as a leak or a state left behind needs them);
    // "tst_x ClassName@k/n" runs the k-th of n shares of the class's rows.
    QList<QByteArray> only;
    QByteArray shardClass;
    int shard = 0, shardCount = 0;
    std::vector<char *> args(argv, argv + argc);
    if (args.size() > 1 && args[1][0] != '-') {
        if (QByteArray(args[1]).contains('@')) {
            if (!parseShard(args[1], &shardClass, &shard, &shardCount)) {
                fprintf(stderr, "%s is not Class@shard/count\n", args[1]);
                return 2;
            }
            only.append(shardClass);
        } else {
            only = QByteArray(args[1]).split(',');
        }
        args.erase(args.begin() + 1);
    }
    int appArgc = int(args.size());
    args.push_back(nullptr);

    std::unique_ptr<QCoreApplication> app(applicationFactory() ? applicationFactory()(appArgc, args.data())
                                                               : new QApplication(appArgc, args.data()));
    // A shard's rows follow the options, as QtTest takes them (in arguments of their own: the
    // application keeps its own).
    std::vector<char *> testArgs(args.begin(), args.begin() + appArgc);
    QList<QByteArray> shardRows;
    if (shardCount > 0) {
        QString error;
        shardRows = shardOf(rowsOf(shardClass, &error), shard, shardCount);
        if (!error.isEmpty()) {
            fprintf(stderr, "%s\n", qPrintable(error));
            return 2;
        }
        // Without function names QtTest would run them all.
        if (shardRows.isEmpty()) {
            printf("Shard %d of %d of %s has nothing to run.\n", shard, shardCount, shardClass.constData());
            return 0;
        }
        for (QByteArray &row : shardRows)
            testArgs.push_back(row.data());
    }
    const int testArgc = int(testArgs.size());
    for (int i = 1; i < testArgc; ++i)
        runArguments().append(QString::fromLocal8Bit(testArgs[i]));
    testArgs.push_back(nullptr);
    int failures = 0;
    int ran = 0;
    for (const Entry &entry : registry()) {
        if (!only.isEmpty() && !only.contains(QByteArray(entry.name)))
            continue;
        std::unique_ptr<QObject> test(entry.factory());
        failures += QTest::qExec(test.get(), testArgc, testArgs.data());
        ++ran;
    }
    if (!only.isEmpty() && ran < only.size()) {
        fprintf(stderr, "no test class named %s\n", only.join(" or ").constData());
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
