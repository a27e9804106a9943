#include "common/FileBytes.h"
#include "common/FileSizeLimit.h"
#include "common/TestMain.h"
#include "common/ThreadCpu.h"

#include "CatchingScripts.h"
#include "MisbehavingScripts.h"
#include "StackShapes.h"

#include "scripting/ScriptEngine.h"
#include "scripting/ScriptFiles.h"
#include "scripting/SheetFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <private/qjsvalue_p.h>
#include <private/qv4function_p.h>
#include <private/qv4functionobject_p.h>

// Reads back what a script asked for, re-entering its engine the way cell references do.
class Reentry : public QObject
{
    Q_OBJECT
public:
    explicit Reentry(ScriptEngine *engine) : m_engine(engine) {}
    Q_INVOKABLE QVariant eval(const QString &code) { return m_engine->run(code).toVariant(); }

private:
    ScriptEngine *m_engine;
};

// A long native call that, like an engine whose catch takes the interruption away, returns
// with the engine no longer interrupted.
class Forgetful : public QObject
{
    Q_OBJECT
public:
    explicit Forgetful(ScriptEngine *engine) : m_engine(engine) {}
    Q_INVOKABLE void wait(int milliseconds)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds)
            QThread::msleep(5);
        m_engine->setInterrupted(false);
    }

private:
    ScriptEngine *m_engine;
};

namespace {

// The bounded retries below take many seconds uninterrupted.
const QString kRetryInCatch = QString::fromLatin1(scriptingtest::kRetryInCatch) + QStringLiteral(" g(0)");
// The same declaration deep enough to be the endless one reported.
const QString kEndlessRetry =
    QString::fromLatin1(scriptingtest::kRetryInCatch).replace(QLatin1String("d>22"), QLatin1String("d>2000"));

} // namespace

