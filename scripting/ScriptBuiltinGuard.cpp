#include "scripting/ScriptBuiltinGuard.h"

#include <QJSEngine>

namespace {

// The guards coerce the arguments they check once, as the built-in would, and hand it the
// results, so that a valueOf or toString runs no more often than before (only the length of an
// array-like is read twice). They are written as methods so that, like the built-ins, they are
// no constructors; the engine binds a method's own name inside it, so the originals are kept
// under other names.
const char kGuards[] = R"JS(
(function (max) {
    'use strict';
    var apply = Reflect.apply;
    var defineProperty = Object.defineProperty;
    var descriptor = Object.getOwnPropertyDescriptor;
    var trunc = Math.trunc;
    var min = Math.min;
    var part = 65536;

    function integer(value) {
        var n = +value;
        return n !== n ? 0 : trunc(n);
    }
    function lengthOf(object) {
        var n = integer(object.length);
        return n > 0 ? n : 0;
    }
    // Values the built-in refuses itself, with its own error.
    function refused(a, b, c) {
        return a === undefined || a === null || typeof a === 'symbol' || typeof b === 'symbol' || typeof c === 'symbol';
    }
    function position(value, length, fallback) {
        if (value === undefined)
            return fallback;
        var n = integer(value);
        return n < 0 ? (length + n > 0 ? length + n : 0) : (n < length ? n : length);
    }
    function refuse(what, size) {
        throw new RangeError(what + ': ' + size + ' is more than one call may make (' + max + ').');
    }
    function replace(object, name, guard) {
        var old = descriptor(object, name);
        if (old) {
            defineProperty(guard, 'length', descriptor(old.value, 'length'));
            old.value = guard;
            defineProperty(object, name, old);
        }
    }

    var nativeRepeat = String.prototype.repeat;
    replace(String.prototype, 'repeat', {
        repeat(count) {
            if (refused(this, count))
                return apply(nativeRepeat, this, [count]);
            var s = String(this);
            var n = integer(count);
            if (n > 0 && n !== Infinity && s.length * n > max)
                refuse('String.prototype.repeat', s.length * n);
            return apply(nativeRepeat, s, [n]);
        }
    }.repeat);

    function pad(original, name) {
        return {
            [name](maxLength, fillString) {
                if (refused(this, maxLength, fillString))
                    return apply(original, this, [maxLength, fillString]);
                var s = String(this);
                var n = integer(maxLength);
                var filler = fillString === undefined ? ' ' : String(fillString);
                if (n > max && n > s.length && filler !== '')
                    refuse('String.prototype.' + name, n);
                return apply(original, s, [n, filler]);
            }
        }[name];
    }
    replace(String.prototype, 'padStart', pad(String.prototype.padStart, 'padStart'));
    replace(String.prototype, 'padEnd', pad(String.prototype.padEnd, 'padEnd'));

    var nativeFill = Array.prototype.fill;
    replace(Array.prototype, 'fill', {
        fill(value, start, end) {
            if (refused(this, start, end))
                return apply(nativeFill, this, [value, start, end]);
            var o = Object(this);
            var length = lengthOf(o);
            var k = position(start, length, 0);
            var last = position(end, length, length);
            if (last - k > max)
                refuse('Array.prototype.fill', last - k);
            do {
                var to = min(k + part, last);
                apply(nativeFill, o, [value, k, to]);
                k = to;
            } while (k < last);
            return o;
        }
    }.fill);

    var nativeJoin = Array.prototype.join;
    replace(Array.prototype, 'join', {
        join(separator) {
            if (refused(this, separator))
                return apply(nativeJoin, this, [separator]);
            var o = Object(this);
            var length = lengthOf(o);
            var sep = separator === undefined ? ',' : String(separator);
            if (length > max)
                refuse('Array.prototype.join', length);
            if ((length - 1) * sep.length > max)
                refuse('Array.prototype.join', (length - 1) * sep.length);
            return apply(nativeJoin, o, [sep]);
        }
    }.join);

    var nativeFrom = Array.from;
    replace(Array, 'from', {
        from(items, mapFn, thisArg) {
            if (items !== undefined && items !== null && lengthOf(Object(items)) > max)
                refuse('Array.from', lengthOf(Object(items)));
            return apply(nativeFrom, this, arguments);
        }
    }.from);
})
)JS";

} // namespace

void ScriptBuiltinGuard::install(QJSEngine *engine)
{
    QJSValue install = engine->evaluate(QString::fromUtf8(kGuards));
    install.call({QJSValue(int(MaxLength))});
}
