/*
 * Runs small JavaScript programs in a ScriptEngine and checks which built-in calls end with a
 * RangeError for their size and which keep their usual result. Qt Test calls each function ending
 * in _data first to build a table, then runs the test of the same name once per row. Refusals are
 * compared with written error texts, ordinary calls with the answers of a plain QJSEngine, and
 * walks over proxies with written results. The single tests at the end cover fill's start, the
 * order of steps in a typed array's from, and whether long walks stop at the time limit. Engines
 * are made inside each test function, so no script state passes between rows.
 */
#include "common/TestMain.h"
#include "common/ThreadCpu.h"

#include "scripting/ScriptBuiltinGuard.h"
#include "scripting/ScriptEngine.h"

#include <QJSEngine>
#include <QTest>

class TestScriptBuiltinGuard : public QObject
{
    Q_OBJECT

private slots:
    // Sizes no call can make in reasonable time or memory end the script with a RangeError at
    // once, instead of holding the window, coming back empty or ending the program.
    void oversizedResultsAreRefused_data()
    {
        // The column names are the keys by which the test fetches its values, so a renamed column
        // needs the same name in QFETCH.
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("error");
        // Builds the whole error text, so a row pins the name of the call that refused and the
        // size it counted as well as the kind of error. The size is a qint64 because some rows
        // reach 2147483648, one more than a 32-bit int holds. The bound is written out as 4194304
        // here, so a changed bound shows up as failing rows.
        const auto refused = [](const char *what, qint64 size) {
            return QStringLiteral("RangeError: %1: %2 is more than one call may make (4194304).")
                .arg(QLatin1String(what))
                .arg(size);
        };
        // The text has one character, so the size equals the count: 2**29 is 536870912.
        QTest::newRow("repeat 2^29") << QStringLiteral("'x'.repeat(2**29)") << refused("String.prototype.repeat", 536870912);
        // The LL suffix marks a number that a 32-bit int cannot hold.
        QTest::newRow("repeat 2^31, which came back empty")
            << QStringLiteral("'x'.repeat(2**31)") << refused("String.prototype.repeat", 2147483648LL);
        // The size is in characters and not in repeats: 2097153 times two characters is 4194306.
        // With two characters a time, this is the smallest result past the bound.
        QTest::newRow("repeat one over") << QStringLiteral("'ab'.repeat(2097153)") << refused("String.prototype.repeat", 4194306);
        // For padding, the size is the full length asked for, with the text itself included.
        QTest::newRow("padStart 2^31, which came back unpadded")
            << QStringLiteral("'x'.padStart(2**31)") << refused("String.prototype.padStart", 2147483648LL);
        // The two-character filler does not change the number: it is the length asked for, 2**30,
        // and not the count of fillers.
        QTest::newRow("padEnd 2^30") << QStringLiteral("'ab'.padEnd(2**30, 'xy')") << refused("String.prototype.padEnd", 1073741824);
        // The error names fill because new Array(1e8) itself is let through: setting a length
        // makes no elements, and filling them is the costly step.
        QTest::newRow("fill 1e8") << QStringLiteral("new Array(1e8).fill(0)") << refused("Array.prototype.fill", 100000000);
        QTest::newRow("fill 1e9") << QStringLiteral("new Array(1e9).fill(0)") << refused("Array.prototype.fill", 1000000000);
        // A plain object with a length and no elements is refused by that length alone, so the
        // check may not depend on the receiver being a real array.
        QTest::newRow("fill of an array-like")
            << QStringLiteral("Array.prototype.fill.call({ length: 1e9 }, 0)") << refused("Array.prototype.fill", 1000000000);
        // The number is the count of elements, although the joined text would hold 999999999
        // commas and nothing else. The length is refused before a text is put together.
        QTest::newRow("join 1e9") << QStringLiteral("new Array(1e9).join()") << refused("Array.prototype.join", 1000000000);
        // A million elements are within the bound, so here it is the separators that pass it:
        // 999999 gaps of 100 characters make 99999900.
        QTest::newRow("join with a long separator")
            << QStringLiteral("new Array(1e6).join('x'.repeat(100))") << refused("Array.prototype.join", 99999900);
        // Turning an array into text goes through its toString to join, which is why the error
        // names join though the program never calls it.
        QTest::newRow("text of a long array") << QStringLiteral("String(new Array(1e9))") << refused("Array.prototype.join", 1000000000);
        // Array.from takes the length of an array-like as the size of the array to make; no
        // element has to exist for the refusal.
        QTest::newRow("Array.from") << QStringLiteral("Array.from({ length: 1e9 })") << refused("Array.from", 1000000000);
        // Texts counted by their characters, not their elements.
        QTest::newRow("join of long texts")
            << QStringLiteral("Array(100).fill('x'.repeat(4194304)).join('')") << refused("Array.prototype.join", 8388608);
        // Both texts alone would fit; the separator takes them over: 4194300 + 4 + 1 = 4194305.
        QTest::newRow("join of long texts and a separator")
            << QStringLiteral("['x'.repeat(4194300), 'y'].join('----')") << refused("Array.prototype.join", 4194305);
        // The default comma is counted too: 3000000 + 1 + 3000000. The call arrives through
        // String(), so join is named again.
        QTest::newRow("text of an array of long texts")
            << QStringLiteral("String(['x'.repeat(3000000), 'y'.repeat(3000000)])") << refused("Array.prototype.join", 6000001);
        // The same sum as in the row before, but toLocaleString does its own counting and gives
        // its own name.
        QTest::newRow("toLocaleString of long texts")
            << QStringLiteral("['x'.repeat(3000000), 'y'.repeat(3000000)].toLocaleString()")
            << refused("Array.prototype.toLocaleString", 6000001);
        // Replacements refused at the first match that takes the result past the bound.
        QTest::newRow("replacement that multiplies")
            << QStringLiteral("'x'.repeat(4194304).replace(/x/g, 'y'.repeat(1000))") << refused("String.prototype.replace", 4195303);
        // One match is enough: the text starts exactly at the bound, loses one character and gains
        // two, 4194303 + 2 = 4194305.
        QTest::newRow("replacement that doubles")
            << QStringLiteral("'x'.repeat(4194304).replace(/x/g, 'yy')") << refused("String.prototype.replace", 4194305);
        // The text starts with 4000000 characters and grows by one a match, so 194304 matches
        // still fit and the next one does not. The number reported is the length of the whole
        // result, 3000000 + 2 * 1000000.
        QTest::newRow("replacement that passes the bound after many matches")
            << QStringLiteral("('x'.repeat(3000000) + 'z'.repeat(1000000)).replace(/z/g, 'yy')") << refused("String.prototype.replace", 5000000);
        // The pattern matches the whole text once and the template holds the match twice, so a
        // template of four characters gives 6000000. Its written length says nothing about the
        // result's.
        QTest::newRow("replacement with the match")
            << QStringLiteral("'x'.repeat(3000000).replace(/x+/, '$&$&')") << refused("String.prototype.replace", 6000000);
        // The first match puts in the 3999999 characters after it, which fits. Then come the b
        // that is kept and, for the second match, the 3999997 characters after that one: 3999999 +
        // 1 + 3999997 = 7999997.
        QTest::newRow("replacement with the text after the match")
            << QStringLiteral("'ab'.repeat(2000000).replace(/a/g, \"$'\")") << refused("String.prototype.replace", 7999997);
        // What a function returns is known only after it is called, so the texts are added up as
        // they come: 4194 calls give 4194000 characters, which fits, and the 4195th gives 4195000.
        QTest::newRow("replacement by a function")
            << QStringLiteral("'x'.repeat(5000).replace(/x/g, function() { return 'y'.repeat(1000); })")
            << refused("String.prototype.replace", 4195000);
        // A search text instead of a pattern replaces the first x only. The 2999999 characters
        // after it are put in twice and then follow once themselves, three times 2999999 in all.
        QTest::newRow("replacement of a text")
            << QStringLiteral("'x'.repeat(3000000).replace('x', '$\\'$\\'')") << refused("String.prototype.replace", 8999997);
        // Calling the method of the regular expression directly passes by
        // String.prototype.replace, so it needs its own bound and reports its own name.
        QTest::newRow("Symbol.replace called itself")
            << QStringLiteral("/x+/[Symbol.replace]('x'.repeat(3000000), '$&$&')") << refused("RegExp.prototype[Symbol.replace]", 6000000);
        // Texts put together from many parts, counted part by part.
        QTest::newRow("concat of 300 long texts")
            << QStringLiteral("''.concat.apply('', Array(300).fill('x'.repeat(4e6)))") << refused("String.prototype.concat", 8000000);
        // 83886 texts of 50 characters make 4194300 and fit; one more makes 4194350. The 1e5
        // arguments are no reason to refuse, their sum is.
        QTest::newRow("concat of many short texts")
            << QStringLiteral("''.concat.apply('', Array(1e5).fill('x'.repeat(50)))") << refused("String.prototype.concat", 4194350);
        // An argument's size is known after its toString has run: one character of the receiver
        // and 4194304 of the object's text make one too many.
        QTest::newRow("concat of texts made of objects")
            << QStringLiteral("'x'.concat({ toString() { return 'y'.repeat(4194304) } })") << refused("String.prototype.concat", 4194305);
        // Here the count of parts is the size reported. It is refused before the walk, as stepping
        // through 2**31 missing parts would take far too long even if each gave little text.
        QTest::newRow("String.raw of 2**31 parts")
            << QStringLiteral("String.raw({ raw: { length: 2**31 } })") << refused("String.raw", 2147483648LL);
        // Two parts of 4000000 are enough for the refusal, so the number is 8000000 and not the
        // 1200000000 of all 300.
        QTest::newRow("String.raw of 300 long parts")
            << QStringLiteral("String.raw({ raw: Array(300).fill('x'.repeat(4e6)) })") << refused("String.raw", 8000000);
        // Substitutions count along with the parts, in the order they are put in: 1 + 3000000 + 1
        // + 3000000 = 6000002. The last part, 'c', is not in the number because the bound is
        // passed before it.
        QTest::newRow("String.raw of long substitutions")
            << QStringLiteral("String.raw({ raw: ['a', 'b', 'c'] }, 'x'.repeat(3e6), 'y'.repeat(3e6))") << refused("String.raw", 6000002);
        // 104857 parts of 40 characters make 4194280 and fit; the next one makes 4194320.
        QTest::newRow("String.raw of 200,000 parts")
            << QStringLiteral("String.raw({ raw: Array(2e5).fill('x'.repeat(40)) })") << refused("String.raw", 4194320);
        // Keys, values and descriptors of a typed array or a text, which the engine lists in one
        // step.
        QTest::newRow("JSON of a typed array of 50,000,000")
            << QStringLiteral("JSON.stringify(new Uint8Array(5e7))") << refused("JSON.stringify", 50000000);
        // The typed array is a value inside another object, so the check has to happen where the
        // walk meets it and not just on the argument of stringify.
        QTest::newRow("JSON of a typed array one over")
            << QStringLiteral("JSON.stringify({ a: new Int8Array(4194305) })") << refused("JSON.stringify", 4194305);
        // 12000000 is the count of elements, each of which would get a descriptor object of its
        // own.
        QTest::newRow("descriptors of a typed array of 12,000,000")
            << QStringLiteral("Object.getOwnPropertyDescriptors(new Uint8Array(1.2e7))") << refused("Object.getOwnPropertyDescriptors", 12000000);
        // An element's index is a key, so the number of keys is at least the length of the typed
        // array, and that length is what the refusal reports.
        QTest::newRow("keys of a typed array of 50,000,000")
            << QStringLiteral("Object.keys(new Uint8Array(5e7))") << refused("Object.keys", 50000000);
        // One element past the bound, for a call that returns the values instead of the keys.
        QTest::newRow("values of a typed array")
            << QStringLiteral("Object.values(new Float64Array(4194305))") << refused("Object.values", 4194305);
        // Each entry would be an array of a key and a value, yet the size counts elements: 4194305
        // and not twice that.
        QTest::newRow("entries of a typed array")
            << QStringLiteral("Object.entries(new Uint16Array(4194305))") << refused("Object.entries", 4194305);
        // The same listing reached through another built-in, which has to give its own name.
        QTest::newRow("names of a typed array")
            << QStringLiteral("Object.getOwnPropertyNames(new Uint8Array(5e7))") << refused("Object.getOwnPropertyNames", 50000000);
        // A typed array has no symbol keys of its own here, so the result would be empty. The call
        // is refused all the same, for the 50000000 keys that are listed on the way.
        QTest::newRow("symbols of a typed array")
            << QStringLiteral("Object.getOwnPropertySymbols(new Uint8Array(5e7))") << refused("Object.getOwnPropertySymbols", 50000000);
        // Reflect has its own way to the key list, so guarding the functions of Object alone would
        // leave this one open.
        QTest::newRow("own keys of a typed array")
            << QStringLiteral("Reflect.ownKeys(new Uint8Array(5e7))") << refused("Reflect.ownKeys", 50000000);
        // A proxy without an ownKeys trap hands the question to its target, so the size has to be
        // looked for behind the proxy.
        QTest::newRow("own keys of a proxy of a typed array")
            << QStringLiteral("Reflect.ownKeys(new Proxy(new Uint8Array(5e7), {}))") << refused("Reflect.ownKeys", 50000000);
        // The text is made one too long by adding 'y', since repeat would refuse 4194305 itself
        // and the error would then name repeat. Each character of a text counts as a key.
        QTest::newRow("keys of a long text")
            << QStringLiteral("Object.keys('x'.repeat(4194304) + 'y')") << refused("Object.keys", 4194305);
        // A String object has the same index keys as the plain text and is refused at the same
        // length.
        QTest::newRow("descriptors of a long String object")
            << QStringLiteral("Object.getOwnPropertyDescriptors(new String('x'.repeat(4194304) + 'y'))")
            << refused("Object.getOwnPropertyDescriptors", 4194305);
        // JSON's text counted as it grows.
        QTest::newRow("JSON of an array of 2**31")
            << QStringLiteral("JSON.stringify(Array(2**31))") << refused("JSON.stringify", 4194309);
        // Three quoted texts of 2000002 characters and the two commas between them make 6000008;
        // the brackets are not in the number. Two of the texts would still fit. The row before
        // counts the same way: 838862 times null with 838861 commas make 4194309, while one
        // element fewer makes exactly 4194304.
        QTest::newRow("JSON of long texts")
            << QStringLiteral("JSON.stringify(Array(3).fill('x'.repeat(2e6)))") << refused("JSON.stringify", 6000008);
        // JSON writes this control character as an escape of six characters, so a million of them
        // and two quotes make 6000002. The length before quoting, a million, is well within the
        // bound.
        QTest::newRow("JSON of a text that quoting makes longer")
            << QStringLiteral("JSON.stringify('\\u0001'.repeat(1e6))") << refused("JSON.stringify", 6000002);
        // A key is counted with its quotes, 4194304 + 2, and passes the bound before its colon and
        // value are added.
        QTest::newRow("JSON of a long key")
            << QStringLiteral("JSON.stringify({ ['x'.repeat(4194304)]: 1 })") << refused("JSON.stringify", 4194306);
        // Each element takes 102 characters with its quotes and 11 for the line break and the gap
        // of ten, with commas between elements. 36792 of them make 4194287 and fit; 36793 make
        // 4194401.
        QTest::newRow("JSON with a wide gap")
            << QStringLiteral("JSON.stringify(Array(50000).fill('x'.repeat(100)), null, 10)") << refused("JSON.stringify", 4194401);
    }

