/*
 * Replaces the script engine's WeakMap and WeakSet with versions written in JavaScript, kept here
 * as text and run by install. Each constructor gives its object a hidden state: an owner, a kind,
 * a fresh symbol and a Map that is made on demand. The prototype methods fetch that state through
 * stateOf, which throws for a foreign object, then pass it to lookUp, contains, put or remove.
 * Those four first ask tableOf for the key's own table and turn to the collection's Map when there
 * is none. Only put creates a table or the Map, so get, has and delete add nothing to a key.
 */
#include "scripting/ScriptWeakCollections.h"

#include <QJSEngine>

namespace {

// A key's entries are an object without a prototype that names its key as its owner, so that an
// object does not take the entries of the one it inherits from. The hidden key is neither
// writable nor configurable: a key frozen later keeps its entries, and reads as frozen.
const char kCollections[] = R"JS(
(function (h, global) {
    'use strict';
    // The constructors as they were at install, whatever a script puts in their places later.
    var String = h.String, Object = h.Object, Symbol = h.Symbol, TypeError = h.TypeError, RangeError = h.RangeError;
    var apply = h.apply;
    var create = h.create;
    var defineProperty = h.defineProperty;
    var descriptor = h.descriptor;
    var getPrototypeOf = h.getPrototypeOf;
    var setPrototypeOf = h.setPrototypeOf;
    var isObject = h.isObject;
    var isProxy = h.isProxy;
    var forEachOf = h.forEachOf;
    var tableKey = h.hidden.weakTable;
    var collectionKey = h.hidden.weakCollection;
    var NativeTypeError = TypeError;
    var NativeMap = Map;
    var NativeSymbol = Symbol;
    var mapGet = NativeMap.prototype.get;
    var mapSet = NativeMap.prototype.set;
    var mapHas = NativeMap.prototype.has;
    var mapDelete = NativeMap.prototype['delete'];
    var isExtensible = Object.isExtensible;
    var tryDefine = Reflect.defineProperty;
    var objectPrototype = Object.prototype;

    // A revoked proxy throws when it is read.
    function tableOf(key) {
        var table;
        try {
            table = key[tableKey];
        } catch (e) {
            return undefined;
        }
        return table !== undefined && table.owner === key ? table : undefined;
    }
    function newTable(key) {
        if (isProxy(key) || !isExtensible(key))
            return undefined;
        var table = create(null);
        table.owner = key;
        return tryDefine(key, tableKey, { value: table }) ? table : undefined;
    }

    // A collection's state: the symbol of its entries and the Map of the keys that hold none.
    function stateOf(collection, kind, method) {
        var state = isObject(collection) ? collection[collectionKey] : undefined;
        if (state === undefined || state.owner !== collection || state.kind !== kind)
            throw new NativeTypeError(kind + '.prototype.' + method + ' called on an object that is not a ' + kind + '.');
        return state;
    }
    function held(state) {
        if (state.held === undefined)
            state.held = new NativeMap();
        return state.held;
    }
    function lookUp(state, key) {
        var table = tableOf(key);
        if (table !== undefined)
            return table[state.entry];
        return state.held === undefined ? undefined : apply(mapGet, state.held, [key]);
    }
    function contains(state, key) {
        var table = tableOf(key);
        if (table !== undefined)
            return state.entry in table;
        return state.held !== undefined && apply(mapHas, state.held, [key]);
    }
    function put(state, key, value) {
        var table = tableOf(key);
        if (table === undefined)
            table = newTable(key);
        if (table !== undefined)
            table[state.entry] = value;
        else
            apply(mapSet, held(state), [key, value]);
    }
    function remove(state, key) {
        var table = tableOf(key);
        if (table === undefined)
            return state.held !== undefined && apply(mapDelete, state.held, [key]);
        if (!(state.entry in table))
            return false;
        delete table[state.entry];
        return true;
    }
    function refuseKey(kind) {
        throw new NativeTypeError('Invalid value used as ' + (kind === 'WeakMap' ? 'weak map key' : 'weak set value'));
    }

    // The object made by new: the engine made it from new.target's prototype, or from
    // Object.prototype when that is no object, where the collection's prototype is due.
    function newCollection(self, newTarget, prototype, kind) {
        if (getPrototypeOf(self) === objectPrototype && !isObject(newTarget.prototype))
            setPrototypeOf(self, prototype);
        var state = create(null);
        state.owner = self;
        state.kind = kind;
        state.entry = NativeSymbol(kind);
        state.held = undefined;
        defineProperty(self, collectionKey, { value: state });
        return self;
    }

    function define(object, name, value) {
        defineProperty(object, name, { value: value, writable: true, configurable: true });
    }
    function publish(Constructor, prototype, methods, names, kind) {
        defineProperty(Constructor, 'prototype', { value: prototype, writable: false, enumerable: false, configurable: false });
        define(prototype, 'constructor', Constructor);
        for (var i = 0; i < names.length; ++i)
            define(prototype, names[i], methods[names[i]]);
        defineProperty(prototype, Symbol.toStringTag, { value: kind, configurable: true });
        var old = descriptor(global, kind);
        old.value = Constructor;
        defineProperty(global, kind, old);
    }

    var weakMapPrototype = create(objectPrototype);
    var WeakMap = function WeakMap() {
        if (new.target === undefined)
            throw new NativeTypeError("Constructor WeakMap requires 'new'");
        var self = newCollection(this, new.target, weakMapPrototype, 'WeakMap');
        var iterable = arguments.length > 0 ? arguments[0] : undefined;
        if (iterable === undefined || iterable === null)
            return self;
        var adder = self.set;
        if (typeof adder !== 'function')
            throw new NativeTypeError('WeakMap: the set method is not a function.');
        forEachOf(iterable, 'WeakMap', function (entry) {
            if (!isObject(entry))
                throw new NativeTypeError('WeakMap: an entry of the iterable is not an object.');
            apply(adder, self, [entry[0], entry[1]]);
        });
        return self;
    };
    publish(WeakMap, weakMapPrototype, {
        get(key) {
            var state = stateOf(this, 'WeakMap', 'get');
            return isObject(key) ? lookUp(state, key) : undefined;
        },
        set(key, value) {
            var state = stateOf(this, 'WeakMap', 'set');
            if (!isObject(key))
                refuseKey('WeakMap');
            put(state, key, value);
            return this;
        },
        has(key) {
            var state = stateOf(this, 'WeakMap', 'has');
            return isObject(key) && contains(state, key);
        },
        delete(key) {
            var state = stateOf(this, 'WeakMap', 'delete');
            return isObject(key) && remove(state, key);
        }
    }, ['delete', 'get', 'has', 'set'], 'WeakMap');

    var weakSetPrototype = create(objectPrototype);
    var WeakSet = function WeakSet() {
        if (new.target === undefined)
            throw new NativeTypeError("Constructor WeakSet requires 'new'");
        var self = newCollection(this, new.target, weakSetPrototype, 'WeakSet');
        var iterable = arguments.length > 0 ? arguments[0] : undefined;
        if (iterable === undefined || iterable === null)
            return self;
        var adder = self.add;
        if (typeof adder !== 'function')
            throw new NativeTypeError('WeakSet: the add method is not a function.');
        forEachOf(iterable, 'WeakSet', function (value) {
            apply(adder, self, [value]);
        });
        return self;
    };
    publish(WeakSet, weakSetPrototype, {
        add(value) {
            var state = stateOf(this, 'WeakSet', 'add');
            if (!isObject(value))
                refuseKey('WeakSet');
            put(state, value, true);
            return this;
        },
        has(value) {
            var state = stateOf(this, 'WeakSet', 'has');
            return isObject(value) && contains(state, value);
        },
        delete(value) {
            var state = stateOf(this, 'WeakSet', 'delete');
            return isObject(value) && remove(state, value);
        }
    }, ['add', 'delete', 'has'], 'WeakSet');
})
)JS";

} // namespace

