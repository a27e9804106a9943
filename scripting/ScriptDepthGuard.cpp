/*
 * Keeps a script from running out the native stack through recursion inside the engine, by turning
 * generator steps, proxy traps and JSON writing into script calls and by refusing patterns and
 * proxy chains past fixed bounds. The work has two layers: install first runs the script in
 * kGuards, which swaps the built-ins a script can name, then exchanges entry pointers inside the
 * engine for the traps that script returned and for the native RegExp constructor. Both layers
 * judge a pattern by the same scan and the same refusal text, so a pattern gets one answer
 * whichever way it arrives. The entries that were replaced are kept in atomics shared by every
 * engine in the process, and the new entries go on to them, so an original has to be stored before
 * its replacement can be called.
 */
#include "scripting/ScriptDepthGuard.h"

#include "scripting/ScriptEngine.h"

#include <QJSEngine>
#include <QStringList>

#include <private/qjsvalue_p.h>
#include <private/qv4engine_p.h>
#include <private/qv4functionobject_p.h>
#include <private/qv4scopedvalue_p.h>
#include <private/qv4symbol_p.h>

#include <atomic>

namespace {

// Everything the guards use is taken at install, so that what a script later changes on the
// built-ins' prototypes does not take part.
const char kGuards[] = R"JS(
(function (h, global, guards, maxPatternDepth, deepPatternName, maxProxyDepth, maxLength) {
    'use strict';
    // The constructors as they were at install, whatever a script puts in their places later.
    var String = h.String, Object = h.Object, Symbol = h.Symbol, TypeError = h.TypeError, RangeError = h.RangeError;
    var apply = h.apply;
    var construct = h.construct;
    var defineProperty = h.defineProperty;
    var descriptor = h.descriptor;
    var getPrototypeOf = h.getPrototypeOf;
    var create = h.create;
    var keysOf = h.keys;
    var isArray = h.isArray;
    var isObject = h.isObject;
    var replace = h.replace;
    var toText = h.toText;
    var objectToString = Object.prototype.toString;
    var booleanValueOf = Boolean.prototype.valueOf;
    var stringSlice = String.prototype.slice;
    var trunc = Math.trunc;
    var NativeProxy = Proxy;
    var NativeRegExp = RegExp;

    function toLength(value) {
        var n = +value;
        n = n !== n ? 0 : trunc(n);
        return n > 0 ? n : 0;
    }

    // Generators: a generator resumed from inside another one recursed in the engine alone.
    var generatorPrototype = getPrototypeOf(function* () {}).prototype;
    var nativeNext = generatorPrototype.next;
    var nativeReturn = generatorPrototype['return'];
    var nativeThrow = generatorPrototype['throw'];
    replace(generatorPrototype, 'next', { next(value) { return apply(nativeNext, this, [value]); } }.next);
    replace(generatorPrototype, 'return', { return(value) { return apply(nativeReturn, this, [value]); } }['return']);
    replace(generatorPrototype, 'throw', { throw(exception) { return apply(nativeThrow, this, [exception]); } }['throw']);

    // Proxies: an operation that a proxy hands on to its target, a proxy too, recursed in the
    // engine alone. Every proxy gets a handler with all traps, which look up the script's trap
    // at each call as the engine would and fall back to Reflect, so each level is a call.
    var reflect = {
        getPrototypeOf: Reflect.getPrototypeOf, setPrototypeOf: Reflect.setPrototypeOf,
        isExtensible: Reflect.isExtensible, preventExtensions: Reflect.preventExtensions,
        getOwnPropertyDescriptor: Reflect.getOwnPropertyDescriptor, defineProperty: Reflect.defineProperty,
        has: Reflect.has, get: Reflect.get, set: Reflect.set, deleteProperty: Reflect.deleteProperty,
        ownKeys: Reflect.ownKeys, apply: Reflect.apply, construct: Reflect.construct
    };
    // The keys the guards hide never reach the script's traps: the operation goes on to the
    // target. Nor are they in the keys of a proxy: the engine checks none of a target's symbols
    // against the keys a trap gives, and refuses any symbol among them when the target is not
    // extensible.
    var isHidden = h.isHidden;
    var hidden = h.hidden;
    var visibleKeys = h.visibleKeys;
    var nativeOwnKeys = reflect.ownKeys;
    var probed = null;
    var keyedTraps = { getOwnPropertyDescriptor: true, defineProperty: true, has: true, get: true, set: true, deleteProperty: true };
    var traps = create(null);
    var trapNames = keysOf(reflect);
    for (var i = 0; i < trapNames.length; ++i) {
        traps[trapNames[i]] = (function (name, fallback, keyed) {
            return function (target, key) {
                if (keyed && typeof key === 'symbol' && isHidden(key)) {
                    // The probe deletes: a trap that answers false is not checked against the
                    // target, so the probe stops at the first proxy instead of walking the chain.
                    if (key === hidden.probe) {
                        if (probed === null)
                            probed = this;
                        if (name === 'deleteProperty')
                            return false;
                    }
                    return apply(fallback, undefined, arguments);
                }
                var handler = this.handler;
                var trap = handler[name];
                if (trap === undefined || trap === null)
                    return apply(fallback, undefined, arguments);
                return apply(trap, handler, arguments);
            };
        })(trapNames[i], reflect[trapNames[i]], keyedTraps[trapNames[i]] === true);
    }
    traps.ownKeys = function (target) {
        var handler = this.handler;
        var trap = handler.ownKeys;
        if (trap === undefined || trap === null)
            return visibleKeys(nativeOwnKeys(target));
        return apply(trap, handler, arguments);
    };
    // The forwarder of a proxy (they are all made here): the probe key reaches a trap of ours
    // and no other object's. A revoked proxy throws, and has no forwarder left.
    var reflectDelete = reflect.deleteProperty;
    var revoked = {};
    function forwarderOf(value) {
        if (!isObject(value))
            return null;
        probed = null;
        try {
            reflectDelete(value, hidden.probe);
        } catch (e) {
            return revoked;
        }
        return probed;
    }
    h.isProxy = function (value) {
        return forwarderOf(value) !== null;
    };
    // Some operations go down a chain of proxies inside the engine with no trap between two
    // (Array.isArray, and every built-in that asks whether a value is an array): a chain of a
    // million ran the native stack out. A proxy knows how deep its chain is when it is made, and
    // one deeper than the bound is refused.
    function depthOf(value) {
        var forwarder = forwarderOf(value);
        return forwarder === null ? 0 : forwarder === revoked ? 1 : forwarder.depth;
    }
    function forwarding(what, target, handler) {
        if (!isObject(target) || !isObject(handler))
            return handler;
        var depth = depthOf(target) + 1;
        if (depth > maxProxyDepth)
            throw new RangeError(what + ': a chain of ' + depth + ' proxies is more than one call may make (' + maxProxyDepth + ').');
        var forwarder = create(traps);
        forwarder.handler = handler;
        forwarder.depth = depth;
        return forwarder;
    }
    // The constructor is a bound function, as the engine's has no prototype either.
    var ProxyGuard = function Proxy(target, handler) {
        if (new.target === undefined)
            return apply(NativeProxy, undefined, [target, handler]);
        return construct(NativeProxy, [target, forwarding('Proxy', target, handler)]);
    };
    var GuardedProxy = apply(Function.prototype.bind, ProxyGuard, [undefined]);
    defineProperty(GuardedProxy, 'name', descriptor(NativeProxy, 'name'));
    defineProperty(GuardedProxy, 'length', descriptor(NativeProxy, 'length'));
    var nativeRevocable = NativeProxy.revocable;
    var revocable = descriptor(NativeProxy, 'revocable');
    revocable.value = {
        revocable(target, handler) {
            return apply(nativeRevocable, NativeProxy, [target, forwarding('Proxy.revocable', target, handler)]);
        }
    }.revocable;
    defineProperty(revocable.value, 'length', descriptor(nativeRevocable, 'length'));
    defineProperty(GuardedProxy, 'revocable', revocable);
    var proxy = descriptor(global, 'Proxy');
    proxy.value = GuardedProxy;
    defineProperty(global, 'Proxy', proxy);

    // JSON.stringify: the engine's recursed in the engine alone. This one gives the same text
    // from script functions, one call per level; strings are still quoted by the engine's. The
    // text is counted as it grows, and refused past the bound as a join is; so are the keys of
    // a typed array, which the engine lists in one step (300,000,000 of them took minutes and
    // many gigabytes before the first was written).
    var nativeStringify = JSON.stringify;
    var isView = ArrayBuffer.isView;
    var typedArrayLength = descriptor(getPrototypeOf(Uint8Array.prototype), 'length').get;
    function refuseSize(size) {
        throw new RangeError('JSON.stringify: ' + size + ' is more than one call may make (' + maxLength + ').');
    }
    function counted(text) {
        if (text.length > maxLength)
            refuseSize(text.length);
        return text;
    }
    // The number of elements of a typed array, else 0.
    function typedLength(value) {
        if (!isView(value))
            return 0;
        try {
            return apply(typedArrayLength, value, []);
        } catch (e) {
            return 0;
        }
    }
    function quoted(text) {
        // Quoting makes a text at most six times longer.
        if (text.length > maxLength)
            refuseSize(text.length);
        return counted(nativeStringify(text));
    }
    var objectPrototype = Object.prototype;
    function unboxed(value) {
        if (getPrototypeOf(value) === objectPrototype)
            return value;
        var tag = apply(objectToString, value, []);
        if (tag === '[object Number]')
            return +value;
        if (tag === '[object String]')
            return toText(value);
        if (tag === '[object Boolean]')
            return apply(booleanValueOf, value, []);
        return value;
    }
    function propertyList(replacer) {
        var names = create(null);
        var seen = create(null);
        var count = 0;
        var n = toLength(replacer.length);
        for (var i = 0; i < n; ++i) {
            var v = replacer[i];
            var item = undefined;
            if (typeof v === 'string')
                item = v;
            else if (typeof v === 'number')
                item = toText(v);
            else if (isObject(v)) {
                var tag = apply(objectToString, v, []);
                if (tag === '[object String]' || tag === '[object Number]')
                    item = toText(v);
            }
            if (item !== undefined && seen[item] !== true) {
                seen[item] = true;
                names[count++] = item;
            }
        }
        return { names: names, count: count };
    }
    function gapOf(space) {
        if (isObject(space))
            space = unboxed(space);
        if (typeof space === 'number') {
            var n = space !== space ? 0 : trunc(space);
            return n >= 1 ? apply(stringSlice, '          ', [0, n < 10 ? n : 10]) : '';
        }
        if (typeof space === 'string')
            return apply(stringSlice, space, [0, 10]);
        return '';
    }
    // One call's state: the replacer, the property list, the gap and the objects being written,
    // from the outermost in.
    function enter(state, value) {
        var path = state.path;
        for (var i = 0; i < state.depth; ++i) {
            if (path[i] === value)
                throw new TypeError('JSON.stringify cannot write a cyclic structure.');
        }
        path[state.depth++] = value;
    }
    function leave(state) {
        state.path[--state.depth] = undefined;
    }
    function writeObject(state, value, stepback) {
        enter(state, value);
        var gap = state.gap;
        var indent = stepback + gap;
        var list = state.list;
        if (list === undefined && typedLength(value) > maxLength)
            refuseSize(typedLength(value));
        var names = list !== undefined ? list.names : keysOf(value);
        var count = list !== undefined ? list.count : names.length;
        var text = '';
        var members = 0;
        for (var i = 0; i < count; ++i) {
            var name = names[i];
            var member = writeProperty(state, value, name, indent);
            if (member === undefined)
                continue;
            member = quoted(name) + (gap === '' ? ':' : ': ') + member;
            text = counted(text + (gap === '' ? (members++ > 0 ? ',' + member : member) : (members++ > 0 ? ',\n' : '\n') + indent + member));
        }
        leave(state);
        if (members === 0)
            return '{}';
        return gap === '' ? '{' + text + '}' : '{' + text + '\n' + stepback + '}';
    }
    function writeArray(state, value, stepback) {
        enter(state, value);
        var gap = state.gap;
        var indent = stepback + gap;
        var length = toLength(value.length);
        var text = '';
        for (var i = 0; i < length; ++i) {
            var member = writeProperty(state, value, toText(i), indent);
            if (member === undefined)
                member = 'null';
            text = counted(text + (gap === '' ? (i > 0 ? ',' + member : member) : (i > 0 ? ',\n' : '\n') + indent + member));
        }
        leave(state);
        if (length === 0)
            return '[]';
        return gap === '' ? '[' + text + ']' : '[' + text + '\n' + stepback + ']';
    }
    function writeProperty(state, holder, key, indent) {
        var value = holder[key];
        if ((typeof value === 'object' && value !== null) || typeof value === 'function') {
            var toJSON = value.toJSON;
            if (typeof toJSON === 'function')
                value = apply(toJSON, value, [key]);
        }
        if (state.replacer !== undefined)
            value = apply(state.replacer, holder, [key, value]);
        if (typeof value === 'object' && value !== null) {
            if (isArray(value))
                return writeArray(state, value, indent);
            value = unboxed(value);
            if (typeof value === 'object')
                return writeObject(state, value, indent);
        }
        switch (typeof value) {
        case 'string':
            return quoted(value);
        case 'number':
            return value === value && value !== Infinity && value !== -Infinity ? toText(value) : 'null';
        case 'boolean':
            return value ? 'true' : 'false';
        case 'object':
            return 'null';
        }
        return undefined;
    }
    replace(JSON, 'stringify', {
        stringify(value, replacer, space) {
            var replacerFunction = typeof replacer === 'function' ? replacer : undefined;
            var state = {
                replacer: replacerFunction,
                list: replacerFunction === undefined && isArray(replacer) ? propertyList(replacer) : undefined,
                gap: gapOf(space),
                path: create(null),
                depth: 0
            };
            var text = writeProperty(state, { '': value }, '', '');
            return text === undefined ? text : counted(text);
        }
    }.stringify);

    // Regular expressions: the engine compiles a pattern's groups recursively, and a match
    // keeps the place of every capturing group on the native stack.
    function refusePattern(what, refusal) {
        throw new RangeError(what + ': ' + refusal);
    }
    var regExpGlobal = descriptor(NativeRegExp.prototype, 'global').get;
    function isRegExp(value) {
        if (!isObject(value))
            return false;
        try {
            apply(regExpGlobal, value, []);
            return true;
        } catch (e) {
            return false;
        }
    }
    // The pattern as the built-in would take it, made text once; a regular expression object
    // was bounded when it was made.
    function pattern(what, value) {
        if (value === undefined || isRegExp(value))
            return value;
        var text = toText(value);
        if (text.length > maxPatternDepth) {
            var refusal = guards.patternRefusal(text);
            if (refusal !== '')
                refusePattern(what, refusal);
        }
        return text;
    }
    // True for a function that constructs: the probe's trap makes the object, so that the
    // function itself does not run.
    var constructorProbe = { construct: function () { return {}; } };
    function isConstructor(f) {
        try {
            construct(new NativeProxy(f, constructorProbe), []);
            return true;
        } catch (e) {
            return false;
        }
    }
    // The constructor keeps the engine's prototype, statics and subclasses.
    var GuardedRegExp = function RegExp(source, flags) {
        if (new.target === undefined) {
            if (flags === undefined && isRegExp(source) && source.constructor === GuardedRegExp)
                return source;
            return apply(NativeRegExp, undefined, [pattern('RegExp', source), flags]);
        }
        var target = new.target === GuardedRegExp ? NativeRegExp : new.target;
        // The engine's split constructs with itself as new.target, which constructs nothing; the
        // engine's RegExp then makes a regular expression of its own prototype.
        if (target !== NativeRegExp && !isConstructor(target))
            target = NativeRegExp;
        return construct(NativeRegExp, [pattern('RegExp', source), flags], target);
    };
    var statics = h.ownKeys(NativeRegExp);
    for (var k = 0; k < statics.length; ++k)
        defineProperty(GuardedRegExp, statics[k], descriptor(NativeRegExp, statics[k]));
    defineProperty(NativeRegExp.prototype, 'constructor', { value: GuardedRegExp });
    var regExp = descriptor(global, 'RegExp');
    regExp.value = GuardedRegExp;
    defineProperty(global, 'RegExp', regExp);
    var nativeCompile = NativeRegExp.prototype.compile;
    if (typeof nativeCompile === 'function') {
        replace(NativeRegExp.prototype, 'compile', {
            compile(source, flags) { return apply(nativeCompile, this, [pattern('RegExp.prototype.compile', source), flags]); }
        }.compile);
    }
    var nativeMatch = String.prototype.match;
    replace(String.prototype, 'match', {
        match(regexp) {
            if (this === undefined || this === null)
                return apply(nativeMatch, this, [regexp]);
            return apply(nativeMatch, this, [pattern('String.prototype.match', regexp)]);
        }
    }.match);
    var nativeSearch = String.prototype.search;
    replace(String.prototype, 'search', {
        search(regexp) {
            if (this === undefined || this === null)
                return apply(nativeSearch, this, [regexp]);
            return apply(nativeSearch, this, [pattern('String.prototype.search', regexp)]);
        }
    }.search);
    defineProperty(String.prototype, deepPatternName, {
        value: function (depth, groups) { refusePattern('RegExp', guards.refusal(depth, groups)); }
    });
    return traps;
})
)JS";

