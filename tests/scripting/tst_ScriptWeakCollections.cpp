/*
 * Runs small JavaScript programs that use WeakMap and WeakSet and checks how ScriptEngine behaves
 * with them. Most programs run twice, once on a plain QJSEngine and once on ScriptEngine, and the
 * two results are compared as text, so the plain engine supplies the expected value and none is
 * written out here. The garbage collection tests use ScriptEngine alone and judge it by what
 * survives or goes after forced collections. Each test builds its own engines and shares no state
 * with the others, so they can run in any order.
 */
#include "common/TestMain.h"

#include "scripting/ScriptEngine.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QPointer>
#include <QTest>

namespace {

// A program's result, or the name of what it threw.
QString resultOf(QJSEngine &engine, const QString &program)
{
    // The program becomes the body of a function inside a try block, so it has to hand its result
    // back with return. An error thrown while it runs turns into text such as 'threw TypeError';
    // the message is left out, so the engines may word it differently and still agree. Two limits
    // on a program follow from the wrapping: it must parse, since the catch sees only what is
    // thrown at run time, and it must not end in a line comment, which would swallow the closing
    // braces.
    const QString text = QStringLiteral("(function () { try { %1 } catch (e) { return 'threw ' + e.name; } })()").arg(program);
    // A ScriptEngine is also a QJSEngine, so callers pass either kind through the same parameter.
    // The cast gives null for a plain engine, which then falls through to evaluate().
    if (auto *guarded = qobject_cast<ScriptEngine *>(&engine))
        return guarded->run(text).toString();
    // The text form is what gets compared, so a program should join its findings into one string
    // that tells the cases apart.
    return engine.evaluate(text).toString();
}

// Rows of a program (a function body that returns its result) run on both engines.
void addPrograms(const std::initializer_list<std::pair<const char *, const char *>> &rows)
{
    // The column has to exist before the first row is added, and its name must match the one given
    // to QFETCH in the tests.
    QTest::addColumn<QString>("program");
    // The first of each pair is the row's tag, shown when a comparison fails; the second is the
    // program's source.
    for (const auto &row : rows)
        QTest::newRow(row.first) << QString::fromUtf8(row.second);
}

} // namespace