    void oversizedResultsAreRefused()
    {
        // The program is run twice in one engine, first bare and then inside try, so a row must
        // not depend on leaving no globals behind.
        QFETCH(QString, program);
        QFETCH(QString, error);
        // Some walk a few hundred thousand parts before they pass the bound: a loaded machine
        // must not stop them.
        ScriptEngine engine(120000);
        // An error that a script does not catch comes back as the result value, so its text can be
        // compared like any other.
        const QJSValue result = engine.run(program);
        QCOMPARE(result.toString(), error);
        // A run stopped by the time limit also ends early, so this tells a refusal from a script
        // that was merely cut off.
        QVERIFY(!engine.wasInterrupted());
        // Caught like any error, and the engine goes on.
        QCOMPARE(engine.run(QStringLiteral("try { %1; 'made' } catch (e) { e.name }").arg(program)).toString(),
                 QStringLiteral("RangeError"));
    }

    // Everything else gives what the built-ins give.
    void otherCallsAsBefore_data()
    {
        // There is no column for an expected value: the test asks a plain engine for it. A program
        // belongs here if both engines should agree on it, errors included. Some rows hold a huge
        // number and a small result, such as ''.repeat(1e12), which has length 0, and
        // 'x'.padEnd(1e12, ''), which stays 'x' because an empty filler adds nothing. They show
        // that the size of the result is bounded and not the argument.
        QTest::addColumn<QString>("program");
        // The program serves as the name of its row too. Neighbouring literals without a comma
        // between them are one program split over source lines, so a forgotten comma joins two
        // rows into one without a compile error. Rows that watch an order of steps push names into
        // a log and return it as text, which makes an extra, missing or swapped call visible. A
        // count added at the end, as in join() + n, does the same for a getter: 'a02,b132' would
        // not do if the length were read twice.
        for (const char *program : {
                 "'ab'.repeat(3)", "'ab'.repeat(0)", "''.repeat(1e12).length", "'a'.repeat(-1)", "'a'.repeat(Infinity)",
                 "'a'.repeat('2')", "'a'.repeat(2.9)", "'a'.repeat(NaN)", "String.prototype.repeat.call(5, 2)",
                 "String.prototype.repeat.call(null, 2)", "String.prototype.repeat.call(Symbol(), 2)",
                 "'x'.repeat(4194304).length", "'x'.padStart(5, 'ab')", "'x'.padEnd(5)", "'abc'.padStart(2)",
                 "'x'.padEnd(1e12, '')", "'x'.padStart(4, { toString() { return 'yz' } })", "'x'.padStart(3, null)",
                 "[1, 2, 3, 4].fill(0, 1, -1)", "[1, 2, 3, 4].fill(9, -2)", "[1, 2].fill(5, NaN, 1)", "[].fill(1).length",
                 "[1, 2, 3].fill(7, 5)", "[1, 2, 3].fill(7, -2, 9)", "'x'.padStart(3, Symbol())", "[1].join(Symbol())",
                 "'a'.repeat(Symbol())", "[1].fill(0, Symbol())", "JSON.stringify(Array.prototype.fill.call({ length: 3 }, 7))",
                 "new Array(200000).fill(1).reduce(function(a, b) { return a + b })", "Array.prototype.fill.call(null, 1)",
                 "var a = [1, 2]; a.fill(3) === a", "[1, 2, 3].join()", "[1, [2, 3]].toString()", "String([1, 2])",
                 "[1, 2, 3].join(undefined)", "[1, null, 3].join('-')", "[1, 2].join({ toString() { return '+' } })",
                 "Array.prototype.join.call({ length: 2, 0: 'a', 1: 'b' }, '')", "`a${[1, 2]}b`",
                 "Array.from({ length: 3 }, function(v, i) { return i * 2 })", "Array.from('abc')",
                 "Array.from(new Set([1, 2]))", "Array.from(null)", "class A extends Array {} A.from([1, 2]) instanceof A",
                 // The constructor is called before the iterator is made, the adder read before.
                 "var log = []; var items = { [Symbol.iterator]() { log.push('iterator'); return [][Symbol.iterator]() } };"
                 " try { Array.from.call(function() { log.push('C'); throw new SyntaxError() }, items) } catch (e) { log.push(e.name) }"
                 " log.join()",
                 "var log = []; var items = { [Symbol.iterator]() { log.push('iterator'); return [][Symbol.iterator]() } };"
                 " [[Map, 'set'], [Set, 'add']].forEach(function(c) { var adder = c[0].prototype[c[1]]; c[0].prototype[c[1]] = 5;"
                 " try { new c[0](items) } catch (e) { log.push(e.name) } c[0].prototype[c[1]] = adder; new c[0](items) }); log.join()",
                 "[Map, Set].map(function(C) { var d = Object.getOwnPropertyDescriptor(C, 'prototype'); return [C.name, C.length,"
                 " C.prototype.constructor === C, C[Symbol.species] === C, Object.getPrototypeOf(C) === Function.prototype,"
                 " Object.getOwnPropertyNames(C).join('/'), d.writable, d.enumerable, d.configurable, typeof C.prototype.get,"
                 " Object.getOwnPropertyDescriptor(this, C.name).enumerable, (function() { try { C() } catch (e) { return e.name } })()] }).join()",
                 "class M extends Map { constructor(i) { super(i); this.made = 1 } } class S extends Set {}"
                 " var m = new M([[1, 2]]), s = new S('aba'); [m instanceof M, m instanceof Map, m.get(1), m.made, s.size,"
                 " s instanceof S, Reflect.construct(Map, [], Object).constructor === Map, new Map(null).size + new Set(undefined).size,"
                 " new Map(new Map([[3, 4]])).get(3), Object.prototype.toString.call(new Set())].join()",
                 "try { new Map([1]) } catch (e) { e.name }", "try { new Set(5) } catch (e) { e.name }",
                 "new String.prototype.repeat()", "new Array.prototype.fill()",
                 "[1, [2, [3, null]], undefined, 'x'].join('; ')", "[1, 2].toLocaleString()", "[[1, 2], null, 'x'].toLocaleString()",
                 "Array.prototype.toLocaleString.call({ length: 2, 0: 'a', 1: 3 })", "[{ toLocaleString() { return 'L' } }].toLocaleString()",
                 "Array.prototype.toLocaleString.call(null)", "try { [Symbol()].join() } catch (e) { e.name }",
                 "[1, 2].join('x'.repeat(4194302)).length", "'abcd'.replace(/(b)(c)/, '[$01|$1|$2|$3|$10|$20|$0|$00|$$|$&|$`|$\\'|$<x>|$]')",
                 "'abcd'.replace('bc', '[$1|$&|$`|$\\'|$$]')", "'aaa'.replace(/a*?/g, '-')", "'abc'.replace(/(x)?b/, '[$1]')",
                 "'abc'.replace(/b/g, function(m, at, s) { return [m, at, s].join('|') })", "'abc'.replace('b', null)",
                 "'a1b2'.replace(/(\\d)/g, function(m, d) { return d * 2 })", "'abc'.replace({ toString() { return 'b' } }, 'X')",
                 "'x'.replace(/x/, { toString() { return '$&$&' } })", "String.prototype.replace.call(12, 1, 3)",
                 "/b/g[Symbol.replace]('abcb', '[$&]')", "'x'.replace(Symbol(), 'y')", "String.prototype.replace.call(null, 'a', 'b')",
                 "var r = /a/g; r.lastIndex = 3; 'aXa'.replace(r, 'b') + r.lastIndex", "'aaa'.replace(/a/y, 'b')",
                 // Texts made as the language makes them: toString before valueOf.
                 "[{ valueOf() { return '+' } }].join()", "[{ valueOf() { return 1 }, toString() { return 't' } }, 2].join('-')",
                 "[{ toLocaleString() { return { valueOf() { return 'v' }, toString() { return 't' } } } }].toLocaleString()",
                 "'abc'.replace(/b/, { valueOf() { return 'V' }, toString() { return 'T' } })",
                 "'abc'.replace({ valueOf() { return 'a' }, toString() { return 'c' } }, 'X')",
                 "'abc'.replace(/(b)/, function(m, g) { return { valueOf() { return 'V' }, toString() { return 'T' + g } } })",
                 "/b/[Symbol.replace]({ valueOf() { return 'xbx' }, toString() { return 'abc' } }, '[$&]')",
                 "Function({ valueOf() { return 'a' }, toString() { return 'b' } }, 'return b')(5)",
                 "new RegExp({ valueOf() { return 'a' }, toString() { return 'b' } }).source",
                 "var s = new String('s'); s.valueOf = function() { return 'v' }; JSON.stringify([s])",
                 // $n and $nn for the last and the highest groups, on texts long enough for the guard to
                 // expand the template itself.
                 "('abcdefghijkl' + 'x'.repeat(3000)).replace(/(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)/,"
                 " '[$12|$11|$13|$120|$1|$10|$9|$01|$012|$00|$0|$]').slice(0, 80)",
                 "('abc' + 'x'.repeat(3000) + 'abc').replace(/(a)(b)(c)/g, '[$3|$4|$30|$03|$33|$2$1]').slice(-60)",
                 "/(a)(b)(c)/[Symbol.replace]('abc' + 'x'.repeat(3000), '[$3|$4|$03|$2$1]').slice(0, 40)",
                 "('ab' + 'x'.repeat(3000)).replace(/(a)(b)?(c)?/, '[$1|$2|$3|$10|$4]').slice(0, 40)",
                 // The regular expression's own exec.
                 "var r = /./; r.exec = function() { return { length: 2, 0: 'b', 1: 7, index: 1 } };"
                 " r[Symbol.replace]('abc', function(m, g, at) { return [m, typeof g, g, at].join('|') })",
                 "var r = /b/g; var calls = 0; r.exec = function(s) { return calls++ ? null : RegExp.prototype.exec.call(this, s) };"
                 " r[Symbol.replace]('abcb', function(m) { return m.toUpperCase() }) + calls",
                 "var r = /b/g; var calls = 0; r.exec = function(s) { return calls++ ? null : RegExp.prototype.exec.call(this, s) };"
                 " 'abcb'.replace(r, function(m) { return m.toUpperCase() }) + calls",

                 // Lengths that getters and proxies give: read once, and the object itself handed to the
                 // script's functions.
                 "var n = 0; [].map.call({ get length() { n++; return 2 }, 0: 'a', 1: 'b' }, function(v, i, o) { return v + i + o.length }).join() + n",
                 "var o = { get length() { return 2 }, 0: 1, 1: 2 }; [].map.call(o, function(v, i, a) { return a === o }).join()",
                 "var o = { get length() { return 2 }, 0: 1, 1: 2 }; [].reduce.call(o, function(p, v, i, a) { return p + (a === o) + v }, '')",
                 "var o = { get length() { return 2 }, 0: 1, 1: 2 }; [].reduceRight.call(o, function(p, v, i, a) { return p + (a === o) + v })",
                 "var o = { get length() { return 3 }, 0: 'a', 1: 'b', 2: 'c' }; var r = [].reverse.call(o); [r === o, o[0], o[2]].join()",
                 "var o = { l: 3, get length() { return this.l }, set length(v) { this.l = v }, 0: 'a', 1: 'b', 2: 'c' };"
                 " var r = [].splice.call(o, 1, 1); [r.join(), o.length, o[1]].join()",
                 "var o = { get length() { return 3 }, 0: 'c', 1: 'a', 2: 'b' }; [[].sort.call(o) === o, o[0], o[1], o[2]].join()",
                 "var o = { get length() { return 3 }, 0: 'c', 1: 'a' }; [[].fill.call(o, 'f', 1) === o, o[0], o[1], o[2]].join()",
                 "var p = new Proxy([3, 1, 2], {}); [p.map(function(v, i, a) { return a === p && v }).join(), p.slice(1).join()].join('/')",
                 "Reflect.apply(Math.max, 0, { get length() { return 2 }, 0: 3, 1: 5 })",
                 "Reflect.apply(Math.max, 0, new Proxy([4, 9, 2], {}))",
                 "Reflect.construct(Array, { get length() { return 2 }, 0: 3, 1: 5 }).join()",
                 "Array.from({ get length() { return 2 }, 0: 'x' }).join('|')",
                 "Array.from(new Proxy(['a', 'b'], {})).join()",
                 "Math.max(...new Proxy([4, 9, 2], {}))",
                 "[].concat(new Proxy([1, 2], {}), { [Symbol.isConcatSpreadable]: true, length: 2, 0: 'a', 1: 'b' },"
                 " { get [Symbol.isConcatSpreadable]() { return false } }).length",
                 "var o = { get [Symbol.isConcatSpreadable]() { return false } }; [1].concat(o)[1] === o",
                 "var o = { get [Symbol.isConcatSpreadable]() { return true }, length: 2, 0: 'a', 1: 'b' }; Array.prototype.concat.call(o, 'c').join()",
                 "var o = { get [Symbol.isConcatSpreadable]() { return false } }; var r = Array.prototype.concat.call(o, 1); [r[0] === o, r.length].join()",
                 "[1].concat({ get [Symbol.isConcatSpreadable]() { return true }, get length() { return 2 }, 0: 'a', 1: 'b' }).join('|')",
                 "var o = { get length() { return 4 }, 0: 'a', 1: 'b', 2: 'c', 3: 'd' }; [].copyWithin.call(o, 0, 2); [o[0], o[1], o[2], o[3]].join()",
                 "var o = { l: 2, get length() { return this.l }, set length(v) { this.l = v }, 0: 'a', 1: 'b' }; [[].shift.call(o), o.length, o[0], 1 in o].join()",
                 "var o = { l: 2, get length() { return this.l }, set length(v) { this.l = v }, 0: 'a', 1: 'b' }; [[].unshift.call(o, 'z'), o.length, o[0], o[2]].join()",
                 "var o = { get length() { return 3 }, 0: 'a', 1: NaN, 2: 'a' }; [[].includes.call(o, NaN), [].indexOf.call(o, 'a'), [].lastIndexOf.call(o, 'a'),"
                 " [].lastIndexOf.call(o, 'a', 1)].join()",
                 "var o = { get length() { return 3 }, 0: 'a', 2: 'c' }; [[].join.call(o), [].every.call(o, function(v) { return v }),"
                 " [].some.call(o, function(v) { return v === 'c' }), [].find.call(o, function(v) { return v === undefined }),"
                 " [].findIndex.call(o, function(v) { return v === 'c' })].join('/')",
                 "var o = { get length() { return 3 }, 0: 1, 1: 2, 2: 3 }; var s = 0; [].forEach.call(o, function(v, i, a) { s += v * (a === o) });"
                 " [].filter.call(o, function(v) { return v > 1 }).join() + s",
                 "var o = { get length() { return 5 }, 0: 'c', 1: undefined, 3: 'a', 4: 'b' }; [].sort.call(o);"
                 " [o[0], o[1], o[2], o[3], 3 in o, 4 in o].join()",
                 "JSON.stringify(Object.assign({}, new Proxy({ a: 1, b: 2 }, {}), 'xy', new Uint8Array([7, 8]), [5], null, 3))",
                 "JSON.stringify(Object.assign({}, new Proxy(Object.defineProperty({ a: 1 }, 'h', { value: 2 }), {})))",
                 "var log = []; Object.assign({}, new Proxy({ a: 1 }, { ownKeys: function(t) { log.push('keys'); return Reflect.ownKeys(t) } }));"
                 " log.join()",
                 "try { Object.assign(Object.freeze({ a: 1 }), new Proxy({ a: 2 }, {})) } catch (e) { e.name }",
                 "typeof Object.assign(5, { a: 1 })", "try { Object.assign(null, {}) } catch (e) { e.name }",
                 "'a,b,c'.split(',', 2).join('|')", "'abc'.split('', -1).join('|')", "'abc'.split(/b/, 0).length",
                 "'abc'.split('', { valueOf() { return 2 } }).join()", "'a1b2c'.split(/\\d/, 2 ** 32 + 2).join()",
                 "var r = /a/g; var k = 0; r.exec = function(s) { return k++ < 3 ? { 0: 'a', index: k } : null }; 'aaa'.match(r).join() + k",
                 "var r = /x/; r.exec = function() { return { 0: 'x', index: 0 } }; r[Symbol.match]('y')[0]",
                 "var r = /x/g; r.exec = function() { return null }; r[Symbol.match]('y')",
                 "'abcabc'.match(/b/g).join()", "'abc'.match(/(b)/).join()",
                 "var r = /(?:)/g; r.exec = function(s) { return RegExp.prototype.exec.call(this, s) }; 'ab'.match(r).length",
                 "var r = /a/g; var k = 0; r.exec = function(s) { return k++ < 2 ? { 0: 'a', index: k - 1 } : null }; r[Symbol.replace]('aaa', 'b')",
                 "Array.from(Uint8Array.from(new Set([1, 2, 300]))).join()",
                 "Array.from(Float64Array.from([1, 2], function(v) { return v / 2 })).join()",
                 "Uint8Array.from({ length: 2, 0: 9 }).join()", "Float64Array.from(new Uint8Array([5, 6])).join()",
                 "Uint8Array.from(new Float64Array(5e4)).length", "Uint8Array.from(Array(5e4)).length", "Uint8Array.from([1, , 3]).join()",
                 "Array.prototype[Symbol.iterator] = function() { return [7, 8].values() }; Uint8Array.from([1]).join()",
                 "var r = /a/g; var k = 0; r.exec = function(s) { return k++ < 3 ? { 0: '', index: k } : null }; 'aaa'.match(r).length + k", "Uint8Array.from({ get length() { return 2 }, 0: 9 }).join()",
                 "try { Uint8Array.from([1], 5) } catch (e) { e.name }", "Int16Array.from.call(Uint8Array, [1, 2]) instanceof Uint8Array",
                 "[Uint8Array.from.name, Uint8Array.from.length, Uint8Array.from === Float32Array.from].join()",
                 "[String.prototype.replace, Array.prototype.toLocaleString, RegExp.prototype[Symbol.replace]]"
                 ".map(function(f) { return f.name + '/' + f.length }).join()",
                 "[String.prototype.repeat, String.prototype.padStart, String.prototype.padEnd, Array.prototype.fill,"
                 " Array.prototype.join, Array.from].map(function(f) { return f.name + '/' + f.length }).join()",
                 // Texts of many parts, listings and descriptors.
                 "'a'.concat('b', 1, null, undefined, [2, 3], { toString() { return 'o' } })", "''.concat()", "'x'.concat()",
                 "String.prototype.concat.call(5, 6)", "try { String.prototype.concat.call(null, 1) } catch (e) { e.name }",
                 "try { 'a'.concat(Symbol()) } catch (e) { e.name }",
                 "var log = []; 'a'.concat({ toString() { log.push(1); return 'b' } }, { toString() { log.push(2); return 'c' } }) + log.join()",
                 "String.raw`a${1}b${2}c`", "String.raw({ raw: ['x', 'y', 'z'] }, 1)", "String.raw({ raw: 'abc' }, '-', '+', '*')",
                 "String.raw({ raw: { length: 0 } }, 1)", "String.raw({ raw: { length: -5 } })", "String.raw({ raw: { length: 2 } })",
                 "String.raw({ raw: { length: 2.7, 0: 'a', 1: 'b' } }, 'S')",
                 "try { String.raw({}) } catch (e) { e.name }", "try { String.raw() } catch (e) { e.name }",
                 "try { String.raw({ raw: null }) } catch (e) { e.name }", "try { String.raw({ raw: [Symbol()] }) } catch (e) { e.name }",
                 "var log = []; String.raw({ raw: { length: 2, get 0() { log.push('r0'); return 'a' }, get 1() { log.push('r1'); return 'b' } } },"
                 " { toString() { log.push('s0'); return '-' } }) + log.join()",
                 "[String.raw.name, String.raw.length, String.prototype.concat.name, String.prototype.concat.length].join()",
                 "[Object.keys, Object.values, Object.entries, Object.getOwnPropertyNames, Object.getOwnPropertySymbols,"
                 " Object.getOwnPropertyDescriptors, Reflect.ownKeys].map(function(f) { return f.name + '/' + f.length }).join()",
                 "Object.keys(new Uint8Array(3)).join() + Object.values(new Int8Array([1, -1])).join() + Object.entries('ab').join()",
                 "Object.getOwnPropertyNames('ab').join() + Reflect.ownKeys(new String('xy')).join()",
                 "var u = new Uint8Array(2); u.extra = 1; u[Symbol.iterator] = 0; Reflect.ownKeys(u).length + Object.keys(u).join()",
                 "Object.keys(5).length + Object.keys(true).length", "try { Object.keys(null) } catch (e) { e.name }",
                 "try { Object.getOwnPropertyDescriptors(undefined) } catch (e) { e.name }",
                 "JSON.stringify(Object.getOwnPropertyDescriptors({ a: 1, get b() { return 2 }, [Symbol.iterator]: 3 }))",
                 "var d = Object.getOwnPropertyDescriptors([5, 6]); Object.keys(d).join() + d.length.writable + d[1].value",
                 "JSON.stringify(Object.getOwnPropertyDescriptors('ab'))", "Object.keys(Object.getOwnPropertyDescriptors(7)).length",
                 "Object.getPrototypeOf(Object.getOwnPropertyDescriptors({})) === Object.prototype",
                 "var log = []; var p = new Proxy({ a: 1, b: 2 }, { ownKeys(t) { log.push('keys'); return Reflect.ownKeys(t) },"
                 " getOwnPropertyDescriptor(t, k) { log.push(k); return Reflect.getOwnPropertyDescriptor(t, k) } });"
                 " Object.keys(Object.getOwnPropertyDescriptors(p)).join() + ' ' + log.join()",
                 "JSON.stringify(new Uint8Array([1, 2])) + JSON.stringify(new Float32Array(0)) + JSON.stringify({ u: new Int8Array(1) })",
                 "JSON.stringify(new Uint8Array(3)) + JSON.stringify(new DataView(new ArrayBuffer(2)))",
                 "JSON.stringify(Array(1000)).length + JSON.stringify('x'.repeat(100000)).length",
                 "[[String.prototype, 'repeat'], [String.prototype, 'padStart'], [String.prototype, 'padEnd'],"
                 " [Array.prototype, 'fill'], [Array.prototype, 'join'], [Array, 'from']].map(function(p) {"
                 " var d = Object.getOwnPropertyDescriptor(p[0], p[1]); return [d.writable, d.enumerable, d.configurable] }).join()",
             })
            QTest::newRow(program) << QString::fromLatin1(program);
    }