// What the guards ask of C++: a long pattern is scanned here at once.
class Depths : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // The script's pattern() calls this by name on the object it gets as its guards argument, so a
    // rename here breaks the script without a compile error. It is asked only about texts longer
    // than maxPatternDepth, since crossing into C++ for every short pattern would gain nothing,
    // and an empty answer means the pattern may go on to the built-in.
    Q_INVOKABLE QString patternRefusal(const QString &pattern) const
    {
        // The reference only views the argument's characters and must not outlive this call; the
        // refusal that comes back is a string of its own.
        return ScriptDepthGuard::patternRefusal(QStringRef(&pattern));
    }
    // Serves the function that kGuards puts on String.prototype under deepPatternName(). There the
    // depth and the number of groups are already counted and no pattern is at hand, so only the
    // message is made; that function throws with whatever comes back.
    Q_INVOKABLE QString refusal(int depth, int groups) const { return ScriptDepthGuard::patternRefusal(depth, groups); }
};

// The engine's own RegExp constructor, which the script's RegExp is a guard of, is also what
// the engine constructs from where no script can put a guard: the default of a species (the
// split of an object that is no regular expression) and the built-ins that make a text a
// regular expression. Its entries check the pattern first; the entries it had before, the same
// for every engine, do the rest.
using Call = QV4::VTable::Call;
using Construct = QV4::VTable::CallAsConstructor;
// Null until the first install stores the engine's own entry through replaceEntry, and not changed
// after that. It is atomic because engines set up on different threads share it and have to agree
// on one value.
std::atomic<Call> g_regExpCall{nullptr};
// Kept apart from the call entry because a construction also carries new.target, which the
// original needs to choose the prototype of the new object.
std::atomic<Construct> g_regExpConstruct{nullptr};

