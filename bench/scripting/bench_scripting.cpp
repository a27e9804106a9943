// Script studies on live bars, spreadsheet recalculation and the guards of the script engine.
// Run from a Release build: QT_QPA_PLATFORM=offscreen bench_scripting

#include "bench/common/RandomWalkBars.h"
#include "marketdata/TACandles.h"
#include "scripting/RunningScriptRecord.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptHandlerGuard.h"
#include "scripting/ScriptIndicatorPlot.h"
#include "scripting/ScriptMenus.h"
#include "scripting/Spreadsheet.h"
#include "studies/IndicatorAttributes.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

namespace {

QString dataFile(const char *name)
{
    return QStringLiteral(VANTOREL_BENCH_DATA "/") + QLatin1String(name);
}

// The study's text, its curves in Float64Arrays as written or, when plain, in ordinary arrays
// (which the engine keeps on its collected heap), and a WeakMap as written or, when plain, a Map.
QString studyText(const char *name, bool plain)
{
    QFile file(dataFile(name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(file.readAll());
    if (plain) {
        text.replace(QStringLiteral("new Float64Array("), QStringLiteral("new Array("));
        text.replace(QStringLiteral("new WeakMap("), QStringLiteral("new Map("));
    }
    return text;
}

// One update of a script study on 5,000 bars: a tick changes the last bar, the study runs its
// script over the whole series and takes its curves back (what the chart asks 10 times a second).
void BM_StudyUpdate(benchmark::State &state, const char *file, bool plain)
{
    auto bars = randomWalkBars(int(state.range(0)));
    ScriptIndicatorPlot study(dataFile(file), studyText(file, plain), new hvta::IndicatorAttributes, nullptr);
    study.setSamples(bars);
    study.updateAll();
    if (study.curves().isEmpty() || study.isStopped()) {
        state.SkipWithError("the study did not load");
        return;
    }
    std::mt19937 rng(7);
    std::normal_distribution<double> step(0, 0.0002);
    for (auto _ : state) {
        bars->close.last() += step(rng);
        study.update(true);
    }
    state.SetLabel(QStringLiteral("%1%2, %3 bars")
                       .arg(QLatin1String(file), plain ? QStringLiteral(" in plain arrays (and a Map for a WeakMap)") : QString())
                       .arg(bars->size())
                       .toStdString());
}

// Paints the whole sheet (every cell read for its text and alignment) after a recalculation.
double paintSheet(Spreadsheet &sheet, QImage &image)
{
    sheet.recalculate();
    sheet.render(&image);
    return image.pixel(0, 0);
}

std::unique_ptr<Spreadsheet> shownSheet()
{
    auto sheet = std::make_unique<Spreadsheet>();
    // Tall and wide enough to show every cell.
    sheet->resize(26 * 110, 52 * 32 + 40);
    sheet->show();
    QApplication::processEvents();
    return sheet;
}

// (a) 52 running totals: B1 = A1, Bn = Bn-1 + An.
void BM_SheetRunningTotals(benchmark::State &state)
{
    auto sheet = shownSheet();
    for (int r = 0; r < 52; ++r) {
        sheet->setFormula(r, 0, QString::number(r + 1));
        sheet->setFormula(r, 1, r == 0 ? QStringLiteral("=$('A1')")
                                       : QStringLiteral("=$('B%1') + $('A%2')").arg(r).arg(r + 1));
    }
    QImage image(sheet->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        benchmark::DoNotOptimize(paintSheet(*sheet, image));
    if (sheet->item(51, 1)->data(Qt::DisplayRole).toString() != QLatin1String("1378"))
        state.SkipWithError("wrong total");
}

// (b) A Fibonacci column: A1 = A2 = 1, An = An-2 + An-1 up to A52.
void BM_SheetFibonacci(benchmark::State &state)
{
    auto sheet = shownSheet();
    sheet->setFormula(0, 0, QStringLiteral("1"));
    sheet->setFormula(1, 0, QStringLiteral("1"));
    for (int r = 2; r < 52; ++r)
        sheet->setFormula(r, 0, QStringLiteral("=$('A%1') + $('A%2')").arg(r - 1).arg(r));
    QImage image(sheet->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        benchmark::DoNotOptimize(paintSheet(*sheet, image));
    if (sheet->item(51, 0)->data(Qt::DisplayRole).toString() != QLatin1String("32951280099"))
        state.SkipWithError("wrong Fibonacci number");
}

// (c) 1,352 cells, each the sum of the previous row's 26-cell range (row 1 holds numbers).
void BM_SheetRangeRows(benchmark::State &state)
{
    auto sheet = shownSheet();
    for (int c = 0; c < 26; ++c)
        sheet->setFormula(0, c, QStringLiteral("1"));
    for (int r = 1; r < 52; ++r)
        for (int c = 0; c < 26; ++c)
            sheet->setFormula(r, c, QStringLiteral("=$('A%1:Z%1').reduce(function(a, b) { return a + b; }) / 26").arg(r));
    QImage image(sheet->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        benchmark::DoNotOptimize(paintSheet(*sheet, image));
    if (sheet->item(51, 25)->data(Qt::DisplayRole).toString() != QLatin1String("1"))
        state.SkipWithError("wrong range value");
}

// The Custom Studies menu of a folder of N study files (copies of the three studies).
void BM_StudyMenuEntries(benchmark::State &state)
{
    QTemporaryDir dir;
    const QStringList studies{"sma.js", "rsi.js", "bollinger.js"};
    for (int i = 0; i < state.range(0); ++i)
        QFile::copy(QStringLiteral(VANTOREL_BENCH_DATA "/") + studies.at(i % 3), dir.filePath(QStringLiteral("s%1.js").arg(i)));
    for (auto _ : state) {
        const auto entries = ScriptMenus::studyEntries({dir.path()}, ScriptEngine::LoadLimit);
        if (entries.size() != state.range(0) || entries.first().text == QLatin1String("undefined"))
            state.SkipWithError("studies not read");
        benchmark::DoNotOptimize(entries);
    }
}

// What a menu of N files cost with an engine a file.
void BM_StudyMenuEngineEachFile(benchmark::State &state)
{
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) {
            ScriptEngine engine(ScriptEngine::LoadLimit);
            benchmark::DoNotOptimize(engine.run(QStringLiteral("var obj = { name: 'x' };")));
        }
    }
}

// Entering and leaving a study's run in the record of running scripts, as each computation (every
// tick) does: the study's name copied into the mapped record, and the outer one (none) back.
void BM_RunningScriptScope(benchmark::State &state)
{
    QTemporaryDir dir;
    RunningScriptRecord record(dir.filePath(QStringLiteral("running-script")));
    const QByteArray name =
        RunningScriptRecord::nameOf(QStringLiteral("/home/trader/.config/Haverlund/Vantorel/indicators/bollinger.js"));
    if (!record.isOpen())
        state.SkipWithError("no record");
    for (auto _ : state) {
        const RunningScriptRecord::Scope scope(&record, name);
        benchmark::ClobberMemory();
    }
}

// A run nested in another: a study's update around its computation (the same name, nothing
// written) and a file a sheet script requires (another name, written and the outer one back).
void BM_RunningScriptScopeNested(benchmark::State &state, bool sameName)
{
    QTemporaryDir dir;
    RunningScriptRecord record(dir.filePath(QStringLiteral("running-script")));
    const QByteArray outer = RunningScriptRecord::nameOf(QStringLiteral("/home/trader/sheets/portfolio.js"));
    const QByteArray inner = sameName ? outer : RunningScriptRecord::nameOf(QStringLiteral("/home/trader/sheets/lib.js"));
    for (auto _ : state) {
        const RunningScriptRecord::Scope a(&record, outer);
        const RunningScriptRecord::Scope b(&record, inner);
        benchmark::ClobberMemory();
    }
}

// What a run pays to find the handlers of a script that has some: N functions with a try,
// a catch and a finally each (about 100 characters a function).
void BM_GuardHandlers(benchmark::State &state)
{
    QString program;
    for (int i = 0; i < state.range(0); ++i)
        program += QStringLiteral("function f%1(x) { try { return g(x + %1); } catch (e) { return -1; } finally { n++; } }\n")
                       .arg(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(ScriptHandlerGuard::program(program));
    state.SetBytesProcessed(state.iterations() * program.size() * 2);
    state.SetLabel(QStringLiteral("%1 characters").arg(program.size()).toStdString());
}


// Built-ins that the guards replace or wrap, in a guarded engine and in a bare one: the guards'
// price on ordinary calls.
const char kBuiltinSetup[] =
    "var numbers = []; for (var i = 0; i < 100000; i++) numbers[i] = i * 1.5;"
    "var records = []; for (var i = 0; i < 10000; i++)"
    "  records[i] = { time: 1700000000 + i, open: 1.1, high: 1.2, low: 1.0, close: 1.15, name: 'EUR/USD', tags: ['a', 'b'] };"
    "var text = 'abcabc'.repeat(20000);"
    "var target = { x: 1 }; var proxy = new Proxy(target, {});"
    "function* counter(n) { for (var i = 0; i < n; i++) yield i; }";

void BM_Builtin(benchmark::State &state, const char *expression, bool guarded)
{
    std::unique_ptr<QJSEngine> engine(guarded ? new ScriptEngine(60000) : new QJSEngine);
    auto evaluate = [&](const QString &text) {
        return guarded ? static_cast<ScriptEngine *>(engine.get())->run(text) : engine->evaluate(text);
    };
    evaluate(QString::fromLatin1(kBuiltinSetup));
    const QString program = QString::fromLatin1(expression);
    for (auto _ : state) {
        const QJSValue result = evaluate(program);
        if (result.isError()) {
            state.SkipWithError(qPrintable(result.toString()));
            return;
        }
        benchmark::DoNotOptimize(result);
    }
}

// What a new engine costs, bare and with the guards installed, up to its first run.
void BM_NewEngine(benchmark::State &state, bool guarded)
{
    for (auto _ : state) {
        std::unique_ptr<QJSEngine> engine(guarded ? new ScriptEngine(ScriptEngine::LoadLimit) : new QJSEngine);
        benchmark::DoNotOptimize(engine->evaluate(QStringLiteral("1")));
    }
}

// A chain of 10,000 promise reactions, all run before the run returns.
void BM_PromiseChain(benchmark::State &state)
{
    ScriptEngine engine(60000);
    const QString program = QStringLiteral(
        "var n = 0; var p = Promise.resolve(0); for (var i = 0; i < 10000; i++) p = p.then(function(v) { n++; return v + 1 }); n");
    for (auto _ : state) {
        engine.run(program);
        if (engine.run(QStringLiteral("n")).toInt() != 10000) {
            state.SkipWithError("the chain did not run");
            return;
        }
    }
}

// A for-of loop over an array of 1e6 elements, and over an iterator of a script's own, whose
// close the guard watches.
void BM_ForOf(benchmark::State &state, const char *iterable)
{
    ScriptEngine engine(60000);
    engine.run(QStringLiteral("var a = []; for (var i = 0; i < 1000000; i++) a.push(i);"
                              "function own() { var i = 0; return { [Symbol.iterator]() { return this; },"
                              " next() { return { done: i >= 1000000, value: i++ }; } }; }"));
    const QString program = QStringLiteral("var s = 0; for (var x of %1) s += x; s").arg(QLatin1String(iterable));
    for (auto _ : state) {
        if (engine.run(program).toNumber() != 499999500000.0) {
            state.SkipWithError("the loop did not run");
            return;
        }
    }
}

// WeakMap.set or get, WeakSet.add or has, of N keys that an array holds, on the guarded engine
// (the guards' own collections) and on a bare one (the engine's own, whose time grows with its
// size: capped at 30,000 keys, as 1,000,000 would take hours). A set makes a new collection.
void BM_WeakCollection(benchmark::State &state, const char *kind, const char *operation, bool guarded)
{
    std::unique_ptr<QJSEngine> engine(guarded ? new ScriptEngine(600000) : new QJSEngine);
    auto evaluate = [&](const QString &text) {
        return guarded ? static_cast<ScriptEngine *>(engine.get())->run(text) : engine->evaluate(text);
    };
    const int n = int(state.range(0));
    const bool isMap = qstrcmp(kind, "WeakMap") == 0;
    const QString fill = isMap ? QStringLiteral("for (var i = 0; i < keys.length; i++) c.set(keys[i], i);")
                               : QStringLiteral("for (var i = 0; i < keys.length; i++) c.add(keys[i]);");
    evaluate(QStringLiteral("var keys = []; for (var i = 0; i < %1; i++) keys.push({ i: i }); var c = new %2(); %3")
                 .arg(n).arg(QLatin1String(kind), fill));
    const bool filling = qstrcmp(operation, "set") == 0;
    const QString program = filling ? QStringLiteral("c = new %1(); %2 1").arg(QLatin1String(kind), fill)
                                    : isMap ? QStringLiteral("var s = 0; for (var i = 0; i < keys.length; i++) s += c.get(keys[i]); s === %1 * (%1 - 1) / 2 ? 1 : 0").arg(n)
                                            : QStringLiteral("var s = 0; for (var i = 0; i < keys.length; i++) s += c.has(keys[i]); s === %1 ? 1 : 0").arg(n);
    for (auto _ : state) {
        const QJSValue result = evaluate(program);
        if (result.toInt() != 1) {
            state.SkipWithError(qPrintable(result.toString()));
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// How long a run that the time limit (100 ms) stops takes in all: the overshoot of the stop.
void BM_StopAfterLimit(benchmark::State &state, const char *program)
{
    ScriptEngine engine(100);
    for (auto _ : state) {
        engine.run(QString::fromLatin1(program));
        if (!engine.wasInterrupted()) {
            state.SkipWithError("not stopped");
            return;
        }
    }
}

// What each study engine adds to the process: its address space (VmSize) and its resident
// memory (VmRSS), for six studies of the plain closes study on 5,000 bars, each updated once;
// with no limit, and under an address-space limit of 3 GiB, where the engines' stacks are
// sized to the room there is. Also the size the first engine's stacks got.
qint64 statusKiB(const char *name)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(QByteArray(name) + ':'))
            return line.mid(int(qstrlen(name)) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void BM_StudyEngineMemory(benchmark::State &state, int limitGiB)
{
#ifdef Q_OS_LINUX
    const int studies = 6;
    auto bars = randomWalkBars(5000);
    const QString text = QStringLiteral("var obj = { name: 'closes', curves: [{}], exec: function() { return [Plot.close()]; } };");
    struct rlimit was {};
    ::getrlimit(RLIMIT_AS, &was);
    if (limitGiB > 0) {
        struct rlimit limit = was;
        limit.rlim_cur = rlim_t(limitGiB) << 30;
        if (::setrlimit(RLIMIT_AS, &limit) != 0) {
            state.SkipWithError("cannot set the limit");
            return;
        }
    }
    for (auto _ : state) {
        std::vector<std::unique_ptr<ScriptIndicatorPlot>> made;
        const qint64 size = statusKiB("VmSize");
        const qint64 resident = statusKiB("VmRSS");
        for (int i = 0; i < studies; ++i) {
            made.push_back(std::make_unique<ScriptIndicatorPlot>(QString(), text, new hvta::IndicatorAttributes, nullptr));
            made.back()->setSamples(bars);
            made.back()->updateAll();
            if (made.back()->curves().isEmpty() || made.back()->isStopped()) {
                state.SkipWithError("a study did not run");
                break;
            }
        }
        state.counters["VmSize_MiB_per_study"] = double(statusKiB("VmSize") - size) / 1024 / studies;
        state.counters["VmRSS_MiB_per_study"] = double(statusKiB("VmRSS") - resident) / 1024 / studies;
        const ScriptEngine *first = made.front()->engine();
        state.counters["js_stack_MiB"] = double(ScriptEngineMemory::jsStackFor(first->maxElements())) / (1 << 20);
        state.counters["mark_stack_MiB"] = double(first->markStackSize()) / (1 << 20);
        state.counters["call_bound"] = first->maxElements();
    }
    ::setrlimit(RLIMIT_AS, &was);
#else
    state.SkipWithError("reads /proc/self/status");
#endif
}

} // namespace

BENCHMARK_CAPTURE(BM_Builtin, join_guarded, "numbers.join()", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, join_bare, "numbers.join()", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, stringify_guarded, "JSON.stringify(records)", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, stringify_bare, "JSON.stringify(records)", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, replace_guarded, "text.replace(/a/g, 'xy').length", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, replace_bare, "text.replace(/a/g, 'xy').length", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, proxy_get_guarded, "var s = 0; for (var i = 0; i < 100000; i++) s += proxy.x; s", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, proxy_get_bare, "var s = 0; for (var i = 0; i < 100000; i++) s += proxy.x; s", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, generator_guarded, "var s = 0; for (var v of counter(100000)) s += v; s", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, generator_bare, "var s = 0; for (var v of counter(100000)) s += v; s", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, regexp_guarded, "for (var i = 0; i < 10000; i++) new RegExp('a(b)c' + i); i", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, regexp_bare, "for (var i = 0; i < 10000; i++) new RegExp('a(b)c' + i); i", false)
    ->Unit(benchmark::kMillisecond);
// Objects made primitive, spreads, calls through apply and walks over arrays, which the guards
// of the engine's stack see.
BENCHMARK_CAPTURE(BM_Builtin, object_text_guarded, "var o = { toString: function () { return 'o'; } }, s;"
                  " for (var i = 0; i < 100000; i++) s = '' + o; s", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, object_text_bare, "var o = { toString: function () { return 'o'; } }, s;"
                  " for (var i = 0; i < 100000; i++) s = '' + o; s", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, spread_guarded, "var m = 0; for (var i = 0; i < 10; i++) m = Math.max(...numbers); m", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, spread_bare, "var m = 0; for (var i = 0; i < 10; i++) m = Math.max(...numbers); m", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, map_guarded, "var r; for (var i = 0; i < 100; i++) r = numbers.map(function (x) { return x + 1; }); r.length", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, map_bare, "var r; for (var i = 0; i < 100; i++) r = numbers.map(function (x) { return x + 1; }); r.length", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, parse_guarded, "JSON.parse('[' + '1.5,'.repeat(99999) + '1.5]').length", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, parse_bare, "JSON.parse('[' + '1.5,'.repeat(99999) + '1.5]').length", false)->Unit(benchmark::kMillisecond);
// Built-ins called a million times from a loop: what the stack check at each entry costs.
BENCHMARK_CAPTURE(BM_Builtin, math_max_guarded, "var m = 0; for (var i = 0; i < 1000000; i++) m = Math.max(m, i); m", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, math_max_bare, "var m = 0; for (var i = 0; i < 1000000; i++) m = Math.max(m, i); m", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, char_code_at_guarded,
                  "var c = 0; for (var i = 0; i < 1000000; i++) c += text.charCodeAt(i % 120000); c", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, char_code_at_bare,
                  "var c = 0; for (var i = 0; i < 1000000; i++) c += text.charCodeAt(i % 120000); c", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, bound_call_guarded,
                  "var f = Math.min.bind(null, 5), s = 0; for (var i = 0; i < 1000000; i++) s += f(i); s", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builtin, bound_call_bare,
                  "var f = Math.min.bind(null, 5), s = 0; for (var i = 0; i < 1000000; i++) s += f(i); s", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NewEngine, bare, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NewEngine, guarded, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PromiseChain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ForOf, array, "a")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ForOf, own_iterator, "own()")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StopAfterLimit, endless_reaction, "Promise.resolve().then(function() { for (;;) {} })")
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_StopAfterLimit, reaction_chain, "function step() { return Promise.resolve().then(step) } step()")
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_StopAfterLimit, shadowed_check,
                  "function __vantorelCheck() { f(0) } function f(n) { try { f(n + 1) } catch (e) { f(n + 1) } } f(0)")
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_StudyUpdate, sma200, "sma.js", false)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StudyUpdate, rsi14, "rsi.js", false)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StudyUpdate, bollinger20, "bollinger.js", false)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StudyUpdate, sma200_plain, "sma.js", true)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StudyUpdate, rsi14_plain, "rsi.js", true)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StudyUpdate, bollinger20_plain, "bollinger.js", true)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StudyUpdate, atr14_weakmap, "atr_weakmap.js", false)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StudyUpdate, atr14_map, "atr_weakmap.js", true)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WeakCollection, weakmap_set_guarded, "WeakMap", "set", true)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WeakCollection, weakmap_get_guarded, "WeakMap", "get", true)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WeakCollection, weakset_add_guarded, "WeakSet", "set", true)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WeakCollection, weakset_has_guarded, "WeakSet", "get", true)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WeakCollection, weakmap_set_engine, "WeakMap", "set", false)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WeakCollection, weakmap_get_engine, "WeakMap", "get", false)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WeakCollection, weakset_add_engine, "WeakSet", "set", false)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WeakCollection, weakset_has_engine, "WeakSet", "get", false)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StudyMenuEntries)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StudyMenuEngineEachFile)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunningScriptScope);
BENCHMARK_CAPTURE(BM_RunningScriptScopeNested, same_name, true);
BENCHMARK_CAPTURE(BM_RunningScriptScopeNested, other_name, false);
BENCHMARK(BM_SheetRunningTotals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SheetFibonacci)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SheetRangeRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuardHandlers)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StudyEngineMemory, no_limit, 0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StudyEngineMemory, limit_3GiB, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
