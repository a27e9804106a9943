/*
 * Runs small scripts through ScriptEngine to check that endless recursion, over-large patterns and
 * long proxy chains end as script errors and leave the engine usable, and that ordinary calls keep
 * their results. Most tests are table driven: a data slot supplies programs or patterns, and the
 * slot of the same name runs one row on a fresh engine. Expectations come from three places: fixed
 * texts, the constants of ScriptDepthGuard, and a plain QJSEngine given the same program. The long
 * proxy walks form the exception in control flow, since the parent process hands their rows to
 * child processes and reports what comes back.
 */
#include "common/TestMain.h"

#include "scripting/ScriptDepthGuard.h"
#include "scripting/ScriptEngine.h"
#include "StackShapes.h"

#include <QJSEngine>
#include <QTest>

namespace {

// The rows of TestScriptDepthGuard::proxyChainWalksEndTheScriptOnly: each an operation that walks
// a chain of proxies of a length.
struct ProxyChainRow
{
    // Names the row both to QtTest and to the child process that runs it, so tags have to be
    // unique and come out the same on each call of proxyChainRows().
    QString tag;
    // A JavaScript expression over the variable p, the outermost proxy. The test puts it inside
    // String(...), so it has to be an expression and not a statement; the for-in row wraps its
    // loop in a function for that reason.
    QString operation;
    // The number of proxies laid over the array [7]. At length 2, p is a proxy of a proxy of [7].
    int length;
    // The start of the text a finished walk gives, not the whole of it: "[object " leaves open
    // which class name follows.
    QString expected;
};
// Builds the table afresh on each call: nine operations at seven lengths, 63 rows. The data slot
// and the parent's list of child rows both come from here, so a row added here reaches both.
QVector<ProxyChainRow> proxyChainRows()
{
    QVector<ProxyChainRow> rows;
    // Each entry holds a label, the expression and the start of its result. The results follow
    // from the one-element array under the chain: its key is 0, its value is 7, and concat spreads
    // it to a length of 1.
    const QList<QStringList> operations = {
        {QStringLiteral("Object.prototype.toString"), QStringLiteral("Object.prototype.toString.call(p)"), QStringLiteral("[object ")},
        {QStringLiteral("concat"), QStringLiteral("[].concat(p).length"), QStringLiteral("1")},
        {QStringLiteral("Array.isArray"), QStringLiteral("Array.isArray(p)"), QStringLiteral("true")},
        {QStringLiteral("JSON.stringify"), QStringLiteral("JSON.stringify(p)"), QStringLiteral("[7]")},
        {QStringLiteral("Object.keys"), QStringLiteral("Object.keys(p).join()"), QStringLiteral("0")},
        {QStringLiteral("getPrototypeOf"), QStringLiteral("Object.getPrototypeOf(p) === Array.prototype"), QStringLiteral("true")},
        {QStringLiteral("in"), QStringLiteral("0 in p"), QStringLiteral("true")},
        {QStringLiteral("spread"), QStringLiteral("[...p].join()"), QStringLiteral("7")},
        {QStringLiteral("for-in"), QStringLiteral("(function(){ var k = []; for (var n in p) k.push(n); return k.join(); })()"),
         QStringLiteral("0")},
    };
    for (const QStringList &operation : operations) {
        // Lengths 1 to 3 are short enough to finish with a plain answer, while the longer ones may
        // end in other ways. The test compares the length with ScriptDepthGuard::MaxProxyDepth to
        // decide what it accepts. The label and length make the tag, as in "concat, 30".
        for (int length : {1, 2, 3, 30, 100, 1000, 1001})
            rows.append({QStringLiteral("%1, %2").arg(operation.at(0)).arg(length), operation.at(1), length, operation.at(2)});
    }
    return rows;
}

} // namespace