// True, with the RangeError thrown, for a pattern whose groups nest too deep or are too many.
bool refusedPattern(QV4::ExecutionEngine *engine, const QString &pattern)
{
    // The same test the script guards use through Depths, so a pattern that reaches the
    // constructor from inside the engine is held to the same bounds.
    const QString refusal = ScriptDepthGuard::patternRefusal(QStringRef(&pattern));
    if (refusal.isEmpty())
        return false;
    // The prefix gives the text that the script's refusePattern('RegExp', ...) gives, so a script
    // sees one message for both ways in. Throwing here only marks the exception in the engine: no
    // C++ exception unwinds, so a caller has to return at once when the result is true.
    engine->throwRangeError(QStringLiteral("RegExp: ") + refusal);
    return true;
}

// Checks the pattern the constructor would compile and goes on with the original. A text is
// checked as it is, and a regular expression was checked when it was made. Any other object
// is read here as the constructor reads it (its Symbol.match, then its source and flags, or
// its text), once, and the constructor is handed the pattern as text.
template <typename Original>
QV4::ReturnedValue checkedRegExp(const QV4::FunctionObject *f, const QV4::Value *argv, int argc, const QV4::Value *newTarget,
                                 Original &&original)
{
    // Both entries come through here with the original wrapped in a callable that takes just
    // arguments and a count, so this function can hand on either the caller's arguments or a pair
    // of its own.
    QV4::ExecutionEngine *engine = f->engine();
    // With no argument there is no pattern to measure, and argv[0] must not be read.
    if (argc < 1)
        return original(argv, argc);
    // A string cannot change between the check and the compilation, so the caller's arguments go
    // on untouched. After a refusal the undefined that is returned means nothing; the pending
    // RangeError is what the engine acts on.
    if (argv[0].isString())
        return refusedPattern(engine, argv[0].stringValue()->toQString()) ? QV4::Encode::undefined() : original(argv, argc);
    // Null for a primitive. Strings were dealt with above, and the text of a number, a boolean,
    // null or undefined holds no parenthesis, so the original can take these unchecked.
    const QV4::Object *object = argv[0].objectValue();
    if (object == nullptr || object->vtable()->type == QV4::Managed::Type_RegExpObject)
        return original(argv, argc);
    // From here on, reading a property can run a getter of the script and with it a garbage
    // collection. Values held across such reads belong in this scope, where the collector finds
    // them.
    QV4::Scope scope(engine);
    // The Symbol.match property decides whether the object is read as a regular expression or as
    // text. It has to be read first, as the constructor does, because a script can observe the
    // order.
    QV4::ScopedValue match(scope, object->get(engine->symbol_match()));
    // A getter that threw leaves no usable value behind, and going on would run more of the script
    // with an exception pending. The same test follows the later reads for that reason.
    if (scope.hasException())
        return QV4::Encode::undefined();
    // An object whose Symbol.match is true and whose source is 'a' is read by its source; one
    // whose Symbol.match is false or missing is turned into text instead, even if it has a source.
    const bool patternIsRegExp = !match->isUndefined() && match->toBoolean();
    // A missing second argument and an explicit undefined are treated alike: both let the object's
    // own flags be used further down.
    QV4::ScopedValue flags(scope, argc > 1 ? argv[1] : QV4::Value::undefinedValue());
    QString pattern;
    // The local pattern stays empty if the object has no source, and the constructor then receives
    // an empty text.
    if (patternIsRegExp) {
        // As the constructor does: a constructor that is new.target itself takes it as it is.
        if (newTarget == f && flags->isUndefined()) {
            QV4::ScopedValue constructor(scope, object->get(engine->id_constructor()));
            if (scope.hasException())
                return QV4::Encode::undefined();
            // The object is handed back as it is and nothing is compiled, so there is no pattern
            // to check on this path.
            if (constructor->sameValue(*newTarget))
                return object->asReturnedValue();
        }
        // The source is read before the flags, and each just once. A getter may answer differently
        // the second time, so a pattern read again after the check could be another one than was
        // measured.
        QV4::ScopedValue source(scope, object->get(engine->id_source()));
        // Turning the source into text can run the script's toString, so this line can throw in
        // two places: in the read before it and in the conversion. The test below catches both.
        if (!scope.hasException() && !source->isUndefined())
            pattern = source->toQString();
        if (scope.hasException())
            return QV4::Encode::undefined();
        // Flags the caller gave win over the object's own. An exception from this read is caught
        // by the test after the branches.
        if (flags->isUndefined())
            flags = object->get(engine->id_flags());
    } else {
        // Runs the object's own conversion to text, which may be script code and may throw. The
        // text is kept and used for both the check and the compilation, so the conversion does not
        // run a second time.
        pattern = argv[0].toQString();
    }
    // The pending exception is tested first, because after a failed read the pattern is not
    // complete, and a refusal would throw a second error over the first.
    if (scope.hasException() || refusedPattern(engine, pattern))
        return QV4::Encode::undefined();
    // The two arguments are placed in the scope's part of the engine's stack, so the new string is
    // reachable for the collector while the original runs.
    QV4::Value *args = scope.alloc(2);
    args[0] = engine->newString(pattern);
    // May still be undefined, which the original takes as no flags given.
    args[1] = flags;
    // As the first argument is now a plain string, the original does not go back to the script's
    // object: what was measured is what gets compiled. The count is 2 whatever the caller passed,
    // and arguments after the second are dropped.
    return original(args, 2);
}

