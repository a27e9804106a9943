#pragma once

#include "common/TestMain.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QVector>

#include <memory>
#include <vector>

// Scripts that ended the program: work over a few hundred thousand elements that the engine
// did on its own stack without checking it, programs its compiler recursed too deep on,
// built-ins that recursed through one another, and chains of objects that filled the
// collector's stack. Each is an expression that each way in can run; its text, or the text of
// the error it throws, starts with the expected text. Each row runs in a child process of its
// own, so that a shape that still ends the process fails its row only.
namespace scriptingtest {

struct StackShape
{
    QByteArray name;
    QString expression;
    QString expected; // the start of the value's text, or of the error's ("RangeError: ")
};

inline QVector<StackShape> stackShapes()
{
    const QString range = QStringLiteral("RangeError: ");
    const QString syntax = QStringLiteral("SyntaxError: ");
    const QString nests = QStringLiteral("SyntaxError: The program nests ");
    const QString deepPattern = QStringLiteral("RangeError: RegExp: a pattern with groups 50000 deep is more than one call may compile (1000).");
    return {
        // Elements the engine kept on its stack, one value or two each.
        {"JSON.parse of 600,000 numbers", QStringLiteral("JSON.parse('[' + '0,'.repeat(6e5) + '0]').length"), QStringLiteral("600001")},
        {"JSON.parse of 300,000 objects", QStringLiteral("JSON.parse('[' + '{\"a\":[1]},'.repeat(3e5) + '0]').length"),
         QStringLiteral("300001")},
        {"JSON.parse of 12,000,003 characters",
         QStringLiteral("(function(){ var s = '0,'.repeat(2e6); return JSON.parse('[' + s + s + s + '0]').length; })()"), range},
        {"copyWithin over 600,000", QStringLiteral("Array(6e5).copyWithin(0, 1).length"), QStringLiteral("600000")},
        {"copyWithin over 2**31", QStringLiteral("Array(2**31).copyWithin(0, 1).length"), range},
        {"Object.assign of 600,000", QStringLiteral("Object.keys(Object.assign({}, Array(6e5).fill(0))).length"),
         QStringLiteral("600000")},
        {"split into 2,000,001 parts", QStringLiteral("'ab'.repeat(1e6).split(/(?=b)/).length"), QStringLiteral("2000001")},
        {"split into 5,000,000 parts", QStringLiteral("(function(){ var s = 'x'.repeat(25e5); return (s + s).split('').length; })()"),
         range},
        // Arguments of one call.
        {"Reflect.apply with 600,000 arguments", QStringLiteral("Reflect.apply(Math.max, 0, Array(6e5).fill(7))"), QStringLiteral("7")},
        {"Reflect.apply with 6,000,000 arguments", QStringLiteral("Reflect.apply(Math.max, 0, Array(6e6))"), range},
        {"Reflect.construct with 600,000 arguments", QStringLiteral("Reflect.construct(Array, Array(6e5)).length"),
         QStringLiteral("600000")},
        {"apply with 600,000 arguments", QStringLiteral("Array.prototype.concat.apply([], Array(6e5).fill([0])).length"),
         QStringLiteral("600000")},
        {"apply with 6,000,000 arguments", QStringLiteral("Math.max.apply(null, Array(6e6))"), range},
        {"fromCharCode of a spread of 600,000", QStringLiteral("String.fromCharCode(...Array(6e5)).length"), QStringLiteral("600000")},
        {"spread of 6,000,000", QStringLiteral("Math.max(...Array(6e6))"), range},
        {"spread of a Set", QStringLiteral("Math.max(...new Set([1, 5, 3]))"), QStringLiteral("5")},
        {"new with a spread of 600,000", QStringLiteral("new Array(...Array(6e5)).length"), QStringLiteral("600000")},
        {"push of a spread of 600,000", QStringLiteral("[].push(...Array(6e5))"), QStringLiteral("600000")},
        {"bind with a spread of 600,000",
         QStringLiteral("(function(){ return arguments.length }).bind(null, ...Array(6e5))()"), QStringLiteral("600000")},
        {"new Date with a spread of 2**31", QStringLiteral("new Date(...Array(2**31)).length"), range},
        // Frames with a register for each element, argument or declaration.
        {"array literal of 600,000 elements", QStringLiteral("eval('[' + '0,'.repeat(6e5) + '0]').length"), QStringLiteral("600001")},
        {"call with 600,000 arguments", QStringLiteral("eval('Math.max(' + '0,'.repeat(6e5) + '0)')"), QStringLiteral("0")},
        {"function with 600,000 locals",
         QStringLiteral("(function(){ var names = Array.from({length: 6e5}, function(_, i){ return 'v' + i });"
                        " return eval('(function(){ var ' + names.slice(0, 3e5).join() + ',' + names.slice(3e5).join() + '; return 1 })()'); })()"),
         QStringLiteral("1")},
        // Programs the compiler recursed too deep on.
        {"template literal of 50,000 parts", QStringLiteral("eval('`' + '${0}'.repeat(5e4) + '`').length"), syntax},
        {"array literal nested 30,000 deep", QStringLiteral("eval('['.repeat(3e4) + ']'.repeat(3e4)).length"), syntax},
        {"expression nested 30,000 deep", QStringLiteral("eval('('.repeat(3e4) + '1' + ')'.repeat(3e4))"), syntax},
        {"sum of 100,000 terms", QStringLiteral("eval('1+'.repeat(1e5) + '1')"), syntax},
        {"function made of a literal nested 30,000 deep",
         QStringLiteral("new Function('return ' + '['.repeat(3e4) + ']'.repeat(3e4))"), syntax},
        {"eval nested in itself", QStringLiteral("(function(){ var code = 'eval(code)'; return eval(code); })()"), range},
        // The same programs however the compiler is reached, with the same refusal as in a file.
        {"template literal of 50,000 parts by an indirect eval", QStringLiteral("(0, eval)('`' + '${0}'.repeat(5e4) + '`').length"),
         nests},
        {"regular expression literal nested 50,000 deep by an indirect eval",
         QStringLiteral("(0, eval)('/' + '('.repeat(5e4) + ')'.repeat(5e4) + '/')"), deepPattern},
        {"array literal nested 30,000 deep by the global object's eval",
         QStringLiteral("(function(){ return this; })().eval('['.repeat(3e4) + ']'.repeat(3e4)).length"), nests},
        {"expression nested 30,000 deep by eval.call",
         QStringLiteral("eval.call(null, '('.repeat(3e4) + '1' + ')'.repeat(3e4))"), nests},
        {"sum of 100,000 terms by Reflect.apply of eval", QStringLiteral("Reflect.apply(eval, null, ['1+'.repeat(1e5) + '1'])"),
         nests},
        {"generator function made of a literal nested 30,000 deep",
         QStringLiteral("Object.getPrototypeOf(function*(){}).constructor('yield ' + '['.repeat(3e4) + ']'.repeat(3e4))"), nests},
        // Regular expressions the engine makes from a text with its own constructor.
        {"split of an object whose text nests 50,000 deep",
         QStringLiteral("RegExp.prototype[Symbol.split].call({ constructor: undefined, flags: '',"
                        " toString: function(){ return '('.repeat(5e4) + ')'.repeat(5e4); } }, '')"),
         deepPattern},
        {"split of a regular-expression-like object whose source nests 50,000 deep",
         QStringLiteral("RegExp.prototype[Symbol.split].call({ constructor: { [Symbol.species]: undefined }, [Symbol.match]: true,"
                        " source: '('.repeat(5e4) + ')'.repeat(5e4), flags: 'g' }, '')"),
         deepPattern},
        // Built-ins that recursed through one another.
        {"30,000 toStrings each the bound String of the one before",
         QStringLiteral("(function(){ var o = {}; for (var i = 0; i < 3e4; i++) { var p = {}; p.toString = String.bind(null, o); o = p; }"
                        " return '' + o; })()"),
         range},
        {"30,000 valueOfs each the bound Number of the one before",
         QStringLiteral("(function(){ var o = {}; for (var i = 0; i < 3e4; i++) { var p = {}; p.valueOf = Number.bind(null, o); o = p; }"
                        " return +o; })()"),
         range},
        {"toString that is String.prototype.trim", QStringLiteral("'' + { toString: String.prototype.trim }"), range},
        {"error named after itself", QStringLiteral("(function(){ var e = new Error(); e.name = e; return String(e); })()"), range},
        {"join that is Array.prototype.toString",
         QStringLiteral("'' + { toString: Array.prototype.toString, join: Array.prototype.toString }"), range},
        {"toISOString that is Date.prototype.toJSON",
         QStringLiteral("(function(){ var d = new Date(0); d.toISOString = Date.prototype.toJSON; return d.toJSON(); })()"), range},
        // Whether 30,000 fit depends on the size of the build's frames (not under a sanitizer).
        {"30,000 getters each the bound Reflect.get of the one before",
         QStringLiteral("(function(){ var o = { x: 1 }; for (var i = 0; i < 3e4; i++) { var p = {};"
                        " Object.defineProperty(p, 'x', { get: Reflect.get.bind(null, o, 'x') }); o = p; }"
                        " try { return o.x === 1 ? 'its value or a RangeError' : o.x; }"
                        " catch (e) { return e instanceof RangeError ? 'its value or a RangeError' : e; } })()"),
         QStringLiteral("its value or a RangeError")},
        // Built-ins that make a chain of objects primitive through one another, with no script
        // function between them: any built-in, bound or not, as an object's toString, valueOf,
        // Symbol.toPrimitive or getter, on objects that inherit from Object.prototype or not.
        {"100,000 Symbol.toPrimitives each the bound String of the one before",
         QStringLiteral("(function(){ var o = {}; for (var i = 0; i < 1e5; i++) { var p = {}; p[Symbol.toPrimitive] = String.bind(null, o); o = p; }"
                        " return '' + o; })()"),
         range},
        {"100,000 prototype-less toStrings each the bound String of the one before",
         QStringLiteral("(function(){ var o = Object.create(null); for (var i = 0; i < 1e5; i++) { var p = Object.create(null);"
                        " p.toString = String.bind(null, o); o = p; } return '' + o; })()"),
         range},
        {"100,000 valueOfs each the bound Math.abs of the one before",
         QStringLiteral("(function(){ var o = 1; for (var i = 0; i < 1e5; i++) { var p = Object.create(null); p.valueOf = Math.abs.bind(null, o); o = p; }"
                        " return +o; })()"),
         range},
        {"prototype-less toString that is String.prototype.trim",
         QStringLiteral("'' + Object.assign(Object.create(null), { toString: String.prototype.trim })"), range},
        {"Symbol.toPrimitive that is String.prototype.trim",
         QStringLiteral("'' + { [Symbol.toPrimitive]: String.prototype.trim }"), range},
        {"prototype-less error named after itself",
         QStringLiteral("(function(){ var e = Object.create(null); e.toString = Error.prototype.toString; e.name = e; return '' + e; })()"), range},
        {"Symbol.toPrimitive that is Error.prototype.toString of an error named after itself",
         QStringLiteral("(function(){ var e = new Error(); e[Symbol.toPrimitive] = Error.prototype.toString; e.name = e; return '' + e; })()"), range},
        {"prototype-less toString that is the bound Date.prototype[Symbol.toPrimitive]",
         QStringLiteral("(function(){ var o = Object.create(null); o.toString = Date.prototype[Symbol.toPrimitive].bind(o, 'string');"
                        " return '' + o; })()"),
         range},
        {"100,000 array-likes whose toString is Array.prototype.join",
         QStringLiteral("(function(){ var o = 1; for (var i = 0; i < 1e5; i++) { var p = Object.create(null); p.length = 1; p[0] = o;"
                        " p.toString = Array.prototype.join; o = p; } return '' + o; })()"),
         range},
        {"array-like holding itself whose toLocaleString is Array.prototype.toLocaleString",
         QStringLiteral("(function(){ var o = Object.create(null); o.length = 1; o[0] = o; o.toLocaleString = Array.prototype.toLocaleString;"
                        " return Array.prototype.toLocaleString.call(o); })()"),
         range},
        {"100,000 toStrings each String called through the bound Function.prototype.call",
         QStringLiteral("(function(){ var o = {}; for (var i = 0; i < 1e5; i++) { var p = Object.create(null);"
                        " p.toString = Function.prototype.call.bind(String, null, o); o = p; } return '' + o; })()"),
         range},
        {"100,000 toStrings each String called through the bound Function.prototype.apply",
         QStringLiteral("(function(){ var o = {}; for (var i = 0; i < 1e5; i++) { var p = {};"
                        " p.toString = Function.prototype.apply.bind(String, null, [o]); o = p; } return '' + o; })()"),
         range},
        {"100,000 toStrings each the bound Reflect.apply of String",
         QStringLiteral("(function(){ var o = {}; for (var i = 0; i < 1e5; i++) { var p = Object.create(null);"
                        " p.toString = Reflect.apply.bind(null, String, null, [o]); o = p; } return '' + o; })()"),
         range},
        {"getter that is the bound Reflect.get of itself",
         QStringLiteral("(function(){ var o = {}; Object.defineProperty(o, 'x', { get: Reflect.get.bind(null, o, 'x') }); return o.x; })()"),
         range},
        {"100,000 getters each the bound Reflect.get of the one before",
         QStringLiteral("(function(){ var o = { x: 1 }; for (var i = 0; i < 1e5; i++) { var p = Object.create(null);"
                        " Object.defineProperty(p, 'x', { get: Reflect.get.bind(null, o, 'x') }); o = p; } return o.x; })()"),
         range},
        {"toJSON and toString that are String.prototype.trim",
         QStringLiteral("JSON.stringify(Object.assign(Object.create(null), { toJSON: String.prototype.trim, toString: String.prototype.trim }))"),
         range},
        {"toString that is the bound String.raw of itself",
         QStringLiteral("(function(){ var o = Object.create(null); o.toString = String.raw.bind(null, { raw: [o, o] }); return '' + o; })()"),
         range},
        {"toString tagging a template with String.raw of itself",
         QStringLiteral("(function(){ var o = { toString: function () { return String.raw`a${o}`; } }; return '' + o; })()"), range},
        {"thenable whose then is the bound Reflect.get of itself",
         QStringLiteral("(function(){ var o = {}; Object.defineProperty(o, 'then', { get: Reflect.get.bind(null, o, 'then') });"
                        " var seen; Promise.resolve(o).then(null, function (e) { seen = e; }); return Promise.resolve(o); })()"),
         QStringLiteral("[object Promise]")},
        // Chains the collector marks one link at a time, holding what each link holds besides.
        {"linked list of 400,000 arrays, then allocations",
         QStringLiteral("(function(){ for (var l = null, i = 0; i < 4e5; i++) l = [{}, l]; for (var j = 0; j < 1e6; j++) l[0] = [j];"
                        " for (var n = 0; l !== null; l = l[1]) n++; return n; })()"),
         QStringLiteral("400000")},
        {"chain of 150,000 thens of two handlers, then allocations",
         QStringLiteral("(function(){ var p = new Promise(function(){}), q = p;"
                        " for (var i = 0; i < 1.5e5; i++) q = q.then(function(){}, function(){});"
                        " for (var j = 0; j < 1e6; j++) p.last = [j]; return p !== q && q instanceof Promise; })()"),
         QStringLiteral("true")},
        // Walks over 2**31 elements that froze the program for minutes.
        {"map over 2**31", QStringLiteral("Array(2**31).map(Date).length"), range},
        {"forEach over 2**31", QStringLiteral("Array(2**31).forEach(Date)"), range},
        {"includes over 2**32 - 1", QStringLiteral("Array(2**32 - 1).includes(1)"), range},
        {"reverse over 2**31", QStringLiteral("Array(2**31).reverse().length"), range},
        {"concat of 2**31", QStringLiteral("[].concat(Array(2**31)).length"), range},
        {"indexOf over 2**53 - 1", QStringLiteral("Array.prototype.indexOf.call({ length: 2**53 - 1 }, 1)"), range},
        // Lengths that a getter or a proxy gives, larger when read again.
        {"map over a length larger when read again",
         QStringLiteral("(function(){ var n = 0; return [].map.call({ get length(){ return n++ ? 2**31 : 0; } }, Date).length; })()"),
         QStringLiteral("0")},
        {"filter over a length larger when read again",
         QStringLiteral("(function(){ var n = 0; return [].filter.call({ get length(){ return n++ ? 2**31 : 0; } }, Date).length; })()"),
         QStringLiteral("0")},
        {"copyWithin over a length larger when read again",
         QStringLiteral("(function(){ var n = 0, o = { get length(){ return n++ ? 2**31 : 0; } };"
                        " return [].copyWithin.call(o, 0, 1) === o && n; })()"),
         QStringLiteral("1")},
        {"reverse of a length larger when read again",
         QStringLiteral("(function(){ var n = 0, o = { get length(){ return n++ ? 2**31 : 0; } }; return [].reverse.call(o) === o && n; })()"),
         QStringLiteral("1")},
        {"Array.from of a length larger when read again",
         QStringLiteral("(function(){ var n = 0; return Array.from({ get length(){ return n++ ? 2**31 : 0; } }).length; })()"),
         QStringLiteral("0")},
        {"Reflect.apply with a length larger when read again",
         QStringLiteral("(function(){ var n = 0; return Reflect.apply(Math.max, 0, { get length(){ return n++ ? 3e7 : 0; } }); })()"),
         QStringLiteral("-Infinity")},
        {"Reflect.construct with a length larger when read again",
         QStringLiteral("(function(){ var n = 0; return Reflect.construct(Array, { get length(){ return n++ ? 3e7 : 0; } }).length; })()"),
         QStringLiteral("0")},
        {"spread of a proxy whose length is larger when read again",
         QStringLiteral("(function(){ var n = 0; return Math.max(...new Proxy([], { get: function (t, k) {"
                        " return k === 'length' ? (n++ ? 3e7 : 0) : t[k]; } })); })()"),
         QStringLiteral("-Infinity")},
        // Sources that are no arrays, a split with a limit.
        {"Object.assign of typed arrays of 12,000,000",
         QStringLiteral("Object.assign(new Uint8Array(1.2e7), new Uint8Array(1.2e7)).length"), range},
        {"Object.assign of a text of 32,000,000",
         QStringLiteral("(function(){ var s = 'x'.repeat(4e6); s += s; s += s; s += s; return Object.keys(Object.assign({}, s)).length; })()"),
         range},
        {"split with the limit -1 into 32,000,000 parts",
         QStringLiteral("(function(){ var s = 'x'.repeat(4e6); s += s; s += s; s += s; return s.split(/(?:)/, -1).length; })()"),
         range},
        {"split with a limit within the bound", QStringLiteral("'x'.repeat(4e6).split('', 5).length"), QStringLiteral("5")},
        // A typed array's from closing an iterator whose return is no function.
        {"Uint8Array.from whose mapping throws, return 5",
         QStringLiteral("Uint8Array.from({ [Symbol.iterator](){ var i = 0; return { next(){ return { done: i++ > 3, value: 1 }; },"
                        " return: 5 }; } }, function(){ throw new RangeError('out'); })"),
         QStringLiteral("RangeError: out")},
        {"Uint8Array.from of a value that fails, return null",
         QStringLiteral("Uint8Array.from({ [Symbol.iterator](){ var i = 0; return { next(){ return { done: i++ > 3,"
                        " value: { valueOf(){ throw new TypeError('out'); } } }; }, return: null }; } })"),
         QStringLiteral("TypeError: out")},
        // Chains of proxies the engine went down with no trap between two.
        {"Array.isArray of a million proxies",
         QStringLiteral("(function(){ for (var p = [], i = 0; i < 1e6; i++) p = new Proxy(p, {}); return Array.isArray(p); })()"), range},
        {"JSON with a replacer of a million proxies",
         QStringLiteral("(function(){ for (var p = [], i = 0; i < 1e6; i++) p = new Proxy(p, {}); return JSON.stringify(0, p); })()"), range},
        {"concat of a million revocable proxies",
         QStringLiteral("(function(){ for (var p = [], i = 0; i < 1e6; i++) p = Proxy.revocable(p, {}).proxy; return [].concat(p); })()"),
         range},
        // Texts of many parts, put together in one step.
        {"concat of 300 texts of 4,000,000", QStringLiteral("''.concat.apply('', Array(300).fill('x'.repeat(4e6))).length"), range},
        {"String.raw of 2**31 parts", QStringLiteral("String.raw({ raw: { length: 2**31 } }).length"), range},
        {"String.raw of 300 texts of 4,000,000", QStringLiteral("String.raw({ raw: Array(300).fill('x'.repeat(4e6)) }).length"), range},
        {"String.raw of 300 substitutions of 4,000,000",
         QStringLiteral("String.raw.apply(null, [{ raw: { length: 301 } }].concat(Array(300).fill('x'.repeat(4e6)))).length"), range},
        // Capturing groups a match keeps on the native stack.
        {"match of 400,000 capturing groups", QStringLiteral("''.match('()'.repeat(4e5))"), range},
        {"compile of 400,000 capturing groups",
         QStringLiteral("(function(){ var r = /a/; r.compile('()'.repeat(4e5)); return r.exec(''); })()"), range},
        {"replace by a literal of 400,000 capturing groups",
         QStringLiteral("''.replace(eval('/' + '()'.repeat(4e5) + '/'), 'x')"), range},
        {"split of an object whose text has 400,000 capturing groups",
         QStringLiteral("RegExp.prototype[Symbol.split].call({ constructor: undefined, flags: '',"
                        " toString: function(){ return '()'.repeat(4e5); } }, '')"),
         range},
        // The guards use what they took at install.
        {"String replaced, then repeat",
         QStringLiteral("(String = function(){ return { length: 0, toString: function(){ return 'xx'; } }; }, ''.repeat(2**29)).length"),
         QStringLiteral("0")},
        {"Object replaced, then fill",
         QStringLiteral("(Object = function(){ return { length: 0 }; }, Array(2**31).fill(0)).length"), range},
    };
}

// The expression as a function call that gives the text of its value or of what it throws,
// with String as it was (a shape replaces it).
inline QString shapeText(const QString &expression)
{
    return QStringLiteral("(function (S) { try { return S(%1); } catch (e) { return S(e); } })(String)").arg(expression);
}

// The time limit for the shapes: some take seconds, and a loaded machine must not stop them.
constexpr int kStackShapeLimit = 300000;

// Adds the columns "expression" and "expected" with a row for each shape.
inline void addStackShapes()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    for (const StackShape &shape : stackShapes())
        QTest::newRow(shape.name.constData()) << shape.expression << shape.expected;
}

