#pragma once

#include <QByteArray>
#include <QString>
#include <QTest>
#include <QVector>

// Scripts that froze or crashed the program, as expressions that each way in can run: returned
// by a console script, computed by a study's exec or a file's top level, or a sheet formula.
// Each must end with an error while the program goes on.
namespace scriptingtest {

enum class Ending {
    RangeError, // the engine's or a guard's RangeError
    TypeError, // the language's TypeError
    Interrupted // the time limit's stop
};

struct Misbehaving
{
    QByteArray name;
    QString expression;
    Ending ending;
};

inline QVector<Misbehaving> misbehavingScripts()
{
    return {
        // The handlers' check in place of which a script puts its own.
        {"check shadowed by a declaration",
         QStringLiteral("(function(){ function __vantorelCheck(){ f(0); }"
                        " function f(n){ try{ f(n+1); }catch(e){ f(n+1); } } return f(0); })()"),
         Ending::Interrupted},
        {"check shadowed by a with-statement",
         QStringLiteral("(function(){ var f; with({__vantorelCheck:function(){f(0);}}){"
                        " f=function(n){try{f(n+1)}catch(e){f(n+1)}} } return f(0); })()"),
         Ending::Interrupted},
        // Work that ran after the run had returned.
        {"endless promise reaction", QStringLiteral("(Promise.resolve().then(function(){ for(;;){} }), 'returned')"),
         Ending::Interrupted},
        {"reactions that queue themselves",
         QStringLiteral("(function(){ function step(){ return Promise.resolve().then(step); } step(); return 'returned'; })()"),
         Ending::Interrupted},
        {"endless thenable", QStringLiteral("(Promise.resolve({ then: function(){ for(;;){} } }), 'returned')"),
         Ending::Interrupted},
        {"endless reaction of Promise.all",
         QStringLiteral("(Promise.all([1, Promise.reject(2)]).catch(function(){ for(;;){} }), 'returned')"),
         Ending::Interrupted},
        // Walks without end over functions of the script's that the engine called between two
        // looks at the time limit.
        {"global match by an exec that always matches",
         QStringLiteral("(function(){ var r = /a/g; r.exec = function(){ return { 0: 'a', index: 0 }; };"
                        " return r[Symbol.match]('aaa').length; })()"),
         Ending::Interrupted},
        {"global replacement by an exec that always matches",
         QStringLiteral("(function(){ var r = /a/g; r.exec = function(){ return { 0: 'a', index: 0 }; };"
                        " return r[Symbol.replace]('aaa', 'b'); })()"),
         Ending::Interrupted},
        {"Uint8Array.from of an iterator without end",
         QStringLiteral("Uint8Array.from({ [Symbol.iterator](){ return { next(){ return { done: false, value: 1 }; } }; } }).length"),
         Ending::Interrupted},
        // Recursions that ran the stack over.
        {"generator resumed from inside itself",
         QStringLiteral("(function(){ function* g(){ g().next(); yield 1 } return g().next(); })()"), Ending::RangeError},
        {"JSON of an array nested 30,000 deep",
         QStringLiteral("(function(){ var a = []; for (var i = 0; i < 30000; i++) a = [a]; return JSON.stringify(a); })()"),
         Ending::RangeError},
        {"100,000 nested proxies",
         QStringLiteral("(function(){ var p = {}; for (var i = 0; i < 100000; i++) p = new Proxy(p, {}); return p.x; })()"),
         Ending::RangeError},
        {"RegExp nested 30,000 deep", QStringLiteral("new RegExp('('.repeat(30000) + ')'.repeat(30000))"), Ending::RangeError},
        {"regular expression literal nested 30,000 deep",
         QStringLiteral("eval('/' + '('.repeat(30000) + ')'.repeat(30000) + '/')"), Ending::RangeError},
        {"text of an array nested 30,000 deep",
         QStringLiteral("(function(){ var a = []; for (var i = 0; i < 30000; i++) a = [a]; return String(a); })()"),
         Ending::RangeError},
        {"strict tail call through a closure",
         QStringLiteral("(function(){ 'use strict'; var f = function (x) { return f(x); }; return f(1); })()"),
         Ending::RangeError},
        // The same in the text of a direct eval in strict code, which is strict too.
        {"strict tail call in a direct eval of strict code",
         QStringLiteral("(function(){ 'use strict'; return eval('var f = function (x) { return f(x); }; f(1)'); })()"),
         Ending::RangeError},
        // The same in code made by an eval through another way than its name.
        {"strict tail call in an indirect eval",
         QStringLiteral("(0, eval)(\"'use strict'; var f = function (x) { return f(x); }; f(1)\")"), Ending::RangeError},
        {"recursion that catches at every level in an indirect eval",
         QStringLiteral("(0, eval)('(function f(n){ try { f(n + 1); } catch (e) { f(n + 1); } })(0)')"), Ending::Interrupted},
        // A recursion with no end, retried when the stack runs out.
        {"strict tail call in the else branch",
         QStringLiteral("(function(){ 'use strict'; function f(n){ return n ? 'x' : f(n); }"
                        " for (;;) { try { f(0); } catch (e) {} } })()"),
         Ending::Interrupted},
        // Results far beyond the size bound.
        {"join of long texts", QStringLiteral("Array(100).fill('x'.repeat(4194304)).join('')"), Ending::RangeError},
        {"replacement that multiplies", QStringLiteral("'x'.repeat(1048576).replace(/x/g, 'y'.repeat(1000))"),
         Ending::RangeError},
        // Iterators closed early whose return is there but no function.
        {"break out of for-of, return 5",
         QStringLiteral("(function(){ for (var x of {[Symbol.iterator](){ return this }, next(){ return {done: false} }, return: 5}) break; })()"),
         Ending::TypeError},
        {"throw out of for-of, return null",
         QStringLiteral("(function(){ for (var x of {[Symbol.iterator](){ return this }, next(){ return {done: false} }, return: null})"
                        " throw new RangeError('out'); })()"),
         Ending::RangeError},
        {"return out of for-of, return a text",
         QStringLiteral("(function(){ for (var x of {[Symbol.iterator](){ return this }, next(){ return {done: false} }, return: 'r'}) return 1; })()"),
         Ending::TypeError},
        {"declaration that takes fewer, return 5",
         QStringLiteral("(function(){ var [a] = {[Symbol.iterator](){ return this }, next(){ return {done: false} }, return: 5}; })()"),
         Ending::TypeError},
        {"assignment that throws, return null",
         QStringLiteral("(function(){ var o = { set a(v) { throw new RangeError('out') } };"
                        " [o.a] = {[Symbol.iterator](){ return this }, next(){ return {done: false} }, return: null}; })()"),
         Ending::RangeError},
        {"parameter default that takes fewer, return 5",
         QStringLiteral("(function([a] = {[Symbol.iterator](){ return this }, next(){ return {done: false} }, return: 5}){ })()"),
         Ending::TypeError},
        {"yield* thrown into, return null",
         QStringLiteral("(function(){ var g = (function*(){ yield* {[Symbol.iterator](){ return this }, next(){ return {done: false} },"
                        " return: null} })(); g.next(); g.throw(1); })()"),
         Ending::TypeError},
        {"Array.from whose mapping throws, return null",
         QStringLiteral("Array.from({[Symbol.iterator](){ return this }, next(){ return {done: false} }, return: null},"
                        " function(){ throw new RangeError('out') })"),
         Ending::RangeError},
        {"Map constructor, an entry that is no object, return 5",
         QStringLiteral("new Map({[Symbol.iterator](){ return this }, next(){ return {done: false, value: 1} }, return: 5})"),
         Ending::TypeError},
        {"Set constructor whose adder throws, return null",
         QStringLiteral("new (class extends Set { add() { throw new RangeError('out') } })"
                        "({[Symbol.iterator](){ return this }, next(){ return {done: false} }, return: null})"),
         Ending::RangeError},
        {"WeakMap constructor, an entry that is no object, return a text",
         QStringLiteral("new WeakMap({[Symbol.iterator](){ return this }, next(){ return {done: false, value: 1} }, return: 'r'})"),
         Ending::TypeError},
        {"WeakSet constructor whose adder throws, return null",
         QStringLiteral("new (class extends WeakSet { add() { throw new RangeError('out') } })"
                        "({[Symbol.iterator](){ return this }, next(){ return {done: false} }, return: null})"),
         Ending::RangeError},
        {"array pattern nested in another, return 5",
         QStringLiteral("(function(){ var [[a]] = [{[Symbol.iterator](){ return this }, next(){ return {done: false} }, return: 5}]; })()"),
         Ending::TypeError},
        {"parameter without a default, return 5",
         QStringLiteral("(function([a]){ })({[Symbol.iterator](){ return this }, next(){ return {done: false} }, return: 5})"),
         Ending::TypeError},
        {"head of a for-of, return 5",
         QStringLiteral("(function(){ for (var [a] of [{[Symbol.iterator](){ return this }, next(){ return {done: false} }, return: 5}]) ; })()"),
         Ending::TypeError},
        // Weak collections of keys that nothing else reaches: the engine's garbage collector
        // crashed on them.
        {"WeakMap of 30,000 unreachable keys",
         QStringLiteral("(function(){ var w = new WeakMap(); for (var i = 0; i < 30000; i++) w.set({}, i);"
                        " for (var j = 0; j < 100000; j++) [j]; return w.set(1, 1); })()"),
         Ending::TypeError},
        {"forty WeakSets of 1,000 unreachable keys",
         QStringLiteral("(function(){ var all = []; for (var j = 0; j < 40; j++) { var s = new WeakSet();"
                        " for (var i = 0; i < 1000; i++) s.add({}); all.push(s); }"
                        " for (var k = 0; k < 100000; k++) [k]; return all[0].add(1); })()"),
         Ending::TypeError},
    };
}

// The time limit for the scripts that run until it stops them.
constexpr int kShortLimit = 150;
// The time limit for the others, which end long before it.
constexpr int kLongLimit = 30000;

// The text of the stop under the short limit.
inline QString shortLimitStop()
{
    return QStringLiteral("Script interrupted: it ran longer than %1 ms.").arg(kShortLimit);
}

// Adds the columns "expression", "interrupted", "limit" (the time limit to set) and "error" (the
// start of the error's text when not interrupted) with a row for each of them.
inline void addMisbehavingScripts()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("interrupted");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("error");
    for (const Misbehaving &row : misbehavingScripts()) {
        const bool interrupted = row.ending == Ending::Interrupted;
        const QString error = row.ending == Ending::TypeError ? QStringLiteral("TypeError: ") : QStringLiteral("RangeError: ");
        QTest::newRow(row.name.constData()) << row.expression << interrupted << (interrupted ? kShortLimit : kLongLimit) << error;
    }
}

} // namespace scriptingtest