// The engine enters here for RegExp(...) without new. There is no new.target in a call, so f
// stands in for it, which is what lets checkedRegExp return an object that is already a regular
// expression of this constructor.
QV4::ReturnedValue regExpCall(const QV4::FunctionObject *f, const QV4::Value *thisObject, const QV4::Value *argv, int argc)
{
    return checkedRegExp(f, argv, argc, f, [&](const QV4::Value *args, int count) {
        // A relaxed load is enough: only the pointer itself is shared, and the engine running this
        // had its entry replaced after the pointer was stored.
        return g_regExpCall.load(std::memory_order_relaxed)(f, thisObject, args, count);
    });
}

// The engine enters here for a construction, including those of its own built-ins. The caller's
// newTarget is passed through unchanged, so an object made for a subclass keeps the subclass's
// prototype.
QV4::ReturnedValue regExpConstruct(const QV4::FunctionObject *f, const QV4::Value *argv, int argc, const QV4::Value *newTarget)
{
    return checkedRegExp(f, argv, argc, newTarget, [&](const QV4::Value *args, int count) {
        return g_regExpConstruct.load(std::memory_order_relaxed)(f, args, count, newTarget);
    });
}

// The traps every proxy is given. A script function stopped by the time limit inside the
// engine's compiled code returns no value but what was left in a register, and no exception;
// the engine's proxy code went on with it as an object and crashed. Their entry makes such a
// stop an exception, which every caller in the engine unwinds from.
std::atomic<Call> g_trapCall{nullptr};

