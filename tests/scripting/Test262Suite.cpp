/*
 * Finds the test files below a folder, reads flags, includes and the expected error from their
 * front matter, and runs them as scripts. The parts() method splits a large suite into pieces
 * whose fields fit the constructor's arguments, and the constructor loads one such piece together
 * with its harness files. From there runs() lists the plain and strict ways of running the cases,
 * and outcome() takes one of them. The assembled program ends in a call that marks it as
 * completed; verdict() weighs that mark, the script's result and the printed text.
 */
#include "Test262Suite.h"

#include "scripting/ScriptEngine.h"
#include "scripting/ScriptWatchdog.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJSEngine>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

QString textOf(const QString &path)
{
    QFile file(path);
    // An unreadable file gives a null string: such a test has no front matter and so no flags, and
    // such a harness file adds only a line break.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The lines of the front matter, the YAML between "/*---" and "---*/".
QStringList frontMatter(const QString &source)
{
    const int from = source.indexOf(QLatin1String("/*---"));
    const int to = source.indexOf(QLatin1String("---*/"), from);
    // Without an opening mark `from` is -1 and the second search starts at the last character, so
    // both positions are checked before they are used for cutting.
    if (from < 0 || to < 0)
        return {};
    return source.mid(from + 5, to - from - 5).split(QLatin1Char('\n'));
}

// A list of the front matter, written "key: [a, b]" or as "- a" lines below "key:".
QStringList listOf(const QStringList &lines, const QString &key)
{
    const QString head = key + QLatin1Char(':');
    for (int i = 0; i < lines.size(); ++i) {
        // The key must stand in the first column, so an indented key of the same name does not
        // match. The first match decides the result.
        if (!lines.at(i).startsWith(head))
            continue;
        const QString rest = lines.at(i).mid(head.size()).trimmed();
        QStringList items;
        if (rest.startsWith(QLatin1Char('['))) {
            // In "[async, raw]" the closing bracket is at 11, so ten characters from position 1
            // give "async, raw". Splitting "[]" yields one empty item, which is dropped.
            for (const QString &item : rest.mid(1, rest.indexOf(QLatin1Char(']')) - 1).split(QLatin1Char(',')))
                if (!item.trimmed().isEmpty())
                    items.append(item.trimmed());
            return items;
        }
        // Steps from the key's line to the one below it; the first line that is not an item ends
        // the list.
        for (++i; i < lines.size() && lines.at(i).trimmed().startsWith(QLatin1String("- ")); ++i)
            items.append(lines.at(i).trimmed().mid(2).trimmed());
        return items;
    }
    return {};
}

// The error type of a "negative:" block.
QString negativeType(const QStringList &lines)
{
    const int at = lines.indexOf(QRegularExpression(QStringLiteral("^negative:\\s*$")));
    // Without a "negative:" line `at` is -1 and the loop would start at the first line, hence the
    // check. The block lasts as long as its lines are indented.
    for (int i = at + 1; at >= 0 && i < lines.size() && lines.at(i).startsWith(QLatin1Char(' ')); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.startsWith(QLatin1String("type:")))
            return line.mid(5).trimmed();
    }
    return QString();
}

// What the host gives a test: print, and the call that the end of the test makes. Both live
// in a closure, so what a test does to the globals cannot fake a pass.
const char kHost[] = R"JS(
(function (global) {
    var passed = false;
    var printed = '';
    var define = Object.defineProperty;
    define(global, 'print', { value: function print(text) { printed += text + '\n'; }, writable: true, configurable: true });
    define(global, '__test262Passed', { value: function () { passed = true; } });
    return function () { return { passed: passed, printed: printed }; };
})
)JS";

// Tests that crash the plain engine (a fault of the engine): counted as failures there, not run.
const char *const kPlainCrashes[] = {
    "test/built-ins/Promise/all/resolve-throws-iterator-return-null-or-undefined.js",
    "test/built-ins/Promise/exception-after-resolve-in-thenable-job.js",
    "test/built-ins/Promise/race/resolve-throws-iterator-return-null-or-undefined.js",
    "test/built-ins/Promise/resolve/S25.4.4.5_A3.1_T1.js",
    // For-of closing an iterator whose return is no function (the guarded engine passes them).
    "test/language/statements/for-of/iterator-close-non-throw-get-method-is-null.js",
    "test/language/statements/for-of/iterator-close-non-throw-get-method-non-callable.js",
    "test/language/statements/for-of/iterator-close-throw-get-method-non-callable.js",
};