// QtTest pairs slots by name: it calls X_data() once to fill the table, then X() for each row.
// Renaming one slot of a pair without the other leaves the test without its rows.
class TestScriptDepthGuard : public QObject
{
    Q_OBJECT

private slots:
    // Recursions that ran the stack over inside the engine end with a RangeError, and the
    // engine goes on.
    void deepRecursionThrows_data()
    {
        // QFETCH looks a column up by this name and type, so the two have to agree with the fetch
        // in the test slot.
        QTest::addColumn<QString>("program");
        // Leaves a as 100,000 arrays, one inside the other. Building them takes no recursion; the
        // operation appended to this text is what has to go down through them.
        const QString nested = QStringLiteral("var a = []; for (var i = 0; i < 100000; i++) a = [a]; ");
        // Each proxy is the target of the next. A length above ScriptDepthGuard::MaxProxyDepth is
        // refused while the loop is still making the chain, so the operation appended after it is
        // then not reached.
        const QString proxies = QStringLiteral("var p = {}; for (var i = 0; i < 100000; i++) p = new Proxy(p, {}); ");
        // 30,000 groups nested in one another, well formed, so that a refusal is for the depth and
        // not for the syntax.
        const QString pattern = QStringLiteral("var deep = '('.repeat(30000) + ')'.repeat(30000); ");
        // The body starts another generator of the same kind before it reaches its own yield, so
        // no call of next() ever returns.
        QTest::newRow("generator next") << QStringLiteral("function* g(){ g().next(); yield 1 } g().next()");
        // The inner h.next() matters: return() on a generator that has not started finishes it
        // without running any of its body. Once h waits inside its try, h.return() runs the
        // finally block, which makes and returns another one.
        QTest::newRow("generator return")
            << QStringLiteral("function* g(){ try { yield 1 } finally { var h = g(); h.next(); h.return() } } var x = g(); x.next(); x.return()");
        // As with return, the generator has to be waiting inside its try before throw() can reach
        // the catch block, where the next one is started and thrown into.
        QTest::newRow("generator throw")
            << QStringLiteral("function* g(){ try { yield 1 } catch (e) { var h = g(); h.next(); h.throw(e) } } var x = g(); x.next(); x.throw(1)");
        QTest::newRow("JSON of nested arrays") << nested + QStringLiteral("JSON.stringify(a)");
        QTest::newRow("JSON of nested objects")
            << QStringLiteral("var o = {}; for (var i = 0; i < 100000; i++) o = { a: o }; JSON.stringify(o, null, 1)");
        // Each call of toJSON returns a fresh object around the same this, whose toJSON is then
        // called again. No object is met twice on the way down, so the check for cyclic structures
        // does not end it.
        QTest::newRow("JSON with a toJSON that nests")
            << QStringLiteral("JSON.stringify({ toJSON: function() { return { a: this } } })");
        // The replacer wraps each value in a new array, whose element goes to the replacer in turn
        // and is wrapped again: 1, [1], [[1]] and so on.
        QTest::newRow("JSON with a replacer that nests") << QStringLiteral("JSON.stringify(1, function(k, v) { return [v] })");
        // A property list picks keys of objects and leaves array elements alone, so the nested
        // arrays are still gone through in full.
        QTest::newRow("JSON with a property list") << nested + QStringLiteral("JSON.stringify(a, ['x'])");
        QTest::newRow("text of nested arrays") << nested + QStringLiteral("String(a)");
        QTest::newRow("join of nested arrays") << nested + QStringLiteral("a.join()");
        QTest::newRow("toLocaleString of nested arrays") << nested + QStringLiteral("a.toLocaleString()");
        QTest::newRow("get through proxies") << proxies + QStringLiteral("p.x");
        QTest::newRow("set through proxies") << proxies + QStringLiteral("p.x = 1");
        QTest::newRow("in through proxies") << proxies + QStringLiteral("'x' in p");
        QTest::newRow("keys through proxies") << proxies + QStringLiteral("Object.keys(p)");
        QTest::newRow("prototype through proxies") << proxies + QStringLiteral("Object.getPrototypeOf(p)");
        QTest::newRow("call through proxies")
            << QStringLiteral("var f = function() { return 1 }; for (var i = 0; i < 100000; i++) f = new Proxy(f, {}); f()");
        // A handler is no part of a proxy's chain of targets, so this is not stopped while it is
        // made. Reading h.x looks for a get trap on the handler, itself a proxy with a handler of
        // that kind, and so recurses through the handlers.
        QTest::newRow("handlers that are proxies")
            << QStringLiteral("var h = {}; for (var i = 0; i < 100000; i++) h = new Proxy({}, h); h.x");
        QTest::newRow("revocable proxies")
            << QStringLiteral("var p = {}; for (var i = 0; i < 100000; i++) p = Proxy.revocable(p, {}).proxy; p.x");
        // Each proxy's target is an ordinary object, so no chain of targets grows longer than one.
        // The depth lies in the lookup of x, which passes from object to prototype to target 5,000
        // times.
        QTest::newRow("prototypes that are proxies")
            << QStringLiteral("var o = {}; for (var i = 0; i < 5000; i++) o = Object.create(new Proxy(o, {})); o.x");
        QTest::newRow("new RegExp") << pattern + QStringLiteral("new RegExp(deep)");
        QTest::newRow("RegExp called") << pattern + QStringLiteral("RegExp(deep, 'g')");
        QTest::newRow("compile") << pattern + QStringLiteral("/a/.compile(deep)");
        QTest::newRow("match") << pattern + QStringLiteral("'x'.match(deep)");
        // The pattern comes from an object's toString, so its text is not known until the argument
        // has been converted. A check of string arguments alone would not see it.
        QTest::newRow("search") << pattern + QStringLiteral("'x'.search({ toString: function() { return deep } })");
        // Here the pattern is part of source text and no RegExp function is called by the script,
        // so the refusal has to come from the handling of literals.
        QTest::newRow("literal made by eval") << pattern + QStringLiteral("eval('/' + deep + '/')");
        QTest::newRow("literal made by Function") << pattern + QStringLiteral("Function('return /' + deep + '/')()");
        // Operations that go down a chain of proxies inside the engine, with no trap between two.
        const QString million = QStringLiteral("for (var p = [], i = 0; i < 1e6; i++) p = new Proxy(p, {}); ");
        QTest::newRow("Array.isArray through a million proxies") << million + QStringLiteral("Array.isArray(p)");
        // The chain is passed as the replacer. JSON.stringify has to find out whether a replacer
        // that is no function is an array, and that question goes down the targets.
        QTest::newRow("JSON with a replacer through a million proxies") << million + QStringLiteral("JSON.stringify(0, p)");
        QTest::newRow("concat through a million proxies") << million + QStringLiteral("[].concat(p)");
        // map asks whether its receiver is an array before it creates the result, which again goes
        // down the targets.
        QTest::newRow("map through a million proxies") << million + QStringLiteral("Array.prototype.map.call(p, String)");
        QTest::newRow("a million revocable proxies")
            << QStringLiteral("for (var p = [], i = 0; i < 1e6; i++) p = Proxy.revocable(p, {}).proxy; Array.isArray(p)");
        QTest::newRow("a million proxies of functions")
            << QStringLiteral("for (var p = function() {}, i = 0; i < 1e6; i++) p = new Proxy(p, {}); Array.isArray(p)");
        // Captures a match keeps on the native stack.
        const QString groups = QStringLiteral("var many = '()'.repeat(4e5); ");
        // These groups lie side by side, so the pattern is only one level deep and the bound on
        // nesting does not apply. The count of capturing groups is what refuses it.
        QTest::newRow("match of 400,000 groups") << groups + QStringLiteral("''.match(many)");
        QTest::newRow("compile of 400,000 groups") << groups + QStringLiteral("var r = /a/; r.compile(many); r.exec('')");
        // Each group gets a name of its own from i, since a repeated name would be a SyntaxError
        // and not the RangeError the test expects.
        QTest::newRow("RegExp of 400,000 named groups")
            << QStringLiteral("var names = ''; for (var i = 0; i < 4e5; i++) names += '(?<n' + i + '>)'; new RegExp(names).exec('')");
        QTest::newRow("search of 400,000 groups") << groups + QStringLiteral("'x'.search(many)");
        QTest::newRow("literal of 400,000 groups by eval") << groups + QStringLiteral("eval('/' + many + '/').exec('')");
    }