// Installed on the functions of the traps object from kGuards. Each proxy's forwarder inherits
// from that object, so changing these few functions covers the proxies made through forwarding()
// without touching any proxy itself.
QV4::ReturnedValue trapCall(const QV4::FunctionObject *f, const QV4::Value *thisObject, const QV4::Value *argv, int argc)
{
    QV4::ExecutionEngine *engine = f->engine();
    // The trap runs to its end or to its stop first, as only afterwards is it known whether the
    // result can be used.
    const QV4::ReturnedValue result = g_trapCall.load(std::memory_order_relaxed)(f, thisObject, argv, argc);
    // An exception that is already pending is kept, as it says more than this one and unwinds just
    // as well. The interrupt flag can be set from another thread, hence the acquiring load. If the
    // stop came right after a trap finished normally, its good result is dropped too, which does
    // no harm because the script is being ended anyway.
    if (!engine->hasException && engine->isInterrupted.loadAcquire())
        return engine->throwError(QStringLiteral("Interrupted"));
    return result;
}

// Puts one checked entry in place of the one there; false when that is not what an engine had
// before.
template <typename Entry>
bool replaceEntry(std::atomic<Entry> &original, Entry &entry, Entry checked)
{
    // A function that already has the checked entry is left alone. Storing that entry as the
    // original would make it call itself without end.
    if (entry == checked)
        return true;
    // The exchange below succeeds only while nothing is stored yet; otherwise it writes the stored
    // pointer into this variable, to be compared with the entry at hand.
    Entry expected = nullptr;
    // The first function seen sets the original and later ones must match it. For the traps,
    // getPrototypeOf stores its entry P; setPrototypeOf then finds P stored, has P itself and
    // passes. A function with another entry Q fails and keeps Q, because the one shared original
    // would run the wrong code for it.
    if (entry == nullptr || (!original.compare_exchange_strong(expected, entry) && expected != entry))
        return false;
    // Comes after the original is stored: a call through the checked entry loads that original
    // straight away and would jump through null in the other order. The field belongs to this one
    // function object, so other functions with the same entry are not affected.
    entry = checked;
    return true;
}

} // namespace