    void otherCallsAsBefore()
    {
        // Each row gets two new engines. Some programs replace built-ins, for example the iterator
        // of Array.prototype, and would change the outcome of later rows in a shared engine.
        QFETCH(QString, program);
        QJSEngine plain;
        ScriptEngine engine;
        // Results are compared as text, and a thrown error by its name and message. Text hides the
        // type, since 2 and '2' look alike, so programs for which the type matters return typeof
        // or JSON.
        QCOMPARE(engine.run(program).toString(), plain.evaluate(program).toString());
    }

    // Walks over a proxy give the language's results, which the engine's own did not.
    void walksOverProxies_data()
    {
        // The expected results are written out because the plain engine cannot serve as the model
        // for these programs.
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("expected");
        // The value 2 stands at index 2, so a walk that finds nothing would give -1 instead.
        QTest::newRow("indexOf") << QStringLiteral("new Proxy([3, 1, 2], {}).indexOf(2)") << QStringLiteral("2");
        // The sorted order is read from the array behind the proxy, which shows that the writes
        // went through to it.
        QTest::newRow("sort") << QStringLiteral("var a = ['c', 'a', 'b']; [].sort.call(new Proxy(a, {})); a.join()") << QStringLiteral("a,b,c");
        // The function returns false for undefined, so the answer is true only if the hole at
        // index 1 is skipped and not visited as undefined.
        QTest::newRow("every over a hole")
            << QStringLiteral("new Proxy([1, , 3], {}).every(function(v) { return v !== undefined })") << QStringLiteral("true");
        // Checks both halves of a shift: the element returned, x, and what is left in the target,
        // y alone.
        QTest::newRow("shift") << QStringLiteral("var a = ['x', 'y']; [[].shift.call(new Proxy(a, {})), a.join()].join('/')")
                               << QStringLiteral("x/y");
        // The trap lists z, which the target does not have. Its descriptor is then undefined, and
        // such a key has to be left out of the result instead of being stored with the value
        // undefined.
        QTest::newRow("descriptors of a key listed but not there")
            << QStringLiteral("var p = new Proxy({ a: 1 }, { ownKeys() { return ['a', 'z'] } }); Object.keys(Object.getOwnPropertyDescriptors(p)).join()")
            << QStringLiteral("a");
        // Storing this key by plain assignment would set the prototype of the result instead of
        // adding a property. The program therefore checks that the prototype is unchanged and that
        // the key is there as a property of its own, whose value is the descriptor with the
        // getter.
        QTest::newRow("descriptors of __proto__")
            << QStringLiteral("var d = Object.getOwnPropertyDescriptors(Object.prototype); [Object.getPrototypeOf(d) === Object.prototype,"
                              " typeof Object.getOwnPropertyDescriptor(d, '__proto__').value.get].join()")
            << QStringLiteral("true,function");
        // map asks its receiver for the constructor to use. Read through the proxy that is L, so
        // the new array is an L as well.
        QTest::newRow("species of map")
            << QStringLiteral("class L extends Array {} new Proxy(L.from([1, 2]), {}).map(function(v) { return v * 2 }) instanceof L")
            << QStringLiteral("true");
    }