// Qt Test calls the private slots as tests, and a slot whose name ends in _data fills the table
// for the slot of the same name without that ending. A new case for the comparing tests therefore
// needs just a new row, with no expected value.
class TestScriptWeakCollections : public QObject
{
    Q_OBJECT

private slots:
    // The guards' WeakMap and WeakSet do what the engine's own did, with few keys (the engine's
    // own crashed with many): the constructors, prototypes, property attributes, errors,
    // subclasses and keys of every kind.
    void asTheEnginesOwn_data()
    {
        // Neighbouring string literals are joined without a gap, so continued lines carry their
        // own leading space. In a joined result undefined and null both become empty text, which
        // is why get is often paired with has: after m.set(k, undefined), has gives true while get
        // shows nothing. In the row on heirs, c inherits from the key k, and a lookup that
        // followed the prototype chain would find 1 for c instead of nothing. In the row on keys
        // that cannot take a property, the odd indices 1, 3 and 5 are deleted, so 0, 2, 4 and 6
        // must remain.
        addPrograms({
            {"typeof and instanceof",
             "return [typeof new WeakMap(), new WeakMap() instanceof WeakMap, new WeakSet() instanceof WeakSet,"
             " new WeakMap() instanceof WeakSet, new WeakSet() instanceof Object].join();"},
            {"toString tags",
             "return [new WeakMap(), new WeakSet(), WeakMap.prototype, WeakSet.prototype].map(function (x) {"
             " return Object.prototype.toString.call(x); }).join();"},
            {"constructors",
             "function d(o, k) { var p = Object.getOwnPropertyDescriptor(o, k); return [p.writable, p.enumerable, p.configurable]; }"
             " return [WeakMap, WeakSet].map(function (C) { return [C.name, C.length, C.prototype.constructor === C,"
             " Object.getPrototypeOf(C) === Function.prototype, Object.getPrototypeOf(C.prototype) === Object.prototype,"
             " Object.getOwnPropertyNames(C).join('/'), d(C, 'prototype'), d(C, 'length'), d(C, 'name'),"
             " d(C.prototype, 'constructor'), d(C.prototype, Symbol.toStringTag), C.prototype[Symbol.toStringTag],"
             " d(Function('return this')(), C.name), String(C)].join(); }).join(' | ');"},
            {"prototype methods",
             "return [WeakMap.prototype, WeakSet.prototype].map(function (p) {"
             " return Object.getOwnPropertyNames(p).map(function (k) { var d = Object.getOwnPropertyDescriptor(p, k);"
             " return [k, d.value.name, d.value.length, d.writable, d.enumerable, d.configurable].join(':'); }).join(); })"
             ".join(' | ') + ' ' + Object.getOwnPropertySymbols(WeakMap.prototype).length;"},
            {"methods are no constructors",
             "return ['get', 'set', 'has', 'delete'].map(function (k) { try { new WeakMap.prototype[k](); return 'made'; }"
             " catch (e) { return e.name; } }).join();"},
            {"new required", "return [WeakMap, WeakSet].map(function (C) { try { C(); return 'made'; } catch (e) { return e.name; } }).join();"},
            {"called on other objects",
             "var m = WeakMap.prototype, s = WeakSet.prototype;"
             " return [[m.get, {}], [m.set, new WeakSet()], [s.add, new WeakMap()], [m.has, Object.create(new WeakMap())],"
             " [m.delete, 1], [s.has, null], [m.get, m]].map(function (c) { try { c[0].call(c[1], {}); return 'called'; }"
             " catch (e) { return e.name; } }).join();"},
            {"keys that are no objects",
             "var m = new WeakMap(), s = new WeakSet();"
             " var r = [1, 'a', Symbol(), null, undefined, true].map(function (k) { try { m.set(k, 1); return 'set'; }"
             " catch (e) { return e.name; } });"
             " r.push([1, 'a', null].map(function (k) { try { s.add(k); return 'added'; } catch (e) { return e.name; } }));"
             " return r.join() + ' ' + [m.get(1), m.has('a'), m.delete(null), s.has(1), s.delete(undefined)].join();"},
            {"set, get, has, delete",
             "var m = new WeakMap(), k = {}, l = [];"
             " return [m.set(k, 1) === m, m.get(k), m.has(k), m.set(k, 2).get(k), m.has(l), m.get(l), m.delete(l), m.delete(k),"
             " m.has(k), m.get(k), m.delete(k), m.set(k, undefined).has(k), m.get(k)].join();"},
            {"add, has, delete",
             "var s = new WeakSet(), k = {};"
             " return [s.add(k) === s, s.has(k), s.add(k) === s, s.has({}), s.delete(k), s.has(k), s.delete(k)].join();"},
            {"one key in several collections",
             "var a = new WeakMap(), b = new WeakMap(), s = new WeakSet(), k = {};"
             " a.set(k, 'a'); b.set(k, 'b'); s.add(k); a.delete(k);"
             " return [a.has(k), b.get(k), s.has(k), new WeakMap().has(k)].join();"},
            {"heirs of a key are other keys",
             "var m = new WeakMap(), k = {}; m.set(k, 1); var c = Object.create(k), d = Object.create(c); m.set(d, 3);"
             " return [m.has(c), m.get(c), m.get(d), m.get(k), m.delete(c), m.get(k)].join();"},
            {"keys of every kind",
             "var m = new WeakMap(); var keys = [function () {}, [], new Date(0), /x/, new Number(1), new String('s'),"
             " Object.create(null), new WeakMap(), m, Math, JSON, Function('return this')(), new Uint8Array(2),"
             " new ArrayBuffer(4), (function () { return arguments; })(), Symbol.prototype, Promise.resolve(), new Map()];"
             " keys.forEach(function (k, i) { m.set(k, i); });"
             " return keys.map(function (k) { return m.get(k); }).join() + ' ' + keys.every(function (k) { return m.has(k); });"},
            {"keys that cannot take a property",
             "var m = new WeakMap(), s = new WeakSet();"
             " var keys = [Object.freeze({}), Object.seal({}), Object.preventExtensions({}), Object.freeze([1]), new Proxy({}, {}),"
             " new Proxy(function () {}, {}), Proxy.revocable({}, {})];"
             " keys[6].revoke(); keys[6] = keys[6].proxy;"
             " keys.forEach(function (k, i) { m.set(k, i); s.add(k); });"
             " var before = keys.map(function (k) { return m.get(k) + '/' + s.has(k); }).join();"
             " keys.forEach(function (k, i) { if (i % 2) { m.delete(k); s.delete(k); } });"
             " return before + ' ' + keys.map(function (k) { return m.has(k) + '/' + s.has(k); }).join();"},
            {"frozen after it became a key",
             "var m = new WeakMap(), s = new WeakSet(), k = { a: 1 }; m.set(k, 1); s.add(k); Object.freeze(k); m.set(k, 2);"
             " var r = [m.get(k), Object.isFrozen(k), m.delete(k), m.has(k), s.has(k), s.delete(k), s.has(k)];"
             " m.set(k, 3); s.add(k); return r.concat([m.get(k), s.has(k)]).join();"},
            {"proxy keys ask no trap",
             "var log = []; var handler = {}; ['get', 'set', 'has', 'defineProperty', 'getOwnPropertyDescriptor', 'ownKeys',"
             " 'isExtensible', 'preventExtensions', 'getPrototypeOf', 'deleteProperty'].forEach(function (t) {"
             " handler[t] = function (a, b) { log.push(t + (typeof b === 'symbol' ? String(b) : '')); return Reflect[t].apply(null, arguments); }; });"
             " var p = new Proxy({}, handler), m = new WeakMap(), s = new WeakSet();"
             " m.set(p, 1); s.add(p); var r = [m.get(p), m.has(p), s.has(p), m.delete(p), m.has(p)];"
             " return r.join() + ' [' + log.join() + ']';"},
            {"a proxy is not its target",
             "var t = {}, p = new Proxy(t, {}), m = new WeakMap(); m.set(t, 't');"
             " var r = [m.get(p), m.has(p)]; m.set(p, 'p'); return r.concat([m.get(t), m.get(p)]).join();"},
            {"from an iterable",
             "var a = {}, b = {}; var m = new WeakMap([[a, 1], [b, 2]]), s = new WeakSet([a, b, a]);"
             " var n = new WeakMap(new Map([[a, 'x']]));"
             " return [m.get(a), m.get(b), s.has(a), s.has(b), n.get(a), new WeakMap(null).has(a), new WeakSet(undefined).has(a)].join();"},
            {"iterables that fail",
             "var bad = [5, [1], [[1, 2]], [{ get 0() { throw new RangeError(); } }], { [Symbol.iterator]: 5 },"
             " { [Symbol.iterator]() { return { next() { throw new SyntaxError(); } }; } }];"
             " return bad.map(function (x) { try { new WeakMap(x); return 'made'; } catch (e) { return e.name; } }).join() + ' '"
             " + [5, [1], [null]].map(function (x) { try { new WeakSet(x); return 'made'; } catch (e) { return e.name; } }).join();"},
            {"the adder is read once, before the iterable",
             "var log = [], set = WeakMap.prototype.set, add = WeakSet.prototype.add;"
             " var items = { get [Symbol.iterator]() { log.push('iterator'); return [][Symbol.iterator]; } };"
             " Object.defineProperty(WeakMap.prototype, 'set', { configurable: true, get: function () { log.push('set'); return set; } });"
             " Object.defineProperty(WeakSet.prototype, 'add', { configurable: true, get: function () { log.push('add'); return add; } });"
             " new WeakMap(items); new WeakSet(items); new WeakMap(); new WeakSet(null);"
             " WeakMap.prototype.set = 5; try { new WeakMap(items); } catch (e) { log.push(e.name); }"
             " Object.defineProperty(WeakMap.prototype, 'set', { value: set, writable: true, configurable: true });"
             " Object.defineProperty(WeakSet.prototype, 'add', { value: add, writable: true, configurable: true });"
             " return log.join();"},
            {"the adder is the object's own",
             "var k = {}, log = []; var m = new (class extends WeakMap { set(a, b) { log.push(b); return super.set(a, b * 2); } })([[k, 1]]);"
             " return m.get(k) + ' ' + log.join();"},
            {"subclasses",
             "class M extends WeakMap { constructor(i) { super(i); this.made = true; } extra() { return 'x'; } }"
             " class S extends WeakSet {} var k = {}; var m = new M([[k, 2]]), s = new S([k]);"
             " return [m instanceof M, m instanceof WeakMap, m.get(k), m.made, m.extra(), s instanceof S, s.has(k),"
             " Object.getPrototypeOf(M) === WeakMap, Object.prototype.toString.call(m)].join();"},
            {"Reflect.construct",
             "function F() {} F.prototype = 5; var m = Reflect.construct(WeakMap, [], F);"
             " function G() {} var s = Reflect.construct(WeakSet, [], G);"
             " return [Object.getPrototypeOf(m) === WeakMap.prototype, Object.getPrototypeOf(s) === G.prototype,"
             " WeakSet.prototype.add.call(s, F) === s, WeakSet.prototype.has.call(s, F)].join();"},
            {"a collection keyed by itself",
             "var m = new WeakMap(); m.set(m, m); var s = new WeakSet(); s.add(s); return [m.get(m) === m, s.has(s)].join();"},
        });
    }