// Takes the built-ins as it finds them, so it has to run before any script that could alter them.
// The prelude must hold the helpers that kGuards reads from h, such as replace, descriptor and
// isHidden.
void ScriptDepthGuard::install(QJSEngine *engine, const QJSValue &prelude)
{
    // Evaluating the text only yields a function; no built-in changes until it is called on the
    // next line.
    QJSValue install = engine->evaluate(QString::fromUtf8(kGuards));
    // The arguments are matched by position with the parameters of the function in kGuards, so the
    // two lists must change together. The Depths object has the engine as its parent and lives as
    // long as the engine does. It reaches the guards as an argument and is not made a global, so a
    // script cannot look it up by name.
    const QJSValue traps = install.call({prelude, engine->globalObject(), engine->newQObject(new Depths(engine)), QJSValue(int(MaxPatternDepth)),
                  deepPatternName(), QJSValue(int(MaxProxyDepth)),
                  QJSValue(ScriptEngine::maxElements(engine))});
    QV4::ExecutionEngine *v4 = engine->handle();
    // If the script failed, the value here is undefined or an error object. The first is caught
    // here, the second by the loop, which finds no function under the first name; both end in the
    // warning below.
    bool trapsChecked = v4 != nullptr && traps.isObject();
    // Has to name every key of the reflect table in kGuards. A trap left out would still work, but
    // a stop inside it would not be turned into an exception.
    const QStringList names = {QStringLiteral("getPrototypeOf"), QStringLiteral("setPrototypeOf"), QStringLiteral("isExtensible"),
                               QStringLiteral("preventExtensions"), QStringLiteral("getOwnPropertyDescriptor"),
                               QStringLiteral("defineProperty"), QStringLiteral("has"), QStringLiteral("get"), QStringLiteral("set"),
                               QStringLiteral("deleteProperty"), QStringLiteral("ownKeys"), QStringLiteral("apply"),
                               QStringLiteral("construct")};
    for (const QString &name : names) {
        // One mismatch means the engine's functions are not built as expected, so the remaining
        // traps are not touched.
        if (!trapsChecked)
            break;
        // A scope for each round gives back its place on the engine's stack before the next.
        QV4::Scope scope(v4);
        QV4::ScopedValue value(scope, QJSValuePrivate::convertedToValue(v4, traps.property(name)));
        const QV4::FunctionObject *trap = value->as<QV4::FunctionObject>();
        // Only the call entry is exchanged, since the engine calls a trap and does not construct
        // with it. The construct trap is no exception: it too is a function that is called.
        trapsChecked = trap != nullptr && replaceEntry(g_trapCall, trap->d()->jsCall, &trapCall);
    }
    // Not fatal: the script guards are already in place and keep working, and only the conversion
    // of a stop into an exception is lacking.
    if (!trapsChecked)
        qWarning("ScriptDepthGuard: the proxies' traps are not the functions expected; a stopped trap may crash the engine");
    // This is the engine's internal constructor, not the global RegExp, which by now is the
    // script's guard. That guard ends in this constructor as well, so a pattern from a script is
    // measured in both layers.
    QV4::Heap::FunctionObject *regExp = v4 == nullptr ? nullptr : v4->regExpCtor()->d();
    if (regExp == nullptr || !replaceEntry(g_regExpCall, regExp->jsCall, &regExpCall)
        || !replaceEntry(g_regExpConstruct, regExp->jsConstruct, &regExpConstruct))
        qWarning("ScriptDepthGuard: the engine's RegExp is not the one expected; the regular expressions it makes are unchecked");
}