    void walksOverProxies()
    {
        // Both columns are plain texts, so an expected number such as 2 or a boolean is written as
        // the text it turns into.
        QFETCH(QString, program);
        QFETCH(QString, expected);
        ScriptEngine engine;
        QCOMPARE(engine.run(program).toString(), expected);
    }

    // A typed array's from takes the values of an iterable once, to its end, before it makes the
    // array and maps them: a mapping that fails has no iterator left to close. (The engine's own
    // walked the iterable twice and closed it after the walk.)
    void typedArrayFromTakesTheValuesOnce()
    {
        // Both programs below run in this engine; each starts a new log, so entries of the first
        // do not show in the second.
        ScriptEngine engine;
        // The iterator gives 1 and 2 and reports done on its third call, because i++ > 1 first
        // holds when i is 2. The first from is called on a logging function that returns a real
        // Uint8Array, so the log shows when the array is made and with what length. The second
        // uses Uint8Array itself and a mapping that throws at once.
        const QString program = QStringLiteral(
            "var log = []; var items = { [Symbol.iterator]() { log.push('iterator'); var i = 0; return { next() {"
            " log.push('next'); return { done: i++ > 1, value: i } }, return() { log.push('return'); return {} } } } };"
            " var made = Uint8Array.from.call(function(n) { log.push('new ' + n); return new Uint8Array(n) }, items,"
            " function(v) { log.push('map ' + v); return v * 2 }); log.push(made.join('|'));"
            " try { Uint8Array.from(items, function() { throw new SyntaxError() }) } catch (e) { log.push(e.name) } log.join()");
        // Three next calls stand before new 2, so the values are complete before the array is
        // made, and both map calls follow it. The 2|4 is the finished array, joined with a bar to
        // keep it apart from the log's commas. In the second half SyntaxError follows the walk
        // directly, with no return in between.
        QCOMPARE(engine.run(program).toString(),
                 QStringLiteral("iterator,next,next,next,new 2,map 1,map 2,2|4,iterator,next,next,next,SyntaxError"));
        // So with an array whose iterators were given a return.
        QCOMPARE(engine.run(QStringLiteral("var log = []; Object.getPrototypeOf([].values()).return = function() {"
                                           " log.push('return'); return {} }; try { Uint8Array.from([1], function() { throw 1 }) }"
                                           " catch (e) { log.push(e) } log.join()")).toString(),
                 QStringLiteral("1"));
    }