    // Runs each program twice on one engine: first uncaught, then inside a script's own try. The
    // second run also shows that the first left the engine able to run the same thing again.
    void deepRecursionThrows()
    {
        QFETCH(QString, program);
        // The large limit leaves the guards time to answer. The test accepts no interruption, so a
        // limit reached on a slow machine would fail the row.
        ScriptEngine engine(60000);
        const QJSValue result = engine.run(program);
        QVERIFY2(result.toString().startsWith(QStringLiteral("RangeError: ")), qPrintable(result.toString().left(200)));
        // A RangeError text alone is not enough: the run must have ended by an error thrown in the
        // script and not by the engine being interrupted.
        QVERIFY(!engine.wasInterrupted());
        // The script has to be able to catch the error like any other. The value of the whole try
        // statement is the result, so 'made' would mean that the program ran through without an
        // error.
        QCOMPARE(engine.run(QStringLiteral("try { %1; 'made' } catch (e) { e.name }").arg(program)).toString(),
                 QStringLiteral("RangeError"));
        // Makes a small pattern and a small proxy afterwards, the two things the guards may
        // refuse, to see that an earlier refusal does not stick to later calls.
        QCOMPARE(engine.run(QStringLiteral("JSON.stringify([new RegExp('(a)').source, new Proxy({ b: 2 }, {}).b])")).toString(),
                 QStringLiteral("[\"(a)\",2]"));
    }

    // However a regular expression is made from a text, one whose groups nest deeper than the
    // bound, or has more capturing groups than the bound, is refused with the error its literal
    // gets in a file.
    void everyPatternRefusedAsALiteral_data()
    {
        QTest::addColumn<QString>("making");
        QTest::addColumn<QString>("deep");
        QTest::addColumn<QString>("atBound");
        QTest::addColumn<QString>("refusal");
        // The smallest depth that is refused: 1001 for a bound of 1000, as the expected message
        // says. Rows this close to the bound catch a comparison that is off by one.
        const int over = ScriptDepthGuard::MaxPatternDepth + 1;
        const QString deep = QStringLiteral("(").repeated(over) + QStringLiteral(")").repeated(over);
        // 10,001 empty groups, one more than the bound of 10,000. They are side by side, so the
        // nesting is one deep and only the count can refuse them.
        const QString many = QStringLiteral("()").repeated(ScriptDepthGuard::MaxCapturingGroups + 1);
        QString named;
        // The loop includes its upper end, so it writes the groups n0 to n10000, which are 10,001.
        for (int i = 0; i <= ScriptDepthGuard::MaxCapturingGroups; ++i)
            named += QStringLiteral("(?<n%1>)").arg(i);
        // Each shape holds a label, a pattern just over a bound, the same pattern at the bound,
        // and the refusal. Cutting the first and last characters takes the outer pair off the
        // nested one, 1001 to 1000 levels; mid(2) takes one "()" off the others, 10,001 to 10,000
        // groups. The text put before the third shape adds no capturing group: its parentheses are
        // non-capturing, lookaheads, escaped or in a class. An empty pattern at the bound makes
        // the test stop after the refusal.
        const QList<QStringList> shapes = {
            {QStringLiteral("nested"), deep, deep.mid(1, deep.size() - 2),
             QStringLiteral("RangeError: RegExp: a pattern with groups 1001 deep is more than one call may compile (1000).")},
            {QStringLiteral("capturing"), many, many.mid(2),
             QStringLiteral("RangeError: RegExp: a pattern with 10001 capturing groups is more than one call may compile (10000).")},
            {QStringLiteral("capturing among others"),
             QStringLiteral("(?:a)(?=b)(?!c)\\(\\)[()]").repeated(100) + many,
             QStringLiteral("(?:a)(?=b)(?!c)\\(\\)[()]").repeated(100) + many.mid(2),
             QStringLiteral("RangeError: RegExp: a pattern with 10001 capturing groups is more than one call may compile (10000).")},
            // (At the bound these are more than the engine's compiler takes: it refuses them itself.)
            {QStringLiteral("named"), named, QString(),
             QStringLiteral("RangeError: RegExp: a pattern with 10001 capturing groups is more than one call may compile (10000).")},
        };
        // Crosses one way of making an expression with all four shapes, so the 13 calls below give
        // 52 rows. The script reads the pattern from the global deep, which lets one expression
        // serve both over the bound and at it.
        const auto rows = [&](const char *name, const char *making) {
            for (const QStringList &shape : shapes)
                QTest::addRow("%s, %s", name, qPrintable(shape.at(0)))
                    << QString::fromLatin1(making) << shape.at(1) << shape.at(2) << shape.at(3);
        };
        rows("new RegExp", "new RegExp(deep)");
        rows("RegExp called", "RegExp(deep, 'g')");
        rows("an object's text", "new RegExp({ toString: function() { return deep } })");
        // Reaches the constructor without a new expression, with the arguments taken from an
        // array.
        rows("Reflect.construct", "Reflect.construct(RegExp, [deep])");
        // The derived class has no constructor of its own, so the implicit one passes the pattern
        // on to RegExp through super.
        rows("a subclass", "new (class extends RegExp {})(deep)");
        rows("compile", "/a/.compile(deep)");
        rows("match", "'x'.match(deep)");
        rows("search", "'x'.search({ toString: function() { return deep } })");
        // Called through a comma expression, eval runs in the global scope. The literal is in the
        // text it is given, as with Function below.
        rows("indirect eval", "(0, eval)('/' + deep + '/')");
        rows("Function", "Function('return /' + deep + '/')()");
        // With constructor undefined, split builds its splitter with the default RegExp. The
        // receiver has no Symbol.match and is no regular expression, so the pattern is the text
        // its toString gives.
        rows("split of an object's text",
             "RegExp.prototype[Symbol.split].call({ constructor: undefined, flags: '', toString: function() { return deep } }, 'x')");
        // A species of null also selects the default constructor. Symbol.match being true makes
        // the object count as a regular expression, so the pattern is read from source and not
        // from toString.
        rows("split of an object's source",
             "RegExp.prototype[Symbol.split].call({ constructor: { [Symbol.species]: null },"
             " [Symbol.match]: true, source: deep, flags: 'g' }, 'x')");
        // Both steps at once: a truthy Symbol.match leads to source, and source still has to be
        // converted to a string before its groups can be counted.
        rows("split of a source that is an object",
             "RegExp.prototype[Symbol.split].call({ constructor: undefined, [Symbol.match]: 1,"
             " source: { toString: function() { return deep } }, flags: '' }, 'x')");
    }