    // Runs once per row and passes when both engines give the same text, including the same error
    // name when the program throws.
    void asTheEnginesOwn()
    {
        QFETCH(QString, program);
        // New engines for each row matter because some programs alter the built-ins: the row on
        // the adder redefines WeakMap.prototype.set and WeakSet.prototype.add, and an error
        // halfway through would leave them changed for later programs.
        QJSEngine plain;
        ScriptEngine engine;
        // The first argument is the result under test and the second the expected one, so a
        // failure message shows the plain engine's text as expected.
        QCOMPARE(resultOf(engine, program), resultOf(plain, program));
    }

    // The guards' own keys stay out of the script's sight: the objects that hold them (keys,
    // collections, promises, Object.prototype) list, copy, freeze and show through proxies as
    // on the engine with its own WeakMap, which puts nothing on them.
    void keysLookAsTheyDid_data()
    {
        // A key of the guards that leaked would show as an extra name, a higher count or an extra
        // entry in a trap log; the logs are compared in order, so a changed sequence of trap calls
        // fails too. The frozen rows are the strict ones: the language demands that an ownKeys
        // trap on a target that cannot be extended reports exactly the target's keys, so hiding
        // one from the trap but not from that check would throw a TypeError. In the last row a is
        // 1 and f(p) is 3, so its text starts with 4, followed by the keys that the get and has
        // traps were asked for.
        addPrograms({
            {"listings",
             "var s = Symbol('own'), k = { a: 1 }; k[s] = 2; new WeakMap().set(k, 1); new WeakSet().add(k);"
             " return [Reflect.ownKeys(k).map(String), Object.getOwnPropertySymbols(k).map(String), Object.getOwnPropertyNames(k),"
             " Object.keys(k), Reflect.ownKeys(Object.getOwnPropertyDescriptors(k)).map(String), JSON.stringify(k),"
             " Reflect.ownKeys(Object.assign({}, k)).map(String), Object.entries(k)].join(' | ');"},
            {"for-in", "var k = { a: 1 }; new WeakMap().set(k, 1); var r = []; for (var p in k) r.push(p); return r.join();"},
            {"collections, promises and Object.prototype",
             "return [new WeakMap(), new WeakSet(), Promise.resolve(1), Object.prototype, Array.prototype, Function.prototype]"
             ".map(function (o) { return Reflect.ownKeys(o).filter(function (k) { return typeof k === 'symbol'; }).map(String).join('/')"
             " + ':' + Object.getOwnPropertySymbols(o).length + ':' + Reflect.ownKeys(Object.getOwnPropertyDescriptors(o))"
             // (The engine's own getOwnPropertyDescriptors lost the descriptor of __proto__.)
             ".filter(function (k) { return k !== '__proto__'; }).length; }).join();"},
            {"frozen, sealed, extensible",
             "var a = {}, b = { x: 1 }, m = new WeakMap(); m.set(a, 1); m.set(b, 1); Object.preventExtensions(a); Object.seal(b);"
             " return [Object.isFrozen(a), Object.isSealed(a), Object.isExtensible(a), Object.isFrozen(b), Object.isSealed(b)].join();"},
            {"through a proxy",
             "var log = [], k = { a: 1 }; new WeakMap().set(k, 1); var h = {};"
             " ['ownKeys', 'getOwnPropertyDescriptor', 'get', 'has', 'defineProperty'].forEach(function (t) {"
             " h[t] = function (a, b) { log.push(t + ' ' + String(b)); return Reflect[t].apply(null, arguments); }; });"
             " var p = new Proxy(k, h); var r = [Reflect.ownKeys(p).length, Object.keys(p).join(),"
             " Object.getOwnPropertySymbols(p).length, Object.isFrozen(p)]; Object.freeze(p);"
             " return r.concat([Object.isFrozen(p), Object.isFrozen(k)]).join() + ' [' + log.join() + ']';"},
            {"through a proxy of a frozen key",
             "var k = { a: 1 }; new WeakSet().add(k); Object.freeze(k); var p = new Proxy(k, {}),"
             " q = new Proxy(k, { ownKeys: function (t) { return Reflect.ownKeys(t); } });"
             " return [Reflect.ownKeys(p).join(), Object.keys(p).join(), Object.isFrozen(p), Reflect.ownKeys(q).join(),"
             " Object.getOwnPropertyNames(q).join(), Object.isFrozen(q)].join();"},
            {"freezing a proxy of a key",
             "var k = { a: 1 }; new WeakMap().set(k, 1); var p = new Proxy(k, {}); Object.freeze(p);"
             " return [Object.isFrozen(p), Object.isFrozen(k), Reflect.ownKeys(p).join()].join();"},
            {"no trap asked about the guards' keys in destructuring",
             "var log = []; var p = new Proxy([1, 2], { get: function (t, k, r) { log.push(String(k)); return Reflect.get(t, k, r); },"
             " has: function (t, k) { log.push('has ' + String(k)); return k in t; } });"
             " var [[a]] = [p]; var f = function ([b, c]) { return b + c; }; return a + f(p) + ' ' + log.join();"},
        });
    }