    // Every bound lets a result of exactly the bound through and refuses one more.
    void boundIsInclusive_data()
    {
        // The text holds a place for the length, which is filled in before the row is added; the
        // test receives a program ready to run.
        QTest::addColumn<QString>("program");
        // Holds the name that the error has to begin with, which for some rows cannot be read off
        // the program's text at a glance.
        QTest::addColumn<QString>("what");
        // Decided from the size when the row is added, so the test itself needs no knowledge of
        // how a program reaches its length.
        QTest::addColumn<bool>("refused");
        // Each program is written so that its result has a length of exactly %1. For join that is
        // %1 - 1 characters and one more; for toLocaleString %1 - 2, a comma and one more; for
        // JSON %1 - 2 and two quotes; for replace the last x becomes two characters. Where a text
        // is prepared with repeat, it stays within the bound even for the larger size, so the
        // refusal comes from the call being tested and not from repeat.
        const struct {
            const char *what;
            const char *program;
        } calls[] = {
            {"String.prototype.repeat", "'x'.repeat(%1)"},
            {"String.prototype.padStart", "'x'.padStart(%1)"},
            {"String.prototype.padEnd", "'x'.padEnd(%1, 'ab')"},
            {"Array.prototype.fill", "new Array(%1).fill(0)"},
            {"Array.from", "Array.from({ length: %1 })"},
            {"Array.prototype.join", "['x'.repeat(%1 - 1), 'y'].join('')"},
            {"Array.prototype.toLocaleString", "['x'.repeat(%1 - 2), 'y'].toLocaleString()"},
            {"String.prototype.replace", "'x'.repeat(%1 - 1).replace(/x$/, 'yy')"},
            {"RegExp.prototype[Symbol.replace]", "/^x/[Symbol.replace]('x'.repeat(%1 - 1), function() { return 'yy' })"},
            {"String.prototype.concat", "'x'.repeat(%1 - 1).concat('y')"},
            {"String.raw", "String.raw({ raw: ['x'.repeat(%1 - 2), 'y'] }, 'z')"},
            {"JSON.stringify", "JSON.stringify('x'.repeat(%1 - 2))"},
            {"Object.keys", "Object.keys(new Uint8Array(%1))"},
        };
        // The table grows with each entry by two rows, one on either side of the edge, so a new
        // call needs just its name and a program.
        for (const auto &call : calls) {
            // The bound is converted to int so that both sizes have one type, which the braced
            // list needs, and so that it matches the %d in the row's name. A check written with >=
            // instead of > would fail the first size, one that is off by one the other way the
            // second.
            for (const int size : {int(ScriptBuiltinGuard::MaxLength), int(ScriptBuiltinGuard::MaxLength) + 1})
                QTest::addRow("%s %d", call.program, size) << QString::fromLatin1(call.program).arg(size)
                                                           << QString::fromLatin1(call.what)
                                                           << (size > ScriptBuiltinGuard::MaxLength);
        }
    }