    void everyPatternRefusedAsALiteral()
    {
        QFETCH(QString, making);
        QFETCH(QString, deep);
        QFETCH(QString, atBound);
        QFETCH(QString, refusal);
        ScriptEngine engine;
        // The literal goes first and has to match the whole expected message. It then serves as
        // the measure for the row's own way of making the expression.
        const QString literal = engine.run(QStringLiteral("/%1/").arg(deep)).toString();
        QCOMPARE(literal, refusal);
        engine.globalObject().setProperty(QStringLiteral("deep"), deep);
        // The same but for the name of the built-in that refuses it.
        const QString refused = engine.run(QStringLiteral("try { String(%1) } catch (e) { String(e) }").arg(making)).toString().left(200);
        QVERIFY2(refused.startsWith(QStringLiteral("RangeError: ")), qPrintable(refused));
        // Built-ins put their own name before ": a pattern", so the comparison starts there and
        // covers the count and the bound. Cutting the text to 200 characters keeps a pattern that
        // was wrongly accepted from filling the report.
        QCOMPARE(refused.mid(refused.indexOf(QStringLiteral(": a pattern"))), literal.mid(literal.indexOf(QStringLiteral(": a pattern"))));
        // At the bound the same way compiles, and a match keeps every group.
        if (atBound.isEmpty())
            return;
        // Replaces the global under the same name, so that the unchanged expression now makes the
        // pattern at the bound.
        engine.globalObject().setProperty(QStringLiteral("deep"), atBound);
        QVERIFY2(!engine.run(making).isError(), qPrintable(engine.run(making).toString()));
        // Executes the pattern as well as compiling it, since captures take up room during a
        // match. A null result passes too: the mixed shape needs an "a" and finds none in the
        // empty text.
        QVERIFY(!engine.run(QStringLiteral("/%1/.exec('')").arg(atBound)).isError());
    }