namespace {

// How deep the groups of a pattern nest, and how many of them capture.
void scanPattern(const QStringRef &pattern, int *deepest, int *capturing)
{
    // A single loop with no recursion, so measuring a pattern cannot itself exhaust the stack. For
    // ((?:a)(b)) the first group makes depth 1 and groups 1, (?: makes depth 2 only, its end
    // returns to 1, and (b makes depth 2 and groups 2: the result is 2 deep with 2 capturing.
    int depth = 0;
    int most = 0;
    int groups = 0;
    bool inClass = false;
    for (int i = 0, n = pattern.size(); i < n; ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\\')) {
            // Skips the escaped character, so \( opens no group. The test stands before the one
            // for classes because \] does not end a class either. A backslash at the very end just
            // moves the index past the last character and the loop stops.
            ++i;
        } else if (inClass) {
            if (c == QLatin1Char(']'))
                inClass = false;
        } else if (c == QLatin1Char('[')) {
            // Inside a class parentheses are plain characters: [(] adds neither depth nor a group.
            // A further [ in there has no effect, as the branch for an open class is taken before
            // this one.
            inClass = true;
        } else if (c == QLatin1Char('(')) {
            // The depth is raised before it is compared, so the outermost group counts as 1.
            most = qMax(most, ++depth);
            // (?:, (?=, (?!, (?<= and (?<! capture nothing; (?<name> does.
            const bool special = i + 1 < n && pattern.at(i + 1) == QLatin1Char('?');
            // The character after (?< tells the two forms apart: (?<=a) is a look-behind and adds
            // no group, while (?<n>a) is named and adds one. The index tests keep a pattern that
            // ends within the opening from being read past its end.
            const bool lookBehind = special && i + 3 < n && pattern.at(i + 2) == QLatin1Char('<')
                                    && (pattern.at(i + 3) == QLatin1Char('=') || pattern.at(i + 3) == QLatin1Char('!'));
            const bool named = special && i + 2 < n && pattern.at(i + 2) == QLatin1Char('<') && !lookBehind;
            if (!special || named)
                ++groups;
        } else if (c == QLatin1Char(')') && depth > 0) {
            // A closing parenthesis with nothing open is ignored. Were the depth to go below zero,
            // the groups in ))(( would bring it from -2 back to 0 and count as 0 deep instead of
            // 2.
            --depth;
        }
    }
    *deepest = most;
    *capturing = groups;
}

} // namespace