    void boundIsInclusive()
    {
        // The fetched program is an expression and not a list of statements, because it is placed
        // on the right of an assignment below.
        QFETCH(QString, program);
        QFETCH(QString, what);
        QFETCH(bool, refused);
        // Millions of elements take more than the console's ten seconds on a busy machine; the
        // bound is checked here, not the time.
        ScriptEngine engine(120000);
        // Returns just the length, which texts and arrays both have. Handing back the result
        // itself would mean turning millions of elements into text for the comparison.
        const QJSValue result = engine.run(QStringLiteral("var made = %1; made.length").arg(program));
        // Checked first, because a run cut off by the time limit would otherwise look like a wrong
        // refusal or a wrong length.
        QVERIFY2(!engine.wasInterrupted(), qPrintable(result.toString()));
        // For a refusal the name of the error and of the call are compared, without the size.
        // Otherwise the length must be the bound itself, so a result that came back cut short
        // fails too.
        if (refused)
            QVERIFY2(result.toString().startsWith(QStringLiteral("RangeError: %1: ").arg(what)), qPrintable(result.toString()));
        else
            QCOMPARE(result.toInt(), int(ScriptBuiltinGuard::MaxLength));
    }

    // A start further back than the array is long counts from its first element; the engine's
    // own fill filled nothing then.
    void fillFromBeforeTheStart()
    {
        // Both calls work on arrays of three, for which a start of -9 lies six places before the
        // first element.
        ScriptEngine engine;
        // -9 + 3 is -6, which is raised to 0, so all three elements are filled.
        QCOMPARE(engine.run(QStringLiteral("[1, 2, 3].fill(7, -9).join()")).toString(), QStringLiteral("7,7,7"));
        // The end still holds and is itself left out: indexes 0 and 1 are filled and the 3 at
        // index 2 stays.
        QCOMPARE(engine.run(QStringLiteral("[1, 2, 3].fill(7, -9, 2).join()")).toString(), QStringLiteral("7,7,3"));
    }