// For an ordinary key k, m.set(k, 1) finds no table, defines one on k and stores 1 under m's
// symbol; a second map using k shares the table but has another symbol, so the entries stay apart.
// For a k frozen beforehand newTable gives undefined and the pair goes to m's Map. An object
// cannot become extensible again, so a table never turns up later to hide that Map entry. Freezing
// k afterwards leaves its table object open, and further set and delete calls still work there. A
// stored undefined counts as present, because contains tests with "in" and not by value.
void ScriptWeakCollections::install(QJSEngine *engine, const QJSValue &prelude)
{
    // The text is one function expression, and evaluating it only yields that function: nothing is
    // replaced until the call below. The outer parentheses matter, since a statement that starts
    // with "function" needs a name and would not parse. The body takes Map and Reflect from the
    // global scope, and Map's get, set, has and delete from its prototype, at the moment of the
    // call. They must still be the engine's own then. Afterwards the methods run through h.apply
    // on these kept copies, so a script that assigns to Map.prototype.get does not change how a
    // lookup works.
    QJSValue install = engine->evaluate(QString::fromUtf8(kCollections));
    // The prelude arrives as h and the global object as global. The helpers and the two hidden
    // keys are read from h into locals before either class is built, so h has to be complete by
    // now. publish fetches the descriptor of the existing global, changes only its value and
    // defines it again, which keeps the property's other attributes and requires that the global
    // already exists. The locals outlive this call although the install value does not: the
    // published constructors and methods are closures over them, and both classes share the same
    // table key on an object used as a key in each.
    install.call({prelude, engine->globalObject()});
}