    // Same comparison as asTheEnginesOwn(), fed with the rows about listing, freezing and proxies.
    void keysLookAsTheyDid()
    {
        QFETCH(QString, program);
        QJSEngine plain;
        ScriptEngine engine;
        QCOMPARE(resultOf(engine, program), resultOf(plain, program));
    }

    // Keys that nothing else reaches are collected with their values, and the collections go
    // on: the engine's own ended the program in its garbage collector.
    void unreachableKeysAreCollected()
    {
        // No plain engine runs beside this one, as it could not get through this many keys.
        ScriptEngine engine;
        // The variables are global so that the second program below can still reach them. The map
        // gets 30000 keys that are dropped at once, and the 40 sets get 1000 each, another 40000;
        // kept is the one key that stays reachable, and it is in the map and in each set.
        const QJSValue made = engine.run(QStringLiteral(
            "var kept = {}, map = new WeakMap(), sets = [];"
            " for (var i = 0; i < 30000; i++) map.set({}, i);"
            " map.set(kept, 'kept');"
            " for (var j = 0; j < 40; j++) { var s = new WeakSet(); for (var i = 0; i < 1000; i++) s.add({}); s.add(kept); sets.push(s); }"
            " sets.length"));
        // The program's last expression is sets.length, so 40 shows that it ran to its end and did
        // not stop on an error.
        QCOMPARE(made.toInt(), 40);
        // The second pass goes over the collections as the first one left them, after their dead
        // keys were dealt with.
        engine.collectGarbage();
        engine.collectGarbage();
        // Clearing out dead keys must not take a live one along: the map still has to find its
        // value for kept, and each of the 40 sets still has to contain it.
        QCOMPARE(engine.run(QStringLiteral("map.get(kept) + ' ' + sets.every(function (s) { return s.has(kept); })")).toString(),
                 QStringLiteral("kept true"));
    }

