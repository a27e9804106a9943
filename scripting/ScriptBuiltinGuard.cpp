#include "scripting/ScriptBuiltinGuard.h"

#include "scripting/ScriptHandlerGuard.h"

#include <QJSEngine>

namespace {

// The guards coerce the arguments they check once, as the built-in would, and hand it the
// results, so that a valueOf or toString runs no more often than before (only the length of an
// array-like is read twice). They are written as methods so that, like the built-ins, they are
// no constructors; the engine binds a method's own name inside it, so the originals are kept
// under other names.
const char kGuards[] = R"JS(
(function (h, globalObject, max, iterableName) {
    'use strict';
    // The constructors as they were at install, whatever a script puts in their places later.
    var String = h.String, Object = h.Object, Symbol = h.Symbol, TypeError = h.TypeError, RangeError = h.RangeError;
    var apply = h.apply;
    var construct = h.construct;
    var descriptor = h.descriptor;
    var replace = h.replace;
    var toText = h.toText;
    var isObject = h.isObject;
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
    function joined(what, o, length, separator, textOf) {
        var parts = [];
        var size = 0;
        for (var k = 0; k < length; ++k) {
            var element = o[k];
            var part = element === undefined || element === null ? '' : textOf(element);
            size += (k > 0 ? separator.length : 0) + part.length;
            if (size > max)
                refuse(what, size);
            parts[k] = part;
        }
        return apply(nativeJoin, parts, [separator]);
    }
    function localeText(element) {
        return toText(apply(element.toLocaleString, element, []));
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
            return joined('Array.prototype.join', o, length, sep, toText);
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
            result += value === undefined ? '' : toText(value);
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
    // The regular expression's own exec when it has one, as RegExp.prototype[Symbol.replace]
    // calls it (the engine's String.prototype.replace calls its own).
    var nativeExec = RegExp.prototype.exec;
    function exec(rx, string) {
        var own = rx.exec;
        if (typeof own !== 'function')
            return apply(nativeExec, rx, [string]);
        var result = apply(own, rx, [string]);
        if (result !== null && !isObject(result))
            throw new TypeError('The exec of a regular expression gave neither an object nor null.');
        return result;
    }
    var charCodeAt = String.prototype.charCodeAt;
    function checked(what, size, string) {
        if (size > max && size > string.length)
            refuse(what, size);
    }
    function advance(string, index, unicode) {
        if (!unicode || index + 1 >= string.length)
            return index + 1;
        var c = apply(charCodeAt, string, [index]);
        var d = apply(charCodeAt, string, [index + 1]);
        return c >= 0xD800 && c <= 0xDBFF && d >= 0xDC00 && d <= 0xDFFF ? index + 2 : index + 1;
    }
    // The text put in place of one match: the function's result, or the template expanded.
    function replacement(replaceValue, template, dollars, matched, position, string, result, captures) {
        if (template === undefined) {
            var args = [matched];
            for (var k = 1; k <= captures; ++k)
                args[k] = result[k] === undefined ? undefined : toText(result[k]);
            args[captures + 1] = position;
            args[captures + 2] = string;
            return toText(apply(replaceValue, undefined, args));
        }
        return dollars === 0 ? template : substitution(template, matched, position, string, result, captures);
    }
    // A replacement whose result the bound may not hold is made here, match by match, and
    // refused as soon as the part made passes the bound (the engine's own replacement leaks
    // its matches when a function it calls throws).
    function replaceMatches(what, rx, string, replaceValue, template, dollars, native) {
        var global = !!rx.global;
        var unicode = !!rx.unicode;
        // A template without $ over all matches: the engine's replacements by nothing and by one
        // character, never longer than twice the text, give the length of the matches and
        // their number, and so the size of the result before it is made.
        if (template !== undefined && dollars === 0 && global) {
            // The first matches, one by one: a replacement that multiplies the text passes the
            // bound within a few, long before the engine's passes over the whole text would end.
            rx.lastIndex = 0;
            var grown = string.length;
            for (var seen = 0; seen < part && rx.exec === nativeExec; ++seen) {
                var found = apply(nativeExec, rx, [string]);
                if (found === null)
                    break;
                var length = toText(found[0]).length;
                grown += template.length - length;
                checked(what, grown, string);
                if (length === 0)
                    rx.lastIndex = advance(string, integer(rx.lastIndex), unicode);
            }
            rx.lastIndex = 0;
            var unmatched = apply(nativeReplace, string, [rx, '']).length;
            var matches = apply(nativeReplace, string, [rx, '-']).length - unmatched;
            checked(what, unmatched + matches * template.length, string);
            return native === nativeReplace ? apply(nativeReplace, string, [rx, template]) : apply(native, rx, [string, template]);
        }
        if (global)
            rx.lastIndex = 0;
        var parts = [];
        var count = 0;
        var size = 0;
        var next = 0;
        for (;;) {
            var result = native === nativeReplace ? apply(nativeExec, rx, [string]) : exec(rx, string);
            if (result === null)
                break;
            var matched = toText(result[0]);
            var position = integer(result.index);
            position = position < 0 ? 0 : position > string.length ? string.length : position;
            var captures = lengthOf(result) - 1;
            var text = replacement(replaceValue, template, dollars, matched, position, string, result, captures < 0 ? 0 : captures);
            if (position >= next) {
                var piece = apply(slice, string, [next, position]) + text;
                size += piece.length;
                checked(what, size, string);
                parts[count++] = piece;
                next = position + matched.length;
            }
            if (!global)
                break;
            if (matched === '') {
                var lastIndex = integer(rx.lastIndex);
                rx.lastIndex = advance(string, lastIndex > 0 ? lastIndex : 0, unicode);
            }
        }
        var rest = apply(slice, string, [next]);
        checked(what, size + rest.length, string);
        parts[count++] = rest;
        return apply(nativeJoin, parts, ['']);
    }
    function replaceText(what, string, search, replaceValue, template, dollars) {
        var position = apply(indexOf, string, [search]);
        if (position < 0)
            return string;
        var text = replacement(replaceValue, template, dollars, search, position, string, [search], 0);
        checked(what, string.length - search.length + text.length, string);
        return apply(slice, string, [0, position]) + text + apply(slice, string, [position + search.length]);
    }
    // The template, or undefined when the replacement is to be made here.
    function templateOf(string, replaceValue) {
        if (typeof replaceValue === 'function')
            return undefined;
        var template = toText(replaceValue);
        var dollars = 0;
        for (var at = apply(indexOf, template, ['$']); at >= 0; at = apply(indexOf, template, ['$', at + 1]))
            ++dollars;
        return { text: template, dollars: dollars,
                 small: string.length + (string.length + 1) * (template.length + dollars * string.length) <= max };
    }
    var nativeReplace = String.prototype.replace;
    var symbolReplace = Symbol.replace;
    replace(String.prototype, 'replace', {
        replace(searchValue, replaceValue) {
            if (refused(this, searchValue, replaceValue))
                return apply(nativeReplace, this, [searchValue, replaceValue]);
            var s = toText(this);
            var regExp = isRegExp(searchValue);
            var search = regExp ? searchValue : toText(searchValue);
            var template = templateOf(s, replaceValue);
            if (template !== undefined && template.small)
                return apply(nativeReplace, s, [search, template.text]);
            var text = template === undefined ? undefined : template.text;
            var dollars = template === undefined ? 0 : template.dollars;
            return regExp ? replaceMatches('String.prototype.replace', search, s, replaceValue, text, dollars, nativeReplace)
                          : replaceText('String.prototype.replace', s, search, replaceValue, text, dollars);
        }
    }.replace);
    var nativeSymbolReplace = RegExp.prototype[symbolReplace];
    replace(RegExp.prototype, symbolReplace, {
        [symbolReplace](string, replaceValue) {
            if (!isRegExp(this) || typeof string === 'symbol' || typeof replaceValue === 'symbol')
                return apply(nativeSymbolReplace, this, [string, replaceValue]);
            var s = toText(string);
            var template = templateOf(s, replaceValue);
            if (template !== undefined && template.small)
                return apply(nativeSymbolReplace, this, [s, template.text]);
            return replaceMatches('RegExp.prototype[Symbol.replace]', this, s, replaceValue,
                                  template === undefined ? undefined : template.text, template === undefined ? 0 : template.dollars,
                                  nativeSymbolReplace);
        }
    }[symbolReplace]);

    // Iterables go through the handler guard's guard of their iterator's return, which the
    // built-ins call when a mapping function, an adder or an entry fails. The guard makes the
    // iterator only when the built-in asks for it, after what the built-in does first (calls the
    // constructor, reads the adder).
    var iterable = String.prototype[iterableName];
    var iteratorSymbol = Symbol.iterator;
    var create = h.create;
    var defineProperty = h.defineProperty;
    function guardedLater(items, start) {
        var later = create(null);
        defineProperty(later, iteratorSymbol, {
            value: function () { return apply(iterable, '', start === undefined ? [items] : [items, start])[iteratorSymbol](); }
        });
        return later;
    }

    var nativeFrom = Array.from;
    replace(Array, 'from', {
        from(items, mapFn, thisArg) {
            if (items !== undefined && items !== null && lengthOf(Object(items)) > max)
                refuse('Array.from', lengthOf(Object(items)));
            if (items === undefined || items === null || (mapFn !== undefined && typeof mapFn !== 'function'))
                return apply(nativeFrom, this, arguments);
            // The built-in takes an undefined mapFn it is handed for one, so the arguments stay.
            var start = items[iteratorSymbol];
            if (start !== undefined && start !== null)
                arguments[0] = guardedLater(items, start);
            return apply(nativeFrom, this, arguments);
        }
    }.from);

    // Built-ins that walk an array, or hand its elements on, in one step: the engine cannot stop
    // them (a walk over Array(2**31) took minutes), and some keep a value of each element on its
    // stack until they return. They refuse more than the bound before they start; the count is
    // that of the elements they would walk, where plain numbers say so, else the length.
    var isArray = h.isArray;
    var ownLength = function (value) {
        return value === undefined || value === null ? 0 : lengthOf(Object(value));
    };
    function plain(values) {
        for (var i = 0; i < values.length; ++i) {
            if (values[i] !== undefined && typeof values[i] !== 'number')
                return false;
        }
        return true;
    }
    // method.call(object, a, b, c): no array, no arguments object, each of which made a call
    // through the guard many times slower.
    var nativeCall = Function.prototype.call;
    var callOn = apply(Function.prototype.bind, nativeCall, [nativeCall]);
    // Built-ins whose result does not change when an argument left out is given as undefined
    // take three arguments; the others (reduce without an initial value, splice without a
    // count, lastIndexOf without a start) take them as given.
    function walking(name, count, asGiven) {
        var native = Array.prototype[name];
        if (typeof native !== 'function')
            return;
        function check(object, args) {
            if (object !== undefined && object !== null) {
                var length = lengthOf(Object(object));
                var n = count === undefined || !plain(args) ? length : count(length, args);
                if (n > max)
                    refuse('Array.prototype.' + name, n);
            }
        }
        replace(Array.prototype, name, asGiven ? {
            [name]() {
                check(this, arguments);
                return apply(native, this, arguments);
            }
        }[name] : {
            [name](a, b, c) {
                if (this !== undefined && this !== null && lengthOf(Object(this)) > max)
                    check(this, [a, b, c]);
                return callOn(native, this, a, b, c);
            }
        }[name]);
    }
    var names = ['every', 'filter', 'find', 'findIndex', 'findLast', 'findLastIndex', 'forEach', 'includes', 'indexOf',
                 'map', 'reverse', 'some', 'shift', 'flat', 'flatMap'];
    for (var w = 0; w < names.length; ++w)
        walking(names[w]);
    var givenNames = ['lastIndexOf', 'reduce', 'reduceRight', 'splice', 'unshift'];
    for (var g = 0; g < givenNames.length; ++g)
        walking(givenNames[g], undefined, true);
    // A sort without a compare function compares the elements' texts inside the engine, which
    // took minutes over a few million: it compares them here, one call each, so that the time
    // limit can stop it.
    var nativeSort = Array.prototype.sort;
    function textOrder(x, y) {
        var a = toText(x), b = toText(y);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    replace(Array.prototype, 'sort', {
        sort(comparefn) {
            if (comparefn !== undefined || this === undefined || this === null)
                return apply(nativeSort, this, [comparefn]);
            var length = lengthOf(Object(this));
            if (length > max)
                refuse('Array.prototype.sort', length);
            return apply(nativeSort, this, [textOrder]);
        }
    }.sort);
    walking('copyWithin', function (length, args) {
        var to = position(args[0], length, 0);
        var from = position(args[1], length, 0);
        var last = position(args[2], length, length);
        return min(last - from, length - to);
    });
    walking('slice', function (length, args) {
        return position(args[1], length, length) - position(args[0], length, 0);
    });
    var nativeConcat = Array.prototype.concat;
    replace(Array.prototype, 'concat', {
        concat() {
            if (this !== undefined && this !== null) {
                var n = isArray(this) ? ownLength(this) : 1;
                for (var i = 0; i < arguments.length; ++i)
                    n += isArray(arguments[i]) ? ownLength(arguments[i]) : 1;
                if (n > max)
                    refuse('Array.prototype.concat', n);
            }
            return apply(nativeConcat, this, arguments);
        }
    }.concat);
    var nativeAssign = Object.assign;
    replace(Object, 'assign', {
        assign(target) {
            var n = 0;
            for (var i = 1; i < arguments.length; ++i)
                n += isArray(arguments[i]) ? ownLength(arguments[i]) : 0;
            if (n > max)
                refuse('Object.assign', n);
            return apply(nativeAssign, this, arguments);
        }
    }.assign);

    // The arguments of a call go on the engine's stack one by one.
    function listOf(what, list) {
        if (isObject(list)) {
            var n = lengthOf(list);
            if (n > max)
                refuse(what, n);
        }
    }
    var nativeReflectApply = Reflect.apply;
    var applyNative = apply;
    replace(Reflect, 'apply', {
        apply(target, thisArgument, argumentsList) {
            if (typeof target === 'function')
                listOf('Reflect.apply', argumentsList);
            return applyNative(nativeReflectApply, undefined, [target, thisArgument, argumentsList]);
        }
    }.apply);
    var nativeReflectConstruct = Reflect.construct;
    replace(Reflect, 'construct', {
        construct(target, argumentsList) {
            if (typeof target === 'function')
                listOf('Reflect.construct', argumentsList);
            // The engine takes the target for new.target only when none is given.
            return apply(nativeReflectConstruct, undefined,
                         arguments.length > 2 ? [target, argumentsList, arguments[2]] : [target, argumentsList]);
        }
    }.construct);

    // JSON.parse keeps a value of each element it reads on the engine's stack until it returns;
    // a text within twice the bound has no more elements than the bound.
    var nativeParse = JSON.parse;
    replace(JSON, 'parse', {
        parse(text, reviver) {
            var s = toText(text);
            if (s.length > 2 * max)
                refuse('JSON.parse', s.length);
            return apply(nativeParse, JSON, [s, reviver]);
        }
    }.parse);

    // split keeps a value of each part on the engine's stack: a text or regular expression of
    // the engine's is split into at most one part more than the bound, and refused when that
    // part is there.
    var nativeSplit = String.prototype.split;
    var nativeSymbolSplit = RegExp.prototype[Symbol.split];
    var symbolSplit = Symbol.split;
    replace(String.prototype, 'split', {
        split(separator, limit) {
            // (The engine gives a text, not an array, for no separator and a limit.)
            if (this === undefined || this === null || limit !== undefined || separator === undefined
                || (isObject(separator) && !(isRegExp(separator) && separator[symbolSplit] === nativeSymbolSplit)))
                return apply(nativeSplit, this, arguments);
            // Split by nothing, a text makes as many parts as it has characters.
            if (separator === '' && toText(this).length > max)
                refuse('String.prototype.split', toText(this).length);
            var parts = apply(nativeSplit, this, [separator, max + 1]);
            if (parts.length > max)
                refuse('String.prototype.split', parts.length);
            return parts;
        }
    }.split);

    // The Map and Set constructors: the same functions to scripts (name, length, prototype,
    // statics, subclasses), with the iterable guarded.
    function guardConstructor(Native) {
        var Guard = {
            [Native.name]: function () {
                if (new.target === undefined)
                    return apply(Native, undefined, arguments);
                var items = arguments[0];
                return construct(Native, items === undefined || items === null ? [] : [guardedLater(items)], new.target);
            }
        }[Native.name];
        var statics = h.ownKeys(Native);
        for (var k = 0; k < statics.length; ++k)
            defineProperty(Guard, statics[k], descriptor(Native, statics[k]));
        defineProperty(Native.prototype, 'constructor', { value: Guard });
        var global = descriptor(globalObject, Native.name);
        global.value = Guard;
        defineProperty(globalObject, Native.name, global);
    }
    guardConstructor(Map);
    guardConstructor(Set);
})
)JS";

} // namespace

void ScriptBuiltinGuard::install(QJSEngine *engine, const QJSValue &prelude)
{
    QJSValue install = engine->evaluate(QString::fromUtf8(kGuards));
    install.call({prelude, engine->globalObject(), QJSValue(int(MaxLength)), ScriptHandlerGuard::iterableName()});
}