    // The descriptors of an array of the bound are made one by one: the time limit stops the
    // walk, where the engine's own ran for minutes (133 s on a loaded machine) before it looked.
    void longDescriptorWalkStopsWithTheScript()
    {
        // The long limit is for building the array, which must not be stopped; it is lowered
        // before the walk.
        ScriptEngine engine(120000);
        // The array is kept in the global a, so the measured run below contains the walk and not
        // the filling. Its length is exactly the bound, the largest that is not refused.
        QCOMPARE(engine.run(QStringLiteral("var a = Array(%1).fill(0); a.length").arg(int(ScriptBuiltinGuard::MaxLength))).toInt(),
                 int(ScriptBuiltinGuard::MaxLength));
        // The new limit of one second applies to the run that follows in the same engine.
        engine.setTimeLimit(1000);
        // Counted in this thread's own time, which a busy machine does not stretch (a wall clock
        // read 77 s at a load of 48).
        const auto before = vantorel::test::threadCpuTime();
        // The script ends with a short text, so a walk that did finish would return 'walked' and
        // fail here, without the huge object being handed back.
        QVERIFY(engine.run(QStringLiteral("Object.getOwnPropertyDescriptors(a); 'walked'")).isError());
        // An error alone could also be a refusal for size. This confirms that the time limit ended
        // the run.
        QVERIFY(engine.wasInterrupted());
        // Listing the keys is one step of a few seconds; the rest stops at the limit, where the
        // whole walk took minutes.
        const auto used = std::chrono::duration_cast<std::chrono::milliseconds>(vantorel::test::threadCpuTime() - before);
        // The margin above the one-second limit is wide because listing the keys cannot be stopped
        // halfway; it is still far below the minutes of a full walk.
        QVERIFY2(used.count() < 30000, qPrintable(QStringLiteral("%1 ms of this thread's time").arg(used.count())));
    }