    // A value lives as long as its key: it stays while the key is reachable, and goes when the
    // key has gone.
    void valuesLiveAsLongAsTheirKeys()
    {
        ScriptEngine engine;
        // Neither object has a parent, so newQObject() leaves their lifetime to the engine's
        // garbage collector. A QPointer turns null when its object is destroyed, which lets the
        // test see that from outside without keeping anything alive.
        QPointer<QObject> kept = new QObject;
        QPointer<QObject> dropped = new QObject;
        // Handed over as arguments: in this engine the value of a deleted property may stay
        // reachable.
        const QJSValue put = engine.run(QStringLiteral(
            "var map = new WeakMap(), set = new WeakSet(), key = {};"
            " (function (value, other) { map.set(key, value); map.set({}, other); set.add(value); set.add(other); })"));
        // The wrappers are temporaries, so after this call no C++ value refers to them. From then
        // on kept can be reached only through key and the map, while dropped is the value of a key
        // that is already unreachable. Both are also in the set, which must not keep its members
        // alive.
        engine.call(put, {engine.newQObject(kept), engine.newQObject(dropped)});
        // The collector does not delete a QObject on the spot but posts a deferred deletion, and
        // no event loop runs here to deliver it, so it is sent by hand. Repeating the round leaves
        // room for a value that becomes unreachable only after its key has gone.
        for (int i = 0; i < 3; ++i) {
            engine.collectGarbage();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QVERIFY(!dropped);
        QVERIFY(kept);
        // The value read back must be the very object that was added to the set, so this checks
        // the map's entry and the set's together after the collections.
        QVERIFY(engine.run(QStringLiteral("set.has(map.get(key))")).toBool());
        // This drops the last strong reference to the key. The map itself stays reachable, so the
        // value can go only if the map does not hold it on its own account.
        engine.run(QStringLiteral("key = null"));
        for (int i = 0; i < 3; ++i) {
            engine.collectGarbage();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QVERIFY(!kept);
    }

    // An object of the host's (a QObject the program hands to scripts) is a key like others.
    void hostObjectsAreKeys()
    {
        // Its parent keeps it from the engines' garbage collectors.
        QObject parent;
        // One object is wrapped by both engines. The parent is declared before them and so is
        // destroyed after them, which keeps the object valid for as long as either engine exists.
        auto *host = new QObject(&parent);
        QJSEngine plain;
        ScriptEngine engine;
        const QString program = QStringLiteral(
            "var m = new WeakMap(), s = new WeakSet(); m.set(host, 1); s.add(host);"
            " return [m.get(host), m.has(host), s.has(host), m.has({}), Reflect.ownKeys(host).length, m.delete(host), m.has(host)].join();");
        // The program refers to host as a global, so both engines need the property before
        // resultOf() runs it.
        plain.globalObject().setProperty(QStringLiteral("host"), plain.newQObject(host));
        engine.globalObject().setProperty(QStringLiteral("host"), engine.newQObject(host));
        const QString result = resultOf(engine, program);
        QCOMPARE(result, resultOf(plain, program));
        // Agreement alone would also hold if both engines failed alike, so the known fields are
        // checked as well. The text has the form 1,true,true,false,n,true,false, where n is the
        // number of the object's own keys; that is left to the comparison above, as it depends on
        // how Qt exposes the object.
        QVERIFY2(result.startsWith(QLatin1String("1,true,true,false,")) && result.endsWith(QLatin1String(",true,false")),
                 qPrintable(result));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated .moc file has to be included after
// its definition.
VANTOREL_TEST_CLASS(TestScriptWeakCollections)
#include "tst_ScriptWeakCollections.moc"