    // The guarded built-ins give what the engine's gave.
    void otherCallsAsBefore_data()
    {
        QTest::addColumn<QString>("program");
        // Each program is also its row's name. Neighbouring strings without a comma between them
        // are one program, so a comma dropped here would quietly join two rows. Engine errors are
        // mostly caught and reduced to e.name, which leaves the wording of a message out of the
        // comparison.
        for (const char *program : {
                 // JSON.stringify
                 "JSON.stringify({ a: [1, 'x', null, true, { b: undefined, c: function() {} }], d: -0, e: 1e21, f: NaN })",
                 "JSON.stringify([undefined, function() {}, Symbol()])", "JSON.stringify(undefined)", "JSON.stringify(function() {})",
                 "JSON.stringify('\\u2028\\n\"\\\\\\u0001\\ud800')", "JSON.stringify({ '\\n': 1, 2: 3, b: 4, 1: 5 })",
                 "JSON.stringify([new Number(3), new String('s'), new Boolean(false), Object(Symbol())])",
                 "JSON.stringify({ a: [1, { b: 2 }], c: {} , d: [] }, null, 2)", "JSON.stringify([[1, [2]], {}], null, '--')",
                 "JSON.stringify({ a: 1, b: [2] }, null, 20)", "JSON.stringify({ a: 1 }, null, 'abcdefghijklmnop')",
                 "JSON.stringify({ a: 1 }, null, new Number(3))", "JSON.stringify({ a: 1 }, null, new String('\\t'))",
                 "JSON.stringify({ a: 1 }, null, -1)", "JSON.stringify({ a: 1 }, null, true)",
                 "JSON.stringify({ d: new Date(0) })", "JSON.stringify({ toJSON: function(k) { return 'key ' + k } })",
                 "JSON.stringify({ a: { toJSON: function(k) { return k + '!' } } })",
                 "JSON.stringify({ a: 1, b: 'x', c: [1, 2] }, function(k, v) { return typeof v === 'number' ? v * 2 : v })",
                 "JSON.stringify({ a: 1, b: 2 }, function(k, v) { return k === 'a' ? undefined : v })",
                 "JSON.stringify({ b: 1, a: 2 }, ['b', 'a', 'b'])",
                 "JSON.stringify({ 1: 1, a: 2 }, [1, new String('a')])", "JSON.stringify(new Proxy({ a: 1 }, {}))",
                 "JSON.stringify({ get a() { return 5 } })",
                 "JSON.stringify(Object.create({ inherited: 1 }, { own: { value: 2, enumerable: true }, hidden: { value: 3 } }))",
                 "var o = {}; o.o = o; try { JSON.stringify(o) } catch (e) { e.name }",
                 "var a = []; a.push(a); try { JSON.stringify(a) } catch (e) { e.name }",
                 "var shared = { x: 1 }; JSON.stringify([shared, shared, { s: shared }])",
                 "JSON.stringify.name + JSON.stringify.length",
                 // Proxies
                 "var log = []; var p = new Proxy({ a: 1 }, { get: function(t, k, r) { log.push(String(k)); return Reflect.get(t, k, r) } });"
                 " p.a + p.b + ' ' + log.join()",
                 "var p = new Proxy({}, { set: function(t, k, v) { t[k] = v * 2; return true } }); p.x = 2; p.x",
                 "var p = new Proxy({}, { has: function() { return true } }); ('z' in p) + ' ' + ('z' in new Proxy({}, {}))",
                 "Object.keys(new Proxy({ a: 1, b: 2 }, { ownKeys: function() { return ['b', 'a'] } })).join()",
                 "var f = new Proxy(function(a) { return a + 1 }, {}); f(1) + new Proxy(function(a) { this.a = a }, {}).length",
                 "var F = new Proxy(function(a) { this.a = a }, { construct: function(t, args) { return { a: args[0] * 3 } } }); new F(2).a",
                 "var f = new Proxy(function() { return 1 }, { apply: function(t, th, args) { return args.length } }); f(1, 2, 3)",
                 "typeof new Proxy(function() {}, {}) + typeof new Proxy({}, {}) + typeof Proxy",
                 "Proxy.name + Proxy.length + Proxy.revocable.name + Proxy.revocable.length + ('prototype' in Proxy)",
                 "try { Proxy({}, {}) } catch (e) { e.name }", "try { new Proxy(1, {}) } catch (e) { e.name }",
                 "try { new Proxy({}, null) } catch (e) { e.name }",
                 "var r = Proxy.revocable({ a: 1 }, {}); var before = r.proxy.a; r.revoke(); try { r.proxy.a } catch (e) { before + e.name }",
                 "var p = new Proxy({}, { get: 5 }); try { p.x } catch (e) { e.name }",
                 "var p = new Proxy({}, { get: null }); p.x === undefined",
                 "var t = {}; Object.defineProperty(t, 'c', { value: 1 }); var p = new Proxy(t, { get: function() { return 2 } });"
                 " try { p.c } catch (e) { e.name }",
                 "var h = {}; var p = new Proxy({ a: 1 }, h); var before = p.a; h.get = function() { return 'late' }; before + p.a",
                 "Array.isArray(new Proxy([], {})) + ' ' + (new Proxy([], {}) instanceof Array)",
                 "Object.getOwnPropertyDescriptor(this, 'Proxy').enumerable + ' ' + Object.getOwnPropertyDescriptor(this, 'Proxy').writable",
                 // Regular expressions
                 "new RegExp('a+', 'g').exec('caab')[0] + RegExp('b').test('abc') + RegExp('x', 'i').flags",
                 "var r = /a/g; (RegExp(r) === r) + ' ' + (new RegExp(r) === r) + ' ' + new RegExp(r, 'i').flags",
                 "typeof RegExp + RegExp.name + RegExp.length + (/a/ instanceof RegExp) + (/a/.constructor === RegExp)",
                 "(RegExp.prototype.constructor === RegExp) + ' ' + (Object.getPrototypeOf(/a/) === RegExp.prototype)",
                 "class R extends RegExp { m() { return 'mine' } } var r = new R('a'); r.m() + (r instanceof R) + r.test('a')",
                 "String(new RegExp()) + String(new RegExp(undefined)) + String(RegExp(null)) + new RegExp({ toString() { return 'o' } })",
                 "try { new RegExp('(') } catch (e) { e.name }", "try { new RegExp(Symbol()) } catch (e) { e.name }",
                 "/(a)(b)/.test('xab'); [RegExp.$1, RegExp.$2, RegExp.lastMatch].join()",
                 "RegExp[Symbol.species] === RegExp",
                 "var r = /a/; r.compile('b', 'g'); r.source + r.flags + r.test('b')",
                 "'abc'.match('b').index + ' ' + 'abc'.match(/c/)[0] + ' ' + 'abc'.match() + ' ' + 'a.c'.match('.').index",
                 "'abc'.search('c') + ' ' + 'abc'.search(/b/) + ' ' + 'a1'.search({ toString() { return '\\\\d' } }) + 'x'.search()",
                 "try { String.prototype.match.call(null, 'a') } catch (e) { e.name }",
                 "var n = 0; var o = { constructor: undefined, flags: 'i', toString() { ++n; return 'B' } };"
                 " RegExp.prototype[Symbol.split].call(o, 'aBcbd').join('|') + n",
                 "var read = []; var o = { constructor: undefined, get [Symbol.match]() { read.push('match'); return true },"
                 " get source() { read.push('source'); return '-' }, get flags() { read.push('flags'); return 'g' } };"
                 " RegExp.prototype[Symbol.split].call(o, 'a-b-c', 2).join() + ' ' + read.join()",
                 "RegExp.prototype[Symbol.split].call({ constructor: undefined, [Symbol.match]: true, flags: '' }, 'ab').join()",
                 "RegExp.prototype[Symbol.split].call({ constructor: undefined, flags: '', toString() { return '\\\\d' } }, 'a1b2c').join()",
                 "try { RegExp.prototype[Symbol.split].call({ constructor: undefined, toString() { return '(' } }, 'x') } catch (e) { e.name }",
                 "try { RegExp.prototype[Symbol.split].call({ constructor: undefined, toString() { throw new TypeError('t') } }, 'x') }"
                 " catch (e) { e.message }",
                 "try { RegExp.prototype[Symbol.split].call({ constructor: undefined, flags: 'q' }, 'x') } catch (e) { e.name }",
                 "var r = /x/; r.compile({ toString() { return 'y+' } }, 'g'); r.source + r.flags",
                 "/a/[Symbol.split]('xaxa').join() + ' ' + RegExp.prototype[Symbol.split].call(/a/g, 'xaxax', 2).join()",
                 "class R extends RegExp {} R.prototype[Symbol.split].call(new R('b', 'i'), 'aBc').join() + (new R('b') instanceof R)",
                 "[String.prototype.match, String.prototype.search, RegExp.prototype.compile].map(function(f) { return f.name + f.length }).join()",
                 // Generators
                 "function* g() { var x = yield 1; try { yield x } finally { yield 'f' } } var i = g();"
                 " [i.next().value, i.next(5).value, i.return(9).value, i.next().value, i.next().done].join()",
                 "function* g() { try { yield 1 } catch (e) { yield 'caught ' + e } } var i = g(); i.next(); i.throw('t').value",
                 "function* g() { yield 1 } var i = g(); i.next(); try { i.throw(new Error('out')) } catch (e) { e.message }",
                 "var G = Object.getPrototypeOf(function*() {}).prototype; [G.next.name, G.next.length, G['return'].name, G['throw'].length].join()",
                 "try { Object.getPrototypeOf(function*() {}).prototype.next.call({}) } catch (e) { e.name }",
                 "[...(function*() { yield 1; yield 2 })()].join()",
                 // Conversions and the built-ins and bound functions that make them
                 "(Symbol.toPrimitive in {}) + ' ' + Object.prototype.hasOwnProperty.call(Object.prototype, Symbol.toPrimitive)"
                 " + ' ' + Object.getOwnPropertySymbols(Object.prototype).length",
                 "var o = {}; o[Symbol.toPrimitive] = function(hint) { return hint }; [o + '', `${o}`, +o].join()",
                 "'' + { toString() { return 'a' } } + { valueOf() { return 2 } } + Object.assign(Object.create(null), { valueOf() { return 3 } })",
                 "try { '' + Object.create(null) } catch (e) { e.name }",
                 "[Array.prototype.toString.name, Date.prototype.toJSON.name, String.prototype.trim.name, String.prototype.trim.length].join()",
                 "'' + [1, [2, 3]] + ' ' + new Date(0).toJSON() + ' ' + JSON.stringify({ d: new Date(0) })",
                 "var b = Math.max.bind(null, 1); [b.name, b.length, b(5), new (Array.bind(null, 3))().length, b.bind(null, 9)()].join()",
                 "var e = new Error('m'); e.name = { toString: String.prototype.trim.bind(' E ') }; String(e)",
             })
            QTest::newRow(program) << QString::fromLatin1(program);
    }