// Groups left open count as well: ((( is 3 deep. The scan measures the text and does not ask
// whether it is a valid pattern.
int ScriptDepthGuard::patternDepth(const QStringRef &pattern)
{
    int depth = 0;
    int groups = 0;
    scanPattern(pattern, &depth, &groups);
    return depth;
}

// Groups side by side add up here though they add no depth: (a)(?:b)(?<c>d) gives 2, while its
// depth is 1.
int ScriptDepthGuard::patternGroups(const QStringRef &pattern)
{
    int depth = 0;
    int groups = 0;
    scanPattern(pattern, &depth, &groups);
    return groups;
}

// An empty result means the pattern may be compiled. The early return spares ordinary short
// patterns the scan; it relies on both bounds, so it takes the smaller. With bounds of, say, 100
// levels and 40 groups, patterns of up to 80 characters would skip the scan.
QString ScriptDepthGuard::patternRefusal(const QStringRef &pattern)
{
    // Each level of depth takes a character at least, each capturing group two.
    if (pattern.size() <= qMin(int(MaxPatternDepth), 2 * int(MaxCapturingGroups)))
        return QString();
    int depth = 0;
    int groups = 0;
    scanPattern(pattern, &depth, &groups);
    return patternRefusal(depth, groups);
}

// Turns counts into a message and is the one place where they are compared with the bounds. Both
// bounds are inclusive: a pattern exactly at one passes.
QString ScriptDepthGuard::patternRefusal(int depth, int groups)
{
    // Depth goes first, so a pattern past both bounds is reported by its depth alone.
    if (depth > MaxPatternDepth)
        return QStringLiteral("a pattern with groups %1 deep is more than one call may compile (%2).").arg(depth).arg(int(MaxPatternDepth));
    if (groups > MaxCapturingGroups) {
        return QStringLiteral("a pattern with %1 capturing groups is more than one call may compile (%2).")
            .arg(groups)
            .arg(int(MaxCapturingGroups));
    }
    // The null string counts as empty for refusedPattern and arrives in the script as '', which
    // pattern() takes as no refusal.
    return QString();
}

// kGuards defines a function that throws on String.prototype under this name. It is defined with a
// value alone, so the property is neither writable, configurable nor enumerable: a script cannot
// replace it and does not meet it in a for-in loop. Code that calls it should take the name from
// here, as a differing name would find no function.
QString ScriptDepthGuard::deepPatternName()
{
    return QStringLiteral("__vantorelDeepPattern");
}

#include "ScriptDepthGuard.moc"