// True in the child process that runs one row.
inline bool inRowChild()
{
    return qEnvironmentVariableIsSet("VANTOREL_TEST_ROW_CHILD");
}

// What went wrong with the current row, run in a child process of its own (empty when it
// passed). Children run a few at a time, started in the order of the rows (`allRows`, the
// function's data tags), so that each row waits for its own child alone and QtTest's watchdog
// times each row on its own.
inline QString rowFailureInChild(const char *testClass, const QStringList &allRows)
{
    struct Child
    {
        QString row;
        std::unique_ptr<QProcess> process;
        QElapsedTimer clock;
    };
    struct Runs
    {
        QStringList rows;
        int next = 0;
        std::vector<Child> running;
        QHash<QString, QString> failures;
    };
    static QHash<QString, std::shared_ptr<Runs>> all;
    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    const QString row = QString::fromUtf8(QTest::currentDataTag());
    const QString key = QString::fromLatin1(testClass) + QStringLiteral("::") + function;
    std::shared_ptr<Runs> &runs = all[key];
    if (!runs) {
        runs = std::make_shared<Runs>();
        runs->rows = allRows;
        // A run of some rows (named on the command line, or a shard's) starts only their children.
        QStringList named;
        for (const QString &argument : vantorel::test::testArguments()) {
            if (argument.startsWith(function + QLatin1Char(':')))
                named.append(argument.mid(function.size() + 1));
        }
        if (!named.isEmpty())
            runs->rows = named;
    }
    const int parallel = qMax(2, QThread::idealThreadCount() / 2);
    // A child that runs this long has hung; the slowest take seconds.
    const int budget = 2 * kStackShapeLimit;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VANTOREL_TEST_ROW_CHILD"), QStringLiteral("1"));
    while (!runs->failures.contains(row)) {
        while (runs->next < runs->rows.size() && int(runs->running.size()) < parallel) {
            Child child{runs->rows.at(runs->next++), std::make_unique<QProcess>(), QElapsedTimer()};
            child.process->setProcessEnvironment(environment);
            child.process->setProcessChannelMode(QProcess::MergedChannels);
            child.process->start(QCoreApplication::applicationFilePath(),
                                 {QString::fromLatin1(testClass), function + QLatin1Char(':') + child.row});
            child.clock.start();
            runs->running.push_back(std::move(child));
        }
        if (runs->running.empty())
            return QStringLiteral("the row was not run");
        for (auto it = runs->running.begin(); it != runs->running.end();) {
            QProcess &process = *it->process;
            const bool over = it->clock.elapsed() > budget;
            if (!process.waitForFinished(over ? 5000 : 20)) {
                if (!over) {
                    ++it;
                    continue;
                }
                process.kill();
                process.waitForFinished(5000);
            }
            const QByteArray output = process.readAll();
            const QString passed = QStringLiteral("PASS   : %1::%2(%3)").arg(QString::fromLatin1(testClass), function, it->row);
            QString failure;
            if (over)
                failure = QStringLiteral("the child ran longer than %1 s").arg(budget / 1000);
            else if (process.exitStatus() != QProcess::NormalExit)
                failure = QStringLiteral("the child ended with a crash");
            else if (process.exitCode() != 0 || !QString::fromUtf8(output).contains(passed))
                failure = QStringLiteral("the child's row failed");
            if (!failure.isEmpty())
                failure += QStringLiteral(":\n") + QString::fromUtf8(output.right(2000));
            runs->failures.insert(it->row, failure);
            it = runs->running.erase(it);
        }
    }
    return runs->failures.value(row);
}

// The same for a function whose rows are the stack shapes.
inline QString rowFailureInChild(const char *testClass)
{
    QStringList rows;
    for (const StackShape &shape : stackShapes())
        rows.append(QString::fromUtf8(shape.name));
    return rowFailureInChild(testClass, rows);
}

} // namespace scriptingtest

// Runs the current row in a child process and checks it passed there, in place of running it
// here; in the child, goes on with the row.
#define VANTOREL_ROW_IN_CHILD(testClass)                                                                              \
    do {                                                                                                             \
        if (!scriptingtest::inRowChild()) {                                                                          \
            const QString failure = scriptingtest::rowFailureInChild(testClass);                                    \
            QVERIFY2(failure.isEmpty(), qPrintable(failure));                                                        \
            return;                                                                                                  \
        }                                                                                                            \
    } while (false)