    void otherCallsAsBefore()
    {
        QFETCH(QString, program);
        // Both engines are new for each row, because programs set globals and leave state such as
        // RegExp.$1 behind. Results are compared as text, so the number 3 and the string "3" count
        // as equal here.
        QJSEngine plain;
        ScriptEngine engine;
        QCOMPARE(engine.run(program).toString(), plain.evaluate(program).toString());
    }

    // What the engine's stringify got wrong: a replacer's this is the object that holds the
    // value, a property list applies to the objects at every level, and a proxy of an array is
    // written as an array.
    void stringifyAsTheLanguageSays()
    {
        // The expected texts are written out, since a plain engine cannot serve as the measure for
        // these cases.
        ScriptEngine engine;
        // The list sets both the choice and the order of keys: b comes before a at the top, and
        // the inner object keeps b and loses c.
        QCOMPARE(engine.run(QStringLiteral("JSON.stringify({ b: 1, a: { b: 2, c: 3 } }, ['b', 'a'])")).toString(),
                 QStringLiteral("{\"b\":1,\"a\":{\"b\":2}}"));
        QCOMPARE(engine.run(QStringLiteral("JSON.stringify([{ a: 1, b: 2 }], ['a'])")).toString(), QStringLiteral("[{\"a\":1}]"));
        QCOMPARE(engine.run(QStringLiteral("JSON.stringify(new Proxy([1, 2], {}))")).toString(), QStringLiteral("[1,2]"));
        // The first call's holder is the wrapper object whose single key is the empty string, then
        // come the object holding a and the one holding b. Joined with spaces, the keys "", "a"
        // and "b" give a text that starts with a space.
        QCOMPARE(engine.run(QStringLiteral("var holders = []; JSON.stringify({ a: { b: 1 } }, function(k, v) {"
                                           " holders.push(Object.keys(this).join('+')); return v }); holders.join(' ')"))
                     .toString(),
                 QStringLiteral(" a b"));
        QCOMPARE(engine.run(QStringLiteral("JSON.stringify({ a: 1, b: 2, c: 3 }, ['c', 'a'])")).toString(),
                 QStringLiteral("{\"c\":3,\"a\":1}"));
    }

