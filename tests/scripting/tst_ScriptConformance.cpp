#include "common/TestMain.h"

#include "Test262Suite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Tests that the guarded engine fails for want of what the engine offers (see the README):
// - defining a property through a proxy whose target is a proxy: the engine hands a trap no
//   descriptor for {} and a completed one for others, and every guarded proxy has the trap;
// - strict tail calls 100,000 deep: the guard makes them ordinary calls, since the engine does
//   not check its interruption in a tail call.
const char *const kEngineLimited[] = {
    "test/built-ins/Proxy/defineProperty/trap-is-null-target-is-proxy.js",
    "test/built-ins/Proxy/defineProperty/trap-is-undefined-target-is-proxy.js",
    "test/language/statements/try/tco-catch-finally.js",
    "test/language/statements/try/tco-catch.js",
    "test/language/statements/try/tco-finally.js",
};

bool engineLimited(const QString &name)
{
    return std::find(std::begin(kEngineLimited), std::end(kEngineLimited), name) != std::end(kEngineLimited);
}

struct Outcomes
{
    QVector<QString> plain;
    QVector<QString> guarded;
};

// Every run on both engines, on a few threads; each run has engines of its own, so the order
// the threads take them in changes nothing.
Outcomes runAll(const Test262Suite &suite, const QVector<Test262Suite::Run> &runs)
{
    Outcomes outcomes{QVector<QString>(runs.size()), QVector<QString>(runs.size())};
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int i = next++; i < runs.size(); i = next++) {
            outcomes.plain[i] = suite.outcome(runs.at(i), false);
            outcomes.guarded[i] = suite.outcome(runs.at(i), true);
        }
    };
    std::vector<std::thread> threads;
    const int count = qBound(1, QThread::idealThreadCount() / 2, 4);
    for (int t = 0; t < count; ++t)
        threads.emplace_back(work);
    for (std::thread &thread : threads)
        thread.join();
    return outcomes;
}

} // namespace

class TestScriptConformance : public QObject
{
    Q_OBJECT

private slots:
    // The guards of the terminal's engine leave the language as it is: every conformance test
    // that passes on a plain engine passes on the guarded one, but for the few above, and so does
    // every test that ends a plain engine's process. The two parts of the suite lie in the folder
    // shared beside the source tree.
    // Each row is a part of at most a few hundred tests, which QtTest's watchdog times on its
    // own: a whole part of the suite ran past it on a busy machine. Small parts also deal evenly
    // over the class's shards.
    void guardsKeepTheLanguage_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("part");
        QTest::addColumn<bool>("subfolders");
        QTest::addColumn<int>("slice");
        QTest::addColumn<int>("slices");
        // The folders may be named in the environment, as for a work tree that has no shared
        // folder beside it.
        const QString roots[] = {
            QDir::cleanPath(qEnvironmentVariable("VANTOREL_TEST262_DIR", QStringLiteral(VANTOREL_TEST262_DIR))),
            QDir::cleanPath(qEnvironmentVariable("VANTOREL_TEST262_MORE_DIR", QStringLiteral(VANTOREL_TEST262_MORE_DIR)))};
        for (const QString &root : roots) {
            const QString name = QFileInfo(root).fileName();
            const auto parts = Test262Suite::parts(root, 250);
            if (parts.isEmpty())
                QTest::newRow(qPrintable(name)) << root << QString() << true << 0 << 1;
            for (const Test262Suite::Part &part : parts) {
                const QString files = part.subfolders ? QString()
                                      : part.slices == 1
                                          ? QStringLiteral(" (files)")
                                          : QStringLiteral(" (files %1 of %2)").arg(part.slice + 1).arg(part.slices);
                QTest::newRow(qPrintable(name + QStringLiteral(": ") + (part.path.isEmpty() ? QStringLiteral("all") : part.path) + files))
                    << root << part.path << part.subfolders << part.slice << part.slices;
            }
        }
    }

    void guardsKeepTheLanguage()
    {
        QFETCH(QString, root);
        QFETCH(QString, part);
        QFETCH(bool, subfolders);
        QFETCH(int, slice);
        QFETCH(int, slices);
        const Test262Suite suite(root, part, subfolders, slice, slices);
        if (!suite.isValid())
            QSKIP(qPrintable(QStringLiteral("No test262 suite in %1.").arg(root)));
        const QVector<Test262Suite::Run> runs = suite.runs();
        const Outcomes outcomes = runAll(suite, runs);
        int plainPasses = 0, guardedPasses = 0;
        QStringList strayed;
        for (int i = 0; i < runs.size(); ++i) {
            const bool plain = outcomes.plain.at(i).isEmpty();
            const bool guarded = outcomes.guarded.at(i).isEmpty();
            plainPasses += plain;
            guardedPasses += guarded;
            // A run that ends a plain engine's process is not run there; the guarded one passes it.
            const bool due = plain || suite.crashesPlainEngine(runs.at(i));
            if (due && !guarded && !engineLimited(suite.cases().at(runs.at(i).index).name))
                strayed.append(suite.runName(runs.at(i)) + QStringLiteral(": ") + outcomes.guarded.at(i).left(300));
        }
        qInfo("%d tests, %d runs: %d pass on a plain engine, %d on the guarded one", suite.cases().size(), runs.size(),
              plainPasses, guardedPasses);
        // Each run's outcome on both engines, to compare two builds run by run.
        const QString outcomesFolder = qEnvironmentVariable("VANTOREL_TEST262_OUTCOMES");
        if (!outcomesFolder.isEmpty()) {
            const QString tag = QString::fromLatin1(QTest::currentDataTag())
                                    .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
            QFile file(QDir(outcomesFolder).filePath(tag + QStringLiteral(".tsv")));
            QVERIFY2(QDir().mkpath(outcomesFolder) && file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file.fileName()));
            QTextStream out(&file);
            for (int i = 0; i < runs.size(); ++i) {
                out << suite.runName(runs.at(i)) << '\t' << (outcomes.plain.at(i).isEmpty() ? "pass" : "fail") << '\t'
                    << (outcomes.guarded.at(i).isEmpty() ? "pass" : "fail") << '\n';
            }
        }
        for (const QString &run : qAsConst(strayed))
            qWarning("Fails on the guarded engine only: %s", qPrintable(run));
        QVERIFY2(strayed.isEmpty(), qPrintable(QStringLiteral("%1 runs fail on the guarded engine only").arg(strayed.size())));
    }
};

VANTOREL_TEST_CLASS(TestScriptConformance)
#include "tst_ScriptConformance.moc"
