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
    return {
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
        isObject: function (x) {
            return (typeof x === 'object' && x !== null) || typeof x === 'function';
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

} // namespace

QJSValue ScriptGuardPrelude::install(QJSEngine *engine)
{
    return engine->evaluate(QString::fromUtf8(kPrelude)).call();
}
