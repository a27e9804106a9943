/*
 * Evaluates two JavaScript functions in the engine: the first builds the object of captured
 * built-ins, hidden symbols and helpers that guards receive, and the second uses that object to
 * wrap the key listings. Each run of the first makes new symbols, equal to no others, so the
 * guards and hideKeys must be given the same prelude object; with another one the listings would
 * filter keys that nothing uses and show those in use. The order is install, then the guards, then
 * hideKeys.
 */
#include "scripting/ScriptGuardPrelude.h"

#include <QJSEngine>

namespace {

// Texts are made with String(), which asks toString before valueOf as the language does; the
// engine's template literals ask valueOf first. A symbol has no text: '+' throws the engine's
// own TypeError for it, as the built-ins do.
const char kPrelude[] = R"JS(
(function () {
    'use strict';
    var apply = Reflect.apply;
    var defineProperty = Object.defineProperty;
    var descriptor = Object.getOwnPropertyDescriptor;
    var NativeString = String;
    var NativeTypeError = TypeError;
    var iteratorSymbol = Symbol.iterator;
    function isObject(x) {
        return (typeof x === 'object' && x !== null) || typeof x === 'function';
    }
    // Keys the guards put on the script's objects: no listing shows them and no proxy trap of
    // the script's is asked about them. The probe is on no object.
    var hidden = {
        weakTable: Symbol('weak entries'),
        weakCollection: Symbol('weak collection'),
        iteration: Symbol('iteration'),
        emptyIteration: Symbol('empty iteration'),
        promise: Symbol('promise'),
        probe: Symbol('probe')
    };
    var hiddenKeys = [hidden.weakTable, hidden.weakCollection, hidden.iteration, hidden.emptyIteration, hidden.promise];
    function isHidden(key) {
        if (typeof key !== 'symbol')
            return false;
        for (var i = 0; i < hiddenKeys.length; ++i) {
            if (key === hiddenKeys[i])
                return true;
        }
        return key === hidden.probe;
    }
    return {
        // The constructors the guards make values and errors with, as they were before any
        // script ran: a script that puts others in their places does not reach the guards.
        String: NativeString,
        Object: Object,
        Symbol: Symbol,
        TypeError: NativeTypeError,
        RangeError: RangeError,
        SyntaxError: SyntaxError,
        hidden: hidden,
        hiddenKeys: hiddenKeys,
        isHidden: isHidden,
        // A list of keys the engine made without the hidden ones; the list itself when it has
        // none, as it mostly does.
        visibleKeys: function (keys) {
            var n = keys.length;
            for (var i = 0; i < n; ++i) {
                if (!isHidden(keys[i]))
                    continue;
                var list = [];
                var count = 0;
                for (var k = 0; k < n; ++k) {
                    if (!isHidden(keys[k]))
                        defineProperty(list, count++, { value: keys[k], writable: true, enumerable: true, configurable: true });
                }
                return list;
            }
            return keys;
        },
        apply: apply,
        construct: Reflect.construct,
        defineProperty: defineProperty,
        descriptor: descriptor,
        create: Object.create,
        getPrototypeOf: Object.getPrototypeOf,
        setPrototypeOf: Object.setPrototypeOf,
        keys: Object.keys,
        ownKeys: Reflect.ownKeys,
        isArray: Array.isArray,
        isObject: isObject,
        // Calls step with each value of an iterable, and closes the iterator when step throws,
        // as the language does: the error of step stands, whatever return does. (The engine
        // ends the program when it closes an iterator whose return is no function.)
        forEachOf: function (iterable, what, step) {
            var method = iterable[iteratorSymbol];
            if (typeof method !== 'function')
                throw new NativeTypeError(what + ' takes an iterable.');
            var iterator = apply(method, iterable, []);
            if (!isObject(iterator))
                throw new NativeTypeError('The iterator of an iterable is no object.');
            var next = iterator.next;
            for (;;) {
                var result = apply(next, iterator, []);
                if (!isObject(result))
                    throw new NativeTypeError('The result of an iterator is no object.');
                if (result.done)
                    return;
                var value = result.value;
                try {
                    step(value);
                } catch (e) {
                    try {
                        var close = iterator['return'];
                        if (close !== undefined && close !== null)
                            apply(close, iterator, []);
                    } catch (ignored) {
                    }
                    throw e;
                }
            }
        },
        // Puts the guard in place of the built-in, with its length and property attributes.
        replace: function (object, name, guard) {
            var old = descriptor(object, name);
            if (old) {
                defineProperty(guard, 'length', descriptor(old.value, 'length'));
                old.value = guard;
                defineProperty(object, name, old);
            }
        },
        toText: function (value) {
            if (typeof value === 'string')
                return value;
            return typeof value === 'symbol' ? '' + value : NativeString(value);
        }
    };
})
)JS";

// The listings of own keys leave out the keys the guards hide; the common case, a listing
// without any, is given as the engine made it.
const char kHiding[] = R"JS(
(function (h) {
    'use strict';
    var visible = h.visibleKeys;
    var replace = h.replace;
    // A method's own name is bound inside it, so the originals have other names.
    var nativeOwnKeys = Reflect.ownKeys;
    replace(Reflect, 'ownKeys', { ownKeys(target) { return visible(nativeOwnKeys(target)); } }.ownKeys);
    var ownSymbols = Object.getOwnPropertySymbols;
    replace(Object, 'getOwnPropertySymbols', {
        getOwnPropertySymbols(o) { return visible(ownSymbols(o)); }
    }.getOwnPropertySymbols);
    var hiddenKeys = h.hiddenKeys;
    var ownDescriptors = Object.getOwnPropertyDescriptors;
    if (typeof ownDescriptors === 'function') {
        replace(Object, 'getOwnPropertyDescriptors', {
            getOwnPropertyDescriptors(o) {
                var descriptors = ownDescriptors(o);
                for (var k = 0; k < hiddenKeys.length; ++k)
                    delete descriptors[hiddenKeys[k]];
                return descriptors;
            }
        }.getOwnPropertyDescriptors);
    }
})
)JS";

} // namespace

// The object returned holds the values the built-ins had at this moment, so a later assignment to
// the global String, for example, leaves its String member as it was. The helpers reach what they
// need through variables of the enclosing function, not through globals. Its ownKeys is the
// engine's own function and stays so after hideKeys, so a guard that lists keys with it still sees
// the hidden ones and has to pass the result through visibleKeys.
QJSValue ScriptGuardPrelude::install(QJSEngine *engine)
{
    // The text evaluates to a function, and call() runs it to get the object. In that object,
    // visibleKeys turns a list of "a", a hidden symbol and "b" into a new list of "a" and "b"; it
    // defines the elements instead of assigning them, so a setter on Array.prototype cannot take
    // them. forEachOf closes the iterator only when step throws, not when next itself fails.
    // replace does nothing for a name the object lacks.
    return engine->evaluate(QString::fromUtf8(kPrelude)).call();
}

// The wrappers keep the original listings in variables and call those; looking them up again by
// name would find the wrapper and recurse without end. Key lists are filtered by visibleKeys, but
// getOwnPropertyDescriptors gives an object, so the hidden keys are deleted from that fresh result
// and the script's own object keeps them. This wrapper is made only where the engine has the
// built-in.
void ScriptGuardPrelude::hideKeys(QJSEngine *engine, const QJSValue &prelude)
{
    // The prelude becomes the parameter h, which supplies visibleKeys, replace and hiddenKeys. The
    // function returns nothing, as its whole effect is on Reflect and Object of this engine.
    engine->evaluate(QString::fromUtf8(kHiding)).call({prelude});
}