// The line break keeps a closing "//" comment of the test from swallowing the call, and the
// semicolon ends a last statement that has none.
const char kPassCall[] = "\n;__test262Passed();\n";
const char kAsyncComplete[] = "Test262:AsyncTestComplete";
const char kAsyncFailure[] = "Test262:AsyncTestFailure";

// The end of a run: a pass, or what went wrong.
QString verdict(const Test262Suite::Case &test, const QJSValue &result, const QJSValue &state)
{
    const bool passed = state.property(QStringLiteral("passed")).toBool();
    const QString printed = state.property(QStringLiteral("printed")).toString();
    // A test meant to fail passes only if it threw an error of exactly that name and never reached
    // the closing call. Any other error is reported as its own text.
    if (!test.negative.isEmpty()) {
        if (!passed && result.isError() && result.property(QStringLiteral("name")).toString() == test.negative)
            return QString();
        return passed ? QStringLiteral("no %1 thrown").arg(test.negative) : result.toString();
    }
    if (!passed || result.isError())
        return result.toString().isEmpty() ? QStringLiteral("did not complete") : result.toString();
    // Reaching the end of the script is not enough for an async test: it must also have printed
    // the completion text, and a failure text counts even beside it.
    if (test.async && (!printed.contains(QLatin1String(kAsyncComplete)) || printed.contains(QLatin1String(kAsyncFailure))))
        return printed.isEmpty() ? QStringLiteral("the async test did not finish") : printed.trimmed();
    return QString();
}

} // namespace

