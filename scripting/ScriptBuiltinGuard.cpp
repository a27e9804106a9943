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

    // Texts of array elements, one after the other: the text grows only while it stays within
    // the bound, however long each element's text is.
    function joined(what, o, length, separator, text) {
        var parts = [];
        var size = 0;
        for (var k = 0; k < length; ++k) {
            var element = o[k];
            var part = element === undefined || element === null ? '' : text(element);
            size += (k > 0 ? separator.length : 0) + part.length;
            if (size > max)
                refuse(what, size);
            parts[k] = part;
        }
        return apply(nativeJoin, parts, [separator]);
    }
    function elementText(element) {
        return typeof element === 'string' ? element : `${element}`;
    }
    function localeText(element) {
        return `${apply(element.toLocaleString, element, [])}`;
    }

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
            return joined('Array.prototype.join', o, length, sep, elementText);
        }
    }.join);

    var nativeToLocaleString = Array.prototype.toLocaleString;
    replace(Array.prototype, 'toLocaleString', {
        toLocaleString() {
            if (refused(this))
                return apply(nativeToLocaleString, this, []);
            var o = Object(this);
            var length = lengthOf(o);
            if (length > max)
                refuse('Array.prototype.toLocaleString', length);
            return joined('Array.prototype.toLocaleString', o, length, ',', localeText);
        }
    }.toLocaleString);

    // Replacements: the size of the result is counted match by match, before the built-in puts
    // the result together. A replacement text that could not pass the bound goes to the built-in
    // as it is; otherwise it is expanded here, as the built-in would.
    var regExpGlobal = descriptor(RegExp.prototype, 'global').get;
    function isRegExp(value) {
        if ((typeof value !== 'object' || value === null) && typeof value !== 'function')
            return false;
        try {
            apply(regExpGlobal, value, []);
            return true;
        } catch (e) {
            return false;
        }
    }
    var slice = String.prototype.slice;
    var indexOf = String.prototype.indexOf;
    function digit(c) {
        return c >= '0' && c <= '9' && c.length === 1 ? +c : -1;
    }
    function substitution(template, matched, position, string, args, captures) {
        var result = '';
        function capture(k) {
            var value = args[k];
            result += value === undefined ? '' : `${value}`;
        }
        for (var i = 0, n = template.length; i < n; ++i) {
            var c = template[i];
            if (c !== '$' || i + 1 >= n) {
                result += c;
                continue;
            }
            var d = template[i + 1];
            var one = digit(d);
            var two = one >= 0 && i + 2 < n && digit(template[i + 2]) >= 0 ? one * 10 + digit(template[i + 2]) : -1;
            if (d === '$') {
                result += '$';
                ++i;
            } else if (d === '&') {
                result += matched;
                ++i;
            } else if (d === '`') {
                result += apply(slice, string, [0, position]);
                ++i;
            } else if (d === "'") {
                result += apply(slice, string, [position + matched.length]);
                ++i;
            } else if (two >= 1 && two <= captures) {
                capture(two);
                i += 2;
            } else if (one >= 1 && one <= captures) {
                capture(one);
                ++i;
            } else {
                result += '$';
            }
        }
        return result;
    }
    function sized(what, string, replaceValue) {
        var size = string.length;
        function counted(matched, replacement) {
            size += replacement.length - matched.length;
            if (size > max && size > string.length)
                refuse(what, size);
            return replacement;
        }
        if (typeof replaceValue === 'function') {
            return function (matched) {
                return counted(`${matched}`, `${apply(replaceValue, undefined, arguments)}`);
            };
        }
        var template = `${replaceValue}`;
        var dollars = 0;
        for (var at = apply(indexOf, template, ['$']); at >= 0; at = apply(indexOf, template, ['$', at + 1]))
            ++dollars;
        if (string.length + (string.length + 1) * (template.length + dollars * string.length) <= max)
            return template;
        return function (matched) {
            var n = arguments.length;
            return counted(matched, dollars === 0 ? template
                                                  : substitution(template, matched, arguments[n - 2], string, arguments, n - 3));
        };
    }
    var nativeReplace = String.prototype.replace;
    replace(String.prototype, 'replace', {
        replace(searchValue, replaceValue) {
            if (refused(this, searchValue, replaceValue))
                return apply(nativeReplace, this, [searchValue, replaceValue]);
            var s = `${this}`;
            var search = isRegExp(searchValue) ? searchValue : `${searchValue}`;
            return apply(nativeReplace, s, [search, sized('String.prototype.replace', s, replaceValue)]);
        }
    }.replace);
    var nativeSymbolReplace = RegExp.prototype[Symbol.replace];
    replace(RegExp.prototype, Symbol.replace, {
        [Symbol.replace](string, replaceValue) {
            if ((typeof this !== 'object' || this === null) || typeof string === 'symbol' || typeof replaceValue === 'symbol')
                return apply(nativeSymbolReplace, this, [string, replaceValue]);
            var s = `${string}`;
            return apply(nativeSymbolReplace, this, [s, sized('RegExp.prototype[Symbol.replace]', s, replaceValue)]);
        }
    }[Symbol.replace]);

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