class TestScriptEngine : public QObject
{
    Q_OBJECT

private slots:
    void endlessLoopIsInterruptedAndTheEngineRunsAgain_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("while") << QStringLiteral("while (true) {}");
        QTest::newRow("for") << QStringLiteral("for (;;) { var x = 1; }");
        QTest::newRow("recursion in a loop") << QStringLiteral("function f(){ while(1){} } f();");
    }

    void endlessLoopIsInterruptedAndTheEngineRunsAgain()
    {
        QFETCH(QString, program);
        ScriptEngine engine(200);
        const vantorel::test::ThreadCpuClock cpu;
        const QJSValue result = engine.run(program);
        QVERIFY2(cpu.usedMs() < 200 + scriptingtest::kStopCostMs, qPrintable(cpu.text()));
        QVERIFY(result.isError());
        QVERIFY(engine.wasInterrupted());
        QVERIFY(result.toString().contains(QStringLiteral("Script interrupted: it ran longer than 200 ms.")));
        // Not left interrupted: the next run works.
        QCOMPARE(engine.run(QStringLiteral("6*7")).toInt(), 42);
        QVERIFY(!engine.wasInterrupted());
    }

    void callOfAnEndlessFunctionIsInterrupted()
    {
        ScriptEngine engine(150);
        engine.run(QStringLiteral("function spin(){ for(;;){} }"));
        const QJSValue result = engine.call(engine.globalObject().property(QStringLiteral("spin")));
        QVERIFY(result.isError());
        QVERIFY(engine.wasInterrupted());
        QCOMPARE(engine.call(engine.run(QStringLiteral("(function(a){ return a + 1; })")), {QJSValue(1)}).toInt(), 2);
    }

    void nestedRunsShareTheOuterLimit()
    {
        ScriptEngine engine(200);
        auto *reentry = new Reentry(&engine);
        engine.globalObject().setProperty(QStringLiteral("R"), engine.newQObject(reentry));
        // The inner run finishes; the outer one goes on with its value.
        QCOMPARE(engine.run(QStringLiteral("R.eval('1+2') + 1")).toInt(), 4);
        // An endless inner run stops the whole run, and only once.
        const vantorel::test::ThreadCpuClock cpu;
        const QJSValue result = engine.run(QStringLiteral("var r = R.eval('while(true){}'); 5"));
        QVERIFY2(cpu.usedMs() < 200 + scriptingtest::kStopCostMs, qPrintable(cpu.text()));
        QVERIFY(result.isError());
        QVERIFY(engine.wasInterrupted());
        QCOMPARE(engine.run(QStringLiteral("R.eval('2*3')")).toInt(), 6);
    }

    void scriptsThatCatchTheInterruptionAreStopped_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("catch") << kRetryInCatch;
        QTest::newRow("finally") << QStringLiteral(
            "function g(d){ if (d>26) return 1; try { g(d+1); } finally { g(d+1); } } g(0)");
        QTest::newRow("arrow function") << QStringLiteral(
            "var g = (d) => { if (d>22) throw 1; try { return g(d+1); } catch(e) { return g(d+1); } }; g(0)");
        QTest::newRow("inside a template") << QStringLiteral(
            "`${(function g(d){ if (d>22) throw 1; try { return g(d+1); } catch(e) { return g(d+1); } })(0)}`");
        QTest::newRow("strict, nested try") << QStringLiteral(
            "'use strict'; function g(d){ if (d>22) throw 1; try { try { return g(d+1); } finally { g(d+1); } }"
            " catch(e) { return g(d+1); } } g(0)");
        QTest::newRow("endless") << kEndlessRetry + QStringLiteral(" g(0)");
        // Made from text while the script runs.
        for (const auto &row : scriptingtest::retryExpressions())
            QTest::newRow(("made: " + row.first).constData()) << row.second;
        // Neither a local nor a with-statement puts another function in the eval guard's place.
        QTest::newRow("made: eval beside the guard's name") << QStringLiteral(
            "(function(){ var __vantorelEval = function(s){ return s; };"
            " with ({ __vantorelEval: function(s){ return s; } }) return eval('%1 g(0)'); })()")
                                                                 .arg(QString::fromLatin1(scriptingtest::kRetryInCatch));
        QTest::newRow("made: endless, eval") << QStringLiteral("eval('%1 g(0)')").arg(kEndlessRetry);
        QTest::newRow("made: endless, new Function") << QStringLiteral("new Function('%1 return g(0)')()").arg(kEndlessRetry);
    }

    void scriptsThatCatchTheInterruptionAreStopped()
    {
        QFETCH(QString, program);
        ScriptEngine engine(150);
        const vantorel::test::ThreadCpuClock cpu;
        const QJSValue result = engine.run(program);
        // The error comes at the end of any run the limit hit: only the time the script took
        // says the catches did not keep it going (counted in this thread's own time).
        QVERIFY2(cpu.usedMs() < 150 + scriptingtest::kStopCostMs, qPrintable(cpu.text()));
        QVERIFY(result.isError());
        QVERIFY(engine.wasInterrupted());
        QCOMPARE(result.toString(), QStringLiteral("Error: Script interrupted: it ran longer than 150 ms."));
        // Not left interrupted, and handlers work as before.
        QCOMPARE(engine.run(QStringLiteral("try { throw 5; } catch (e) { e + 1 }")).toInt(), 6);
        QCOMPARE(engine.run(QStringLiteral("var log = []; try { log.push(1); } finally { log.push(2); } log.join()"))
                     .toString(),
                 QStringLiteral("1,2"));
        QVERIFY(!engine.wasInterrupted());
    }

    // A function declared by one run and called by another is stopped as well.
    void calledHandlerIsStopped()
    {
        ScriptEngine engine(150);
        engine.run(QString::fromLatin1(scriptingtest::kRetryInCatch));
        const vantorel::test::ThreadCpuClock cpu;
        const QJSValue result = engine.call(engine.globalObject().property(QStringLiteral("g")), {QJSValue(0)});
        QVERIFY2(cpu.usedMs() < 150 + scriptingtest::kStopCostMs, qPrintable(cpu.text()));
        QVERIFY(result.isError());
        QVERIFY(engine.wasInterrupted());
    }

    // The check the handlers call is the engine's and stays so.
    void handlerCheckCannotBeReplaced()
    {
        ScriptEngine engine(150);
        engine.run(QStringLiteral("var calls = 0; __vantorelCheck = function() { ++calls; };"
                                  "delete __vantorelCheck;"
                                  "try { Object.defineProperty(this, '__vantorelCheck', { value: function() { ++calls; } }); }"
                                  " catch (e) {}"));
        QCOMPARE(engine.run(QStringLiteral("try { throw 1; } catch (e) { 2 } calls")).toInt(), 0);
        QVERIFY(engine.run(QStringLiteral("'use strict'; __vantorelCheck = null;")).isError());
        const vantorel::test::ThreadCpuClock cpu;
        QVERIFY(engine.run(kRetryInCatch).isError());
        QVERIFY2(cpu.usedMs() < 150 + scriptingtest::kStopCostMs, qPrintable(cpu.text()));
    }

    // The check cannot be replaced on String.prototype either.
    void handlerCheckStaysOnStringPrototype()
    {
        ScriptEngine engine(150);
        QVERIFY(engine.run(QStringLiteral("'use strict'; String.prototype.__vantorelCheck = function() {};")).isError());
        QCOMPARE(engine.run(QStringLiteral("delete String.prototype.__vantorelCheck")).toBool(), false);
        QVERIFY(engine.run(QStringLiteral("Object.defineProperty(String.prototype, '__vantorelCheck', { value: 1 })")).isError());
        QCOMPARE(engine.run(QStringLiteral("typeof ''.__vantorelCheck")).toString(), QStringLiteral("function"));
    }

    // Scripts that froze or crashed the program end with an error, and the engine goes on;
    // nothing of them is left for the event loop, and the garbage collector copes with what is.
    void misbehavingScriptsEndWithAnError_data() { scriptingtest::addMisbehavingScripts(); }

    void misbehavingScriptsEndWithAnError()
    {
        QFETCH(QString, expression);
        QFETCH(bool, interrupted);
        QFETCH(int, limit);
        QFETCH(QString, error);
        ScriptEngine engine(limit);
        const QJSValue result = engine.run(QStringLiteral("var ran = 0; (%1)").arg(expression));
        QVERIFY(result.isError());
        QCOMPARE(engine.wasInterrupted(), interrupted);
        if (interrupted)
            QCOMPARE(result.toString(), QStringLiteral("Error: ") + scriptingtest::shortLimitStop());
        else
            QVERIFY2(result.toString().startsWith(error), qPrintable(result.toString().left(200)));
        // What the script left behind is collected (the engine's own WeakMap crashed there).
        engine.collectGarbage();
        QCoreApplication::processEvents();
        QCOMPARE(engine.run(QStringLiteral("Promise.resolve(6).then(function(v) { ran = v * 7; }); ran")).toInt(), 0);
        QCOMPARE(engine.run(QStringLiteral("ran")).toInt(), 42);
        QVERIFY(!engine.wasInterrupted());
    }

    // Work the engine did on its own stack without checking it, programs its compiler recursed
    // too deep on and built-ins that recursed through one another ended the program. Each runs
    // to its value or ends with an error, and the engine goes on.
    void stackShapesEndWithinTheStack_data() { scriptingtest::addStackShapes(); }

    void stackShapesEndWithinTheStack()
    {
        VANTOREL_ROW_IN_CHILD("TestScriptEngine");
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        ScriptEngine engine(scriptingtest::kStackShapeLimit);
        const QString text = engine.run(scriptingtest::shapeText(expression)).toString();
        QVERIFY2(text.startsWith(expected), qPrintable(text.left(300)));
        QVERIFY(!engine.wasInterrupted());
        engine.collectGarbage();
        QCOMPARE(engine.run(QStringLiteral("[6, 7].reduce(function(a, b) { return a * b; })")).toInt(), 42);
    }

    // Reactions run before the run returns, in the order the engine's promises ran them from the
    // event loop, and give the same values.
    void promisesAsBefore_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("chain") << QStringLiteral(
            "Promise.resolve(1).then(function(v){ log.push(v); return v + 1 }).then(function(v){ log.push(v) });");
        QTest::newRow("resolved with a promise and a thenable") << QStringLiteral(
            "Promise.resolve(1).then(function(v){ log.push(v); return new Promise(function(r){ r(2) }) })"
            ".then(function(v){ log.push(v) });"
            "new Promise(function(r){ r({ then: function(f){ log.push('thenable'); f(3) } }) }).then(function(v){ log.push(v) });");
        QTest::newRow("rejections and catch") << QStringLiteral(
            "Promise.reject(new Error('no')).then(function(){ log.push('not') }).catch(function(e){ log.push(e.message); throw 5 })"
            ".then(null, function(e){ log.push('again ' + e) });"
            "new Promise(function(){ throw 'thrown' }).catch(function(e){ log.push(e) });");
        QTest::newRow("catch that returns a value") << QStringLiteral(
            "Promise.reject(1).catch(e => 2).then(function(v){ log.push('fulfilled ' + v) }, function(e){ log.push('rejected ' + e) });"
            "Promise.reject(3).then(null, function(e){ return e + 1 }).then(function(v){ log.push('fulfilled ' + v) });");
        QTest::newRow("settled once") << QStringLiteral(
            "new Promise(function(res, rej){ res(1); res(2); rej(3) }).then(function(v){ log.push(v) }, function(e){ log.push('r' + e) });");
        QTest::newRow("all and race") << QStringLiteral(
            "Promise.all([1, Promise.resolve(2), { then: function(f){ f(3) } }]).then(function(v){ log.push(v.join('+')) });"
            "Promise.all([]).then(function(v){ log.push('empty ' + v.length) });"
            "Promise.all([1, Promise.reject('x')]).catch(function(e){ log.push('all ' + e) });"
            "Promise.race([new Promise(function(){}), Promise.resolve('first'), 'second']).then(function(v){ log.push(v) });");
        QTest::newRow("order of independent chains") << QStringLiteral(
            "var a = Promise.resolve('a'), b = Promise.resolve('b');"
            "a.then(function(v){ log.push(v + 1) }).then(function(){ log.push('a2') });"
            "b.then(function(v){ log.push(v + 1) }).then(function(){ log.push('b2') });");
        QTest::newRow("subclass") << QStringLiteral(
            "class P extends Promise {} var p = P.resolve(4).then(function(v){ log.push(v) });"
            "log.push((p instanceof P) + ' ' + (p instanceof Promise) + ' ' + (P.resolve(p) === p));");
        QTest::newRow("shape") << QStringLiteral(
            "log.push(typeof Promise, Promise.name, Promise.length, Promise.prototype.then.length,"
            " Object.prototype.toString.call(Promise.resolve()), Promise[Symbol.species] === Promise,"
            " Object.getOwnPropertyNames(Promise.prototype).sort().join('/'),"
            " Object.getOwnPropertyNames(Promise).sort().join('/'),"
            " Object.getOwnPropertyDescriptor(Promise, 'prototype').writable,"
            " Promise.resolve() instanceof Promise, Promise.resolve().constructor === Promise);"
            "try { Promise() } catch (e) { log.push(e.name) } try { new Promise(1) } catch (e) { log.push(e.name) }"
            "try { Promise.prototype.then.call({}) } catch (e) { log.push(e.name) }");
    }

    void promisesAsBefore()
    {
        QFETCH(QString, program);
        const QString text = QStringLiteral("var log = []; ") + program;
        QJSEngine plain;
        plain.evaluate(text);
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents();
        const QString expected = plain.evaluate(QStringLiteral("log.join()")).toString();
        ScriptEngine engine;
        engine.run(text);
        QCOMPARE(engine.run(QStringLiteral("log.join()")).toString(), expected);
    }

    // The functions a promise hands out are built-ins: no constructors, no prototype, no name.
    void handedOutFunctionsAreNoConstructors_data()
    {
        QTest::addColumn<QString>("capture");
        QTest::newRow("resolve") << QStringLiteral("new Promise(function(res) { f = res })");
        QTest::newRow("reject") << QStringLiteral("new Promise(function(res, rej) { f = rej })");
        QTest::newRow("capability executor")
            << QStringLiteral("Promise.resolve.call(function(e) { f = e; e(function() {}, function() {}) }, 1)");
        QTest::newRow("element of Promise.all")
            << QStringLiteral("var C = function(e) { return new Promise(e) };"
                              " C.resolve = function() { return { then: function(g) { f = g } } }; Promise.all.call(C, [1])");
    }

    void handedOutFunctionsAreNoConstructors()
    {
        QFETCH(QString, capture);
        ScriptEngine engine;
        const QString program = QStringLiteral("var f; %1; var made; try { new f(); made = 'made' } catch (e) { made = e.name }"
                                               " [typeof f, 'prototype' in f, f.name, made].join()")
                                    .arg(capture);
        QCOMPARE(engine.run(program).toString(), QStringLiteral("function,false,,TypeError"));
    }

    // A constructor called with an executor that is no function throws before it reads the
    // prototype of new.target.
    void executorCheckedBeforeNewTarget()
    {
        ScriptEngine engine;
        QCOMPARE(engine.run(QStringLiteral("var read = false; var target = function() {}.bind();"
                                           " Object.defineProperty(target, 'prototype', { get() { read = true; return {} } });"
                                           " var error; try { Reflect.construct(Promise, [1], target) } catch (e) { error = e.name }"
                                           " error + ' ' + read"))
                     .toString(),
                 QStringLiteral("TypeError false"));
        // With an executor the prototype is read, and taken.
        QCOMPARE(engine.run(QStringLiteral("var proto = Object.create(Promise.prototype); target = function() {}.bind();"
                                           " Object.defineProperty(target, 'prototype', { get() { read = true; return proto } });"
                                           " var p = Reflect.construct(Promise, [function() {}], target);"
                                           " (Object.getPrototypeOf(p) === proto) + ' ' + read"))
                     .toString(),
                 QStringLiteral("true true"));
    }

    // Where the engine's promises differed from the language: one resolved with itself is
    // rejected with a TypeError instead of staying pending.
    void promiseResolvedWithItselfIsRejected()
    {
        ScriptEngine engine;
        QCOMPARE(engine.run(QStringLiteral("var log = [], resolve; var p = new Promise(function(r){ resolve = r }); resolve(p);"
                                           " p.catch(function(e){ log.push(e.name) }); log.join()"))
                     .toString(),
                 QString());
        QCOMPARE(engine.run(QStringLiteral("log.join()")).toString(), QStringLiteral("TypeError"));
    }

    // Whatever takes the interruption away while the script runs, it comes back until the run
    // has returned.
    void interruptionHoldsUntilTheRunReturns()
    {
        ScriptEngine engine(150);
        auto *forgetful = new Forgetful(&engine);
        engine.globalObject().setProperty(QStringLiteral("F"), engine.newQObject(forgetful));
        const vantorel::test::ThreadCpuClock cpu;
        const QJSValue result = engine.run(QStringLiteral(
            "F.wait(400); var t = Date.now(); while (Date.now() - t < 30000) {} 'ran on'"));
        // In this thread's own time: the loop, not stopped, would use most of its half minute
        // even on a busy machine.
        QVERIFY2(cpu.usedMs() < 150 + scriptingtest::kStopCostMs, qPrintable(cpu.text()));
        QVERIFY(result.isError());
        QVERIFY(engine.wasInterrupted());
        QVERIFY(!engine.isInterrupted());
        QCOMPARE(engine.run(QStringLiteral("6*7")).toInt(), 42);
    }

    // The limit is wall-clock time: only a run that really took it (a stalled, busy machine)
    // may be interrupted, never a quick one by what an earlier run left behind.
    void quickRunsAreNotReportedAsInterrupted()
    {
        const int limit = 1000;
        ScriptEngine engine(limit);
        int stalled = 0;
        for (int i = 0; i < 200; ++i) {
            QElapsedTimer timer;
            timer.start();
            const QJSValue result = engine.run(QStringLiteral("%1 + 1").arg(i));
            if (engine.wasInterrupted()) {
                QVERIFY2(timer.elapsed() >= limit,
                         qPrintable(QStringLiteral("run %1 interrupted after %2 ms").arg(i).arg(timer.elapsed())));
                ++stalled;
                continue;
            }
            QCOMPARE(result.toInt(), i + 1);
        }
        QVERIFY2(stalled < 10, qPrintable(QString::number(stalled)));
    }

    // A compiled function stopped right after one of the engine's helpers returned handed the
    // helper's bare result to the built-in that called it, which took it for an object: a sort
    // whose comparison of long texts was stopped ended the program within a few dozen rounds.
    void functionsCalledOftenStayInterpreted()
    {
        ScriptEngine engine(5000);
        const QJSValue f = engine.run(QStringLiteral("(function (a, b) { return a < b ? -1 : (a > b ? 1 : 0); })"));
        QVERIFY(f.isCallable());
        for (int i = 0; i < 200; ++i)
            QCOMPARE(engine.call(f, {QJSValue(i), QJSValue(100)}).toInt(), i < 100 ? -1 : (i > 100 ? 1 : 0));
        QCOMPARE(engine.run(QStringLiteral("[3, 1, 2].sort(function (a, b) { return a - b; }).join()")).toString(),
                 QStringLiteral("1,2,3"));
        QV4::Value *value = QJSValuePrivate::getValue(&f);
        QVERIFY(value);
        const QV4::FunctionObject *function = value->as<QV4::FunctionObject>();
        QVERIFY(function && function->function());
        QVERIFY(function->function()->jittedCode == nullptr);
    }

    void comparisonsStoppedInTheMiddleEndNoProgram()
    {
        // Nearly all of each comparison is the engine's comparison of two long texts, so the
        // stop comes there in most rounds.
        ScriptEngine setup(60000);
        setup.run(QStringLiteral("var p = 'x'.repeat(8000), v = [];"
                                 " for (var i = 0; i < 3000; i++) v.push(p + Math.random());"
                                 " function order(a, b) { return a < b ? -1 : (a > b ? 1 : 0); }"));
        int stopped = 0;
        for (int round = 0; round < 60 && stopped < 30; ++round) {
            setup.setTimeLimit(20 + (round * 7) % 60);
            const QJSValue result = setup.run(QStringLiteral("var w = v.slice(); w.sort(order); w.length"));
            if (setup.wasInterrupted()) {
                QVERIFY(result.isError());
                ++stopped;
            } else {
                QCOMPARE(result.toInt(), 3000);
            }
        }
        QVERIFY2(stopped > 0, "no sort was stopped");
        setup.setTimeLimit(60000);
        QCOMPARE(setup.run(QStringLiteral("v.length")).toInt(), 3000);
    }

    void limitTexts_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("text");
        QTest::newRow("ms") << 250 << QStringLiteral("Script interrupted: it ran longer than 250 ms.");
        QTest::newRow("s") << 2000 << QStringLiteral("Script interrupted: it ran longer than 2 s.");
        QTest::newRow("fraction") << 1500 << QStringLiteral("Script interrupted: it ran longer than 1.5 s.");
    }

    void limitTexts()
    {
        QFETCH(int, limit);
        QFETCH(QString, text);
        ScriptEngine engine(limit);
        QCOMPARE(engine.interruptedText(), text);
    }

    void filesAreUtf8WithOneFinalLineEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("finalLineEnd");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("adds the missing line end") << QStringLiteral("return 1") << true << QByteArray("return 1\n");
        QTest::newRow("keeps the one there") << QStringLiteral("return 1\n") << true << QByteArray("return 1\n");
        QTest::newRow("as typed") << QStringLiteral("a\tb") << false << QByteArray("a\tb");
        QTest::newRow("utf-8 whatever the locale") << QStringLiteral("// \u00e9\u20ac\u65e5") << true
                                                   << QByteArray("// \xc3\xa9\xe2\x82\xac\xe6\x97\xa5\n");
    }

    void filesAreUtf8WithOneFinalLineEnd()
    {
        QFETCH(QString, text);
        QFETCH(bool, finalLineEnd);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("files-XXXXXX")));
        const QString path = dir.filePath(QStringLiteral("a.js"));
        QVERIFY(ScriptFiles::write(path, text, finalLineEnd));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        file.close();
        // Reading back and saving again changes nothing.
        bool ok = false;
        const QString back = ScriptFiles::read(path, &ok);
        QVERIFY(ok);
        QVERIFY(ScriptFiles::write(path, back, finalLineEnd));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }

    // The bytes of a file read as the file is: a script, and a sheet's pair of grid and script.
    void aFileReadsAsItsBytesDecode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("CR LF line ends") << QByteArray("a\tb\r\nc\r\n") << QStringLiteral("a\tb\nc\n");
        QTest::newRow("a lone CR goes too") << QByteArray("a\rb\r") << QStringLiteral("ab");
        QTest::newRow("utf-8") << QByteArray("\xc3\xa9\t\xe2\x82\xac") << QStringLiteral("\u00e9\t\u20ac");
        QTest::newRow("not utf-8") << QByteArray("x\xff") << QStringLiteral("x\ufffd");
        QTest::newRow("empty") << QByteArray() << QString();
    }

    void aFileReadsAsItsBytesDecode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(ScriptFiles::decode(bytes), text);
        QTemporaryDir dir(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("decode-XXXXXX")));
        for (const QString &name : {QStringLiteral("a.js"), QStringLiteral("a.tab")}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), qint64(bytes.size()));
        }
        bool ok = false;
        QCOMPARE(ScriptFiles::read(dir.filePath(QStringLiteral("a.js")), &ok), text);
        QVERIFY(ok);
        SheetFile::Content content;
        QString error;
        QVERIFY(SheetFile::read(dir.filePath(QStringLiteral("a.tab")), &content, &error));
        const SheetFile::Content inMemory = SheetFile::parse(bytes, &bytes);
        QCOMPARE(content.rows, inMemory.rows);
        QCOMPARE(content.rows.size(), text.count(QLatin1Char('\n')) + 1);
        QCOMPARE(content.script, text);
        QCOMPARE(inMemory.script, text);
        QVERIFY(content.hasScript && inMemory.hasScript);
        // Without the .js there is no script, either way.
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("a.js"))));
        QVERIFY(SheetFile::read(dir.filePath(QStringLiteral("a.tab")), &content, &error));
        QVERIFY(!content.hasScript);
        QVERIFY(!SheetFile::parse(bytes, nullptr).hasScript);
        // What a save writes reads back as the grid it was made of.
        QCOMPARE(SheetFile::parse(SheetFile::tabBytes(text), nullptr).rows, content.rows);
    }

    // The disk fills while a script is saved: the file is as it was, with no file beside it.
    void aScriptCutShortLeavesTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keep.js"));
        QVERIFY(ScriptFiles::write(path, QStringLiteral("var old = 1;"), true));
        const QByteArray before = bytesOf(path);
        QString error;
        bool written = true;
        {
            vantorel::test::FileSizeLimit limit(64);
            QVERIFY(limit.isActive());
            written = ScriptFiles::write(path, QStringLiteral("var x = 1;\n").repeated(100), true, &error);
        }
        QVERIFY(!written);
        QVERIFY(!error.isEmpty());
        QCOMPARE(bytesOf(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keep.js")});
    }

    void unreadableAndUnwritableFiles()
    {
        bool ok = true;
        QCOMPARE(ScriptFiles::read(QStringLiteral("/nonexistent/x.js"), &ok), QString());
        QVERIFY(!ok);
        QString error;
        QVERIFY(!ScriptFiles::write(QStringLiteral("/nonexistent/x.js"), QStringLiteral("x"), true, &error));
        QVERIFY(!error.isEmpty());
    }

    void scriptSuffix_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QStringLiteral("/a/test") << QStringLiteral("/a/test.js");
        QTest::newRow("js") << QStringLiteral("/a/test.js") << QStringLiteral("/a/test.js");
        QTest::newRow("other") << QStringLiteral("/a/test.txt") << QStringLiteral("/a/test.txt");
        QTest::newRow("dotted folder") << QStringLiteral("/a.b/test") << QStringLiteral("/a.b/test.js");
    }

    void scriptSuffix()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(ScriptFiles::withScriptSuffix(name), expected);
    }
};

VANTOREL_TEST_CLASS(TestScriptEngine)
#include "tst_ScriptEngine.moc"