QVector<Test262Suite::Part> Test262Suite::parts(const QString &root, int most)
{
    QVector<Part> found;
    const QDir tests(QDir(root).filePath(QStringLiteral("test")));
    // A std::function, since the lambda calls itself for the subfolders. `most` must be at least
    // 1, as it is a divisor below.
    std::function<void(const QString &)> split = [&](const QString &part) {
        const QDir folder(tests.filePath(part));
        int count = 0;
        for (QDirIterator it(folder.path(), {QStringLiteral("*.js")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++count;
        if (count <= most) {
            if (count > 0)
                found.append({part, true, 0, 1});
            return;
        }
        const int own = folder.entryList({QStringLiteral("*.js")}, QDir::Files).size();
        // Rounds up: 250 own files with at most 100 each give (250 + 99) / 100 = 3 slices. A
        // folder without own files gives 0 and adds no part.
        const int slices = (own + most - 1) / most;
        for (int slice = 0; slice < slices; ++slice)
            found.append({part, false, slice, slices});
        for (const QString &sub : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            split(part.isEmpty() ? sub : part + QLatin1Char('/') + sub);
    };
    if (tests.exists())
        split(QString());
    return found;
}

Test262Suite::Test262Suite(const QString &root, const QString &part, bool subfolders, int slice, int slices)
    : m_root(root)
{
    QDirIterator it(QDir(root).filePath(QStringLiteral("test/") + part), {QStringLiteral("*.js")}, QDir::Files,
                    subfolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    QStringList paths;
    while (it.hasNext())
        paths.append(it.next());
    // The order of the folder's listing is not fixed.
    std::sort(paths.begin(), paths.end());
    // Both ends are computed by the same formula, so neighbouring slices meet without gap or
    // overlap: 250 files in 3 slices are cut at 83 and 166, giving 83, 83 and 84.
    if (slices > 1)
        paths = paths.mid(paths.size() * slice / slices, paths.size() * (slice + 1) / slices - paths.size() * slice / slices);
    const QDir top(root);
    for (const QString &path : paths) {
        Case test;
        // Relative to the root, so the name begins with "test/" like the entries of kPlainCrashes,
        // which are compared with it.
        test.name = top.relativeFilePath(path);
        test.source = textOf(path);
        const QStringList meta = frontMatter(test.source);
        const QStringList flags = listOf(meta, QStringLiteral("flags"));
        test.async = flags.contains(QLatin1String("async"));
        test.raw = flags.contains(QLatin1String("raw"));
        test.module = flags.contains(QLatin1String("module"));
        test.onlyStrict = flags.contains(QLatin1String("onlyStrict"));
        test.noStrict = flags.contains(QLatin1String("noStrict"));
        test.negative = negativeType(meta);
        // These come before the test's own includes, since program() joins the files in list
        // order.
        test.includes = QStringList{QStringLiteral("assert.js"), QStringLiteral("sta.js")};
        if (test.async)
            test.includes.append(QStringLiteral("doneprintHandle.js"));
        test.includes += listOf(meta, QStringLiteral("includes"));
        // Each harness file is read once and shared by the cases, also when it came out empty.
        for (const QString &include : qAsConst(test.includes))
            if (!m_harness.contains(include))
                m_harness.insert(include, textOf(top.filePath(QStringLiteral("harness/") + include)));
        m_cases.append(test);
    }
}

QVector<Test262Suite::Run> Test262Suite::runs() const
{
    QVector<Run> runs;
    for (int i = 0; i < m_cases.size(); ++i) {
        const Case &test = m_cases.at(i);
        if (!test.onlyStrict)
            runs.append({i, false});
        // A test without these flags gets two runs, the plain one first. Strict mode needs a line
        // put before the source, so a raw test has no such run.
        if (!test.noStrict && !test.raw)
            runs.append({i, true});
    }
    return runs;
}

QString Test262Suite::runName(const Run &run) const
{
    return m_cases.at(run.index).name + (run.strict ? QStringLiteral(" (strict)") : QString());
}

QString Test262Suite::program(const Case &test, bool strict) const
{
    // The directive counts only as the first statement of the program, so it goes before the
    // harness, which thereby runs strict too.
    QString text = strict ? QStringLiteral("'use strict';\n") : QString();
    // A raw test runs without the harness.
    for (const QString &include : test.raw ? QStringList() : test.includes)
        text += m_harness.value(include) + QLatin1Char('\n');
    return text + test.source + QLatin1String(kPassCall);
}

bool Test262Suite::crashesPlainEngine(const Run &run) const
{
    const QString &name = m_cases.at(run.index).name;
    return std::find(std::begin(kPlainCrashes), std::end(kPlainCrashes), name) != std::end(kPlainCrashes);
}

QString Test262Suite::outcome(const Run &run, bool guarded) const
{
    const Case &test = m_cases.at(run.index);
    if (!guarded && crashesPlainEngine(run))
        return QStringLiteral("crashes the plain engine");
    const QString text = program(test, run.strict);
    // A new engine for each run keeps changed globals from reaching the next test. The script
    // values are declared after it, so they are destroyed before it.
    std::unique_ptr<QJSEngine> engine(guarded ? new ScriptEngine(ScriptEngine::ConsoleLimit) : new QJSEngine);
    // Must precede the test, which needs print and the closing call. What remains in `state` is
    // the function that reads both results.
    QJSValue state = engine->evaluate(QString::fromLatin1(kHost)).call({engine->globalObject()});
    QJSValue result;
    if (guarded) {
        result = static_cast<ScriptEngine *>(engine.get())->run(text, test.name);
    } else {
        // The plain engine has no time limit of its own; its promise reactions are posted events.
        const quint64 ticket = ScriptWatchdog::instance().arm(engine.get(), ScriptEngine::ConsoleLimit);
        result = engine->evaluate(text, test.name);
        // Ends early on the prefix that the completion and failure texts share; a test that prints
        // neither is given up after 1000 rounds.
        for (int round = 0; test.async && round < 1000; ++round) {
            if (state.call().property(QStringLiteral("printed")).toString().contains(QLatin1String("Test262:Async")))
                break;
            QCoreApplication::sendPostedEvents();
        }
        if (ScriptWatchdog::instance().disarm(ticket))
            return QStringLiteral("stopped by the time limit");
    }
    // The state is read again here, so it includes what the event rounds printed.
    return verdict(test, result, state.call());
}