    // A fill within the bound goes in parts: the time limit stops it between two instead of
    // after the whole.
    void longFillStopsWithTheScript()
    {
        // The array is made anew by each run, so the second fill has the same work to do as the
        // first.
        const QString program = QStringLiteral("new Array(%1).fill(0); 'filled'").arg(int(ScriptBuiltinGuard::MaxLength));
        // The first run has to finish, as its time is the measure for the second, so it gets a
        // generous minute.
        ScriptEngine engine(60000);
        // Both runs in this thread's own time: a busy machine stretches the wall clock of one
        // and not the other. The limit is a wall clock's, so the stopped run used no more of
        // its own time before it than the limit.
        const vantorel::test::ThreadCpuClock wholeRun;
        // Proves that a fill of exactly the bound is allowed and completes when there is time for
        // it.
        QCOMPARE(engine.run(program).toString(), QStringLiteral("filled"));
        const qint64 whole = wholeRun.usedMs();
        // Below 200 ms a tenth would be under 20 ms, too little to tell a stopped fill from a
        // finished one. The test is then skipped and not failed.
        if (whole < 200)
            QSKIP("The fill is too quick here to be stopped halfway.");
        // A tenth of the measured time is well inside the fill on a machine of any speed. After
        // the check above it is at least 20, so the limit cannot become 0.
        engine.setTimeLimit(int(whole / 10));
        // The clock starts when it is made, so it stands after the limit is set and directly
        // before the run it measures.
        const vantorel::test::ThreadCpuClock cpu;
        // A fill done in a single step would reach 'filled' or stop only after the whole work;
        // being an error is the first half of the proof, the time used is the second.
        QVERIFY(engine.run(program).isError());
        // The length is within the bound, so the error has to come from the time limit and not
        // from a refusal.
        QVERIFY(engine.wasInterrupted());
        // Six tenths leave room for the part that is under way when the limit passes. If the whole
        // fill took 1000 ms, the limit is 100 ms and the stopped run must use less than 600 ms.
        // The multiplication comes before the division, so whole numbers lose less than one
        // millisecond.
        QVERIFY2(cpu.usedMs() < whole * 6 / 10, qPrintable(QStringLiteral("%1 of %2 ms").arg(cpu.usedMs()).arg(whole)));
    }
};

// The class is declared with Q_OBJECT in a .cpp file, so the output of moc has to be included
// after it, as the next line does; without it the class's meta-object would be missing and the
// test would not link.
VANTOREL_TEST_CLASS(TestScriptBuiltinGuard)
#include "tst_ScriptBuiltinGuard.moc"