    void patternGroups_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("groups");
        QTest::newRow("none") << QStringLiteral("abc") << 0;
        // The outer pair of the second part counts as well: (a), the pair around both, (b) and (c)
        // make 4.
        QTest::newRow("one, two and three") << QStringLiteral("(a)((b)(c))") << 4;
        // Lookbehinds start with the same three characters as a named group, "(?<", so the count
        // has to look at the character after them: = or ! means that nothing is captured.
        QTest::newRow("capturing nothing") << QStringLiteral("(?:a)(?=b)(?!c)(?<=d)(?<!e)") << 0;
        QTest::newRow("named") << QStringLiteral("(?<x>a)(?<y>(?<z>b))") << 3;
        // Of the five opening parentheses, one is escaped, one is in a class, one opens a
        // non-capturing group and one is escaped inside it. That leaves (a).
        QTest::newRow("escaped and in a class") << QStringLiteral("\\((a)[(](?:\\()") << 1;
        // The text ends where the character that would tell a name from a lookbehind should be. It
        // counts as a named group, and the scan must not read past the end.
        QTest::newRow("cut short") << QStringLiteral("(?<") << 1;
    }

    void patternGroups()
    {
        QFETCH(QString, pattern);
        QFETCH(int, groups);
        QCOMPARE(ScriptDepthGuard::patternGroups(QStringRef(&pattern)), groups);
    }

    // A chain of proxies, each the target of the next, is made up to its bound and refused one
    // longer, however its proxies are made; the engine's walks down it give what they gave.
    // (An operation with a trap goes down a chain twice at each level, so only a short one is
    // walked with traps.)
    void proxyChainsAreBounded_data()
    {
        QTest::addColumn<QString>("make");
        QTest::addColumn<QString>("what");
        QTest::newRow("Proxy") << QStringLiteral("function(t) { return new Proxy(t, {}) }") << QStringLiteral("Proxy");
        QTest::newRow("Proxy.revocable") << QStringLiteral("function(t) { return Proxy.revocable(t, {}).proxy }")
                                         << QStringLiteral("Proxy.revocable");
        QTest::newRow("Reflect.construct") << QStringLiteral("function(t) { return Reflect.construct(Proxy, [t, { get: undefined }]) }")
                                           << QStringLiteral("Proxy");
        // The space in "i % 2" is needed: the test puts this text into a template before it fills
        // in %2, and "i%2" would have its %2 replaced by the chain length. The refused call passes
        // 1 as its index, which is odd, so the error names Proxy.
        QTest::newRow("both, by turns")
            << QStringLiteral("function(t, i) { return i % 2 ? new Proxy(t, {}) : Proxy.revocable(t, {}).proxy }")
            << QStringLiteral("Proxy");
    }

    void proxyChainsAreBounded()
    {
        QFETCH(QString, make);
        QFETCH(QString, what);
        ScriptEngine engine;
        const int most = ScriptDepthGuard::MaxProxyDepth;
        // Two chains over [7]: p has exactly as many proxies as the bound allows, and short has
        // three. The index goes to make so that the mixed row can switch between its two ways.
        engine.run(QStringLiteral("var make = %1; var p = [7]; for (var i = 0; i < %2; i++) p = make(p, i);"
                                  " var short = [7]; for (var j = 0; j < 3; j++) short = make(short, j);")
                       .arg(make)
                       .arg(most));
        // An error while p was being made would end the script before p was complete and short was
        // set, so this and the next check also show that a chain exactly at the bound can be made.
        QCOMPARE(engine.run(QStringLiteral("Array.isArray(p)")).toString(), QStringLiteral("true"));
        // As a replacer, short acts as the property list [7], which keeps the key "7" and drops a.
        // concat spreads it like the array beneath, hence the length 1.
        QCOMPARE(engine.run(QStringLiteral("[Array.isArray(short), short[0], short.length, JSON.stringify(short),"
                                           " JSON.stringify({ a: 1, 7: 2 }, short), [].concat(short).length].join()"))
                     .toString(),
                 QStringLiteral("true,7,1,[7],{\"7\":2},1"));
        // Adds one proxy to the chain already at the bound. The message has to give both numbers,
        // the length asked for and the most allowed.
        QCOMPARE(engine.run(QStringLiteral("try { make(p, 1); 'made' } catch (e) { String(e) }")).toString(),
                 QStringLiteral("RangeError: %1: a chain of %2 proxies is more than one call may make (%3).").arg(what).arg(most + 1).arg(most));
        // A proxy's handler, or its prototype, is no part of its chain.
        QCOMPARE(engine.run(QStringLiteral("[new Proxy({}, short).x, Object.create(short).length, typeof new Proxy(Object.create(p), {}),"
                                           " typeof new Proxy({}, p)].join()"))
                     .toString(),
                 QStringLiteral(",1,object,object"));
        // A revoked proxy ends the chain: nothing goes down past it.
        QCOMPARE(engine.run(QStringLiteral("var r = Proxy.revocable(short, {}); r.revoke();"
                                           " try { Array.isArray(new Proxy(r.proxy, {})) } catch (e) { e.name }"))
                     .toString(),
                 QStringLiteral("TypeError"));
    }

    // The engine's walks down a chain of proxies, however long, work, end with a RangeError or
    // are stopped by the time limit; none ends the process. (A trap stopped by the time limit
    // left the engine's proxy code a value that was none, and it crashed.) Each row runs in a
    // child process, so that a crash fails its row.
    void proxyChainWalksEndTheScriptOnly_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        for (const ProxyChainRow &row : proxyChainRows())
            QTest::newRow(qPrintable(row.tag)) << row.operation << row.length << row.expected;
    }

    void proxyChainWalksEndTheScriptOnly()
    {
        QFETCH(QString, operation);
        QFETCH(int, length);
        QFETCH(QString, expected);
        // The parent runs no script for this test. It passes the tags of the whole table along
        // with the class name, and fails its current row if the text that comes back is not empty.
        // The code after this block runs in a child.
        if (!scriptingtest::inRowChild()) {
            // The children of the rows run a few at a time.
            QStringList rows;
            for (const ProxyChainRow &row : proxyChainRows())
                rows.append(row.tag);
            const QString failure = scriptingtest::rowFailureInChild("TestScriptDepthGuard", rows);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            return;
        }
        // A short limit, since being stopped is an accepted end here and a walk may take far
        // longer than the test should wait.
        ScriptEngine engine(1000);
        // The chain is made outside the try, so a refusal to make it leaves the function uncaught
        // and becomes the result of run(). Errors of the operation itself are caught and returned
        // as text.
        const QString text = engine.run(QStringLiteral("(function(){ var p = [7]; for (var i = 0; i < %1; i++) p = new Proxy(p, {});"
                                                       " try { return String(%2); } catch (e) { return String(e); } })()")
                                            .arg(length)
                                            .arg(operation))
                                 .toString();
        // Above the bound there is a single right outcome, the refusal: an answer or a stop by the
        // time limit fails the row.
        if (length > ScriptDepthGuard::MaxProxyDepth) {
            QVERIFY2(text.startsWith(QStringLiteral("RangeError: ")), qPrintable(text));
            return;
        }
        // Which of the three ends comes depends on the operation, the length and the machine. A
        // walk that doubles at each level takes 8 steps for 3 proxies but about a thousand million
        // for 30, so even a chain within the bound may run into the time limit.
        QVERIFY2(text.startsWith(expected) || text.startsWith(QStringLiteral("RangeError: ")) || text == engine.stoppedText(),
                 qPrintable(text.left(200)));
        // The engine goes on.
        QCOMPARE(engine.run(QStringLiteral("Array.isArray(new Proxy([], {}))")).toString(), QStringLiteral("true"));
    }

    void patternDepth_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("depth");
        QTest::newRow("none") << QStringLiteral("abc") << 0;
        // Depth is the most groups open at one time, not their number: four groups are opened
        // here, but only the outer one, the c group and (d) are open together, which gives 3.
        QTest::newRow("nested") << QStringLiteral("(a(b)(c(d)))") << 3;
        // An escaped parenthesis opens nothing, whether it stands outside a group or within one.
        QTest::newRow("escaped") << QStringLiteral("\\((\\()") << 1;
        QTest::newRow("in a class") << QStringLiteral("[(((](a)") << 1;
        // The escaped bracket does not close the class, so the parenthesis after it is still a
        // member. Ending the class too early would count that one as open and give 4 in place of
        // 3.
        QTest::newRow("escaped end of a class") << QStringLiteral("[\\](](((a)))") << 3;
        // Closing parentheses with nothing open must leave the depth at zero. Letting it fall to
        // -3 would hide the two groups opened afterwards.
        QTest::newRow("unbalanced") << QStringLiteral(")))((") << 2;
    }

    void patternDepth()
    {
        QFETCH(QString, pattern);
        QFETCH(int, depth);
        // patternDepth() takes a reference into the string and is called directly here, without a
        // script engine.
        QCOMPARE(ScriptDepthGuard::patternDepth(QStringRef(&pattern)), depth);
        ScriptEngine engine;
        engine.globalObject().setProperty(QStringLiteral("pattern"), pattern);
        // The same count in the script guards: a pattern exactly at the bound compiles.
        const QString atBound = QStringLiteral("'('.repeat(%1) + ')'.repeat(%1)").arg(int(ScriptDepthGuard::MaxPatternDepth));
        // With a bound of 1000 the source is 2000 characters long. A refusal would give an error
        // value in place of that number, so the comparison fails if the script side counts one
        // level too many.
        QCOMPARE(engine.run(QStringLiteral("new RegExp(%1).source.length").arg(atBound)).toInt(),
                 2 * int(ScriptDepthGuard::MaxPatternDepth));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it; without
// that, the meta-object that Q_OBJECT declares would have no definition.
VANTOREL_TEST_CLASS(TestScriptDepthGuard)
#include "tst_ScriptDepthGuard.moc"
