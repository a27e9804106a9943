/*
 * Replaces built-ins of a script engine that could make a huge result, or walk a huge list, in one
 * step the engine cannot stop. One embedded script does the work: it keeps the originals in local
 * variables and puts wrappers in their places, which count what a call would make or walk and
 * throw a RangeError past the bound. A length that a getter or a proxy may answer differently next
 * time is read once; the work then runs on a view with that length, on a copy, or in a walk
 * written here. The wrappers share one bound and the prelude's helpers, fixed at install.
 */
#include "scripting/ScriptBuiltinGuard.h"

#include "scripting/ScriptEngine.h"
#include "scripting/ScriptHandlerGuard.h"

#include <QJSEngine>

namespace {

// The guards coerce the arguments they check once, as the built-in would, and hand it the
// results, so that a valueOf or toString runs no more often than before (only the length of an
// array-like is read twice). They are written as methods so that, like the built-ins, they are
// no constructors; the engine binds a method's own name inside it, so the originals are kept
// under other names.
const char kGuards[] = R"JS(
(function (h, globalObject, max, iterableName, sequence) {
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
    var larger = Math.max;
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

    // A length the guard checks must be the one the built-in uses: a getter or a proxy may
    // answer differently when the built-in reads it again. Such an object is handed on as a view
    // whose length is the one read here; everything else goes through to the object itself.
    var getPrototypeOf = h.getPrototypeOf;
    var isArray = h.isArray;
    var NativeProxy = Proxy;
    var reflectGet = Reflect.get;
    var reflectSet = Reflect.set;
    var typedArrayLength = descriptor(getPrototypeOf(Uint8Array.prototype), 'length').get;
    // The lists the program hands to scripts (a table's names, say) are the engine's sequences:
    // each has a length getter of its own, made anew at each look, that reads the list and runs
    // no code of the script's. (Their indexes are not `in` them, so a walk of the guard's would
    // see no element.)
    var functionText = Function.prototype.toString;
    var sequencePrototype = isObject(sequence) ? getPrototypeOf(sequence) : undefined;
    var sequenceLengthText = undefined;
    if (sequencePrototype !== undefined) {
        var sampleLength = descriptor(sequence, 'length');
        if (sampleLength !== undefined && typeof sampleLength.get === 'function')
            sequenceLengthText = apply(functionText, sampleLength.get, []);
    }
    function isSequenceLength(o, get) {
        return sequenceLengthText !== undefined && getPrototypeOf(o) === sequencePrototype && typeof get === 'function'
            && apply(functionText, get, []) === sequenceLengthText;
    }
    // (The depth guard, installed later, makes every proxy.)
    function isProxy(value) {
        return h.isProxy !== undefined && h.isProxy(value);
    }
    var unsteady = {};
    // object[key] when reading it runs no code of the script's, else unsteady.
    function steadyGet(object, key) {
        for (var o = object; o !== null; o = getPrototypeOf(o)) {
            if (isProxy(o))
                return unsteady;
            var d = descriptor(o, key);
            if (d === undefined)
                continue;
            if (descriptor(d, 'get') === undefined)
                return isObject(d.value) ? unsteady : d.value;
            if (d.get === undefined)
                return undefined;
            if (d.get === typedArrayLength || isSequenceLength(o, d.get))
                return apply(d.get, object, []);
            return unsteady;
        }
        return undefined;
    }
    // The length of an object that stays what it is when read again, else -1.
    function steadyLength(object) {
        if (isArray(object) && !isProxy(object))
            return lengthOf(object);
        var value = steadyGet(object, 'length');
        if (value === unsteady)
            return -1;
        var n = integer(value);
        return n > 0 ? n : 0;
    }
    // The object, seen with the given length and values for the given keys.
    function fixed(object, length, key, value) {
        return new NativeProxy(object, {
            get: function (target, k) {
                return k === 'length' ? length : (key !== undefined && k === key ? value : reflectGet(target, k, object));
            },
            set: function (target, k, v) { return reflectSet(target, k, v, object); }
        });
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
            var length = steadyLength(o);
            var view = o;
            if (length < 0) {
                length = lengthOf(o);
                view = fixed(o, length);
            }
            var k = position(start, length, 0);
            var last = position(end, length, length);
            if (last - k > max)
                refuse('Array.prototype.fill', last - k);
            do {
                var to = min(k + part, last);
                apply(nativeFill, view, [value, k, to]);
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
        // The captures are read and made texts whether the template takes them or not.
        for (var n = 1; n <= captures; ++n) {
            if (result[n] !== undefined)
                toText(result[n]);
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
        if (template !== undefined && dollars === 0 && global && (native === nativeReplace || steadyGet(rx, 'exec') === nativeExec)) {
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
        // An exec of the script's own may match without end: no text has more matches than
        // places, nor does the engine's.
        for (var matches = 1;; ++matches) {
            var result = native === nativeReplace ? apply(nativeExec, rx, [string]) : exec(rx, string);
            if (result === null)
                break;
            if (matches > max && matches > string.length + 1)
                refuse(what, matches);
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
            if (template !== undefined && template.small && steadyGet(this, 'exec') === nativeExec)
                return apply(nativeSymbolReplace, this, [s, template.text]);
            return replaceMatches('RegExp.prototype[Symbol.replace]', this, s, replaceValue,
                                  template === undefined ? undefined : template.text, template === undefined ? 0 : template.dollars,
                                  nativeSymbolReplace);
        }
    }[symbolReplace]);

    // A global match walks the matches in one step: with an exec of the script's own that always
    // matches, the engine's walk never ended nor looked at the time limit. Such a walk is made
    // here, and refused past the bound.
    var symbolMatch = Symbol.match;
    var nativeSymbolMatch = RegExp.prototype[symbolMatch];
    replace(RegExp.prototype, symbolMatch, {
        [symbolMatch](string) {
            var rx = this;
            if (!isObject(rx) || typeof string === 'symbol' || steadyGet(rx, 'exec') === nativeExec)
                return apply(nativeSymbolMatch, rx, [string]);
            var s = toText(string);
            if (!rx.global)
                return exec(rx, s);
            var unicode = !!rx.unicode;
            rx.lastIndex = 0;
            var matches = [];
            for (var n = 0;; ++n) {
                var result = exec(rx, s);
                if (result === null)
                    return n === 0 ? null : matches;
                if (n >= max)
                    refuse('RegExp.prototype[Symbol.match]', n + 1);
                var matched = toText(result[0]);
                defineProperty(matches, n, { value: matched, writable: true, enumerable: true, configurable: true });
                if (matched === '') {
                    var lastIndex = integer(rx.lastIndex);
                    rx.lastIndex = advance(s, lastIndex > 0 ? lastIndex : 0, unicode);
                }
            }
        }
    }[symbolMatch]);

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
            if (items === undefined || items === null)
                return apply(nativeFrom, this, arguments);
            var object = Object(items);
            var length = steadyLength(object);
            var view = object;
            if (length < 0) {
                length = lengthOf(object);
                view = fixed(object, length);
            }
            if (length > max)
                refuse('Array.from', length);
            if (mapFn !== undefined && typeof mapFn !== 'function')
                return apply(nativeFrom, this, arguments);
            // The built-in takes an undefined mapFn it is handed for one, so the arguments stay.
            var start = items[iteratorSymbol];
            arguments[0] = start !== undefined && start !== null ? guardedLater(items, start) : view;
            return apply(nativeFrom, this, arguments);
        }
    }.from);

    // The typed arrays' from walked an iterable to its end before it looked at the time limit,
    // twice, and closed it when a value failed, after the walk (the engine ends the program when
    // a return is no function). The values are taken here, once and up to the bound, as the
    // language takes them, and handed on as a list that has no iterator.
    var TypedArray = getPrototypeOf(Uint8Array);
    var nativeTypedFrom = TypedArray.from;
    var arrayValues = Array.prototype[iteratorSymbol];
    var typedValues = TypedArray.prototype[iteratorSymbol];
    var arrayIteratorPrototype = getPrototypeOf(apply(arrayValues, [], []));
    var nativeArrayNext = arrayIteratorPrototype.next;
    function valuesOf(what, items, start) {
        var iterator = apply(start, items, []);
        if (!isObject(iterator))
            throw new TypeError('The iterator of an iterable is no object.');
        var next = iterator.next;
        var values = create(null);
        var n = 0;
        for (;;) {
            var result = apply(next, iterator, []);
            if (!isObject(result))
                throw new TypeError('The result of an iterator is no object.');
            if (result.done)
                break;
            var value = result.value;
            if (n >= max) {
                try {
                    var close = iterator['return'];
                    if (close !== undefined && close !== null)
                        apply(close, iterator, []);
                } catch (ignored) {
                }
                refuse(what, n + 1);
            }
            values[n++] = value;
        }
        values.length = n;
        return values;
    }
    replace(TypedArray, 'from', {
        from(source, mapFn, thisArg) {
            if (source === undefined || source === null || (mapFn !== undefined && typeof mapFn !== 'function'))
                return apply(nativeTypedFrom, this, arguments);
            var start = source[iteratorSymbol];
            // An array or a typed array that the engine's own iterator walks, which has no
            // return to call, goes to the engine as it is.
            if (((isArray(source) && start === arrayValues && !isProxy(source)) || (isView(source) && start === typedValues))
                && arrayIteratorPrototype.next === nativeArrayNext && steadyGet(arrayIteratorPrototype, 'return') === undefined)
                return apply(nativeTypedFrom, this, arguments);
            if (start !== undefined && start !== null) {
                if (typeof start !== 'function')
                    throw new TypeError('The iterator of an iterable is not a function.');
                arguments[0] = valuesOf('TypedArray.from', source, start);
            } else {
                var object = Object(source);
                if (steadyLength(object) < 0)
                    arguments[0] = fixed(object, lengthOf(object));
            }
            return apply(nativeTypedFrom, this, arguments);
        }
    }.from);

    // Built-ins that walk an array, or hand its elements on, in one step: the engine cannot stop
    // them (a walk over Array(2**31) took minutes), and some keep a value of each element on its
    // stack until they return. They refuse more than the bound before they start; the count is
    // that of the elements they would walk, where plain numbers say so, else the length.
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
    // The walks over an object whose length a getter or a proxy gives, made here over the length
    // read once, step by step as the language makes them (the engine's own go wrong on proxies).
    var NativeArray = Array;
    var speciesSymbol = Symbol.species;
    function element(array, k, value) {
        defineProperty(array, k, { value: value, writable: true, enumerable: true, configurable: true });
    }
    function created(o, n) {
        var C;
        if (isArray(o)) {
            C = o.constructor;
            if (isObject(C)) {
                C = C[speciesSymbol];
                if (C === null)
                    C = undefined;
            }
        }
        if (C === undefined)
            return new NativeArray(n);
        if (typeof C !== 'function')
            throw new TypeError('The species of an array is no constructor.');
        return construct(C, [n]);
    }
    function callable(fn) {
        if (typeof fn !== 'function')
            throw new TypeError(String(fn) + ' is not a function');
        return fn;
    }
    function move(o, from, to) {
        if (from in o)
            o[to] = o[from];
        else
            delete o[to];
    }
    function start(value, length) {
        var n = value === undefined ? 0 : integer(value);
        return n < 0 ? (length + n > 0 ? length + n : 0) : n;
    }
    function reduced(o, length, args, down) {
        var fn = callable(args[0]);
        var k = down ? length - 1 : 0;
        var step = down ? -1 : 1;
        var value;
        if (args.length > 1) {
            value = args[1];
        } else {
            for (; k >= 0 && k < length && !(k in o); k += step) {
            }
            if (k < 0 || k >= length)
                throw new TypeError('Reduce of an empty array with no initial value');
            value = o[k];
            k += step;
        }
        for (; k >= 0 && k < length; k += step) {
            if (k in o)
                value = apply(fn, undefined, [value, o[k], k, o]);
        }
        return value;
    }
    var walks = {
        forEach(o, length, args) {
            var fn = callable(args[0]);
            for (var k = 0; k < length; ++k) {
                if (k in o)
                    callOn(fn, args[1], o[k], k, o);
            }
        },
        map(o, length, args) {
            var fn = callable(args[0]);
            var a = created(o, length);
            for (var k = 0; k < length; ++k) {
                if (k in o)
                    element(a, k, callOn(fn, args[1], o[k], k, o));
            }
            return a;
        },
        filter(o, length, args) {
            var fn = callable(args[0]);
            var a = created(o, 0);
            for (var k = 0, to = 0; k < length; ++k) {
                if (k in o) {
                    var value = o[k];
                    if (callOn(fn, args[1], value, k, o))
                        element(a, to++, value);
                }
            }
            return a;
        },
        every(o, length, args) {
            var fn = callable(args[0]);
            for (var k = 0; k < length; ++k) {
                if (k in o && !callOn(fn, args[1], o[k], k, o))
                    return false;
            }
            return true;
        },
        some(o, length, args) {
            var fn = callable(args[0]);
            for (var k = 0; k < length; ++k) {
                if (k in o && callOn(fn, args[1], o[k], k, o))
                    return true;
            }
            return false;
        },
        find(o, length, args) {
            var fn = callable(args[0]);
            for (var k = 0; k < length; ++k) {
                var value = o[k];
                if (callOn(fn, args[1], value, k, o))
                    return value;
            }
            return undefined;
        },
        findIndex(o, length, args) {
            var fn = callable(args[0]);
            for (var k = 0; k < length; ++k) {
                if (callOn(fn, args[1], o[k], k, o))
                    return k;
            }
            return -1;
        },
        includes(o, length, args) {
            if (length === 0)
                return false;
            var search = args[0];
            for (var k = start(args[1], length); k < length; ++k) {
                var value = o[k];
                if (value === search || (value !== value && search !== search))
                    return true;
            }
            return false;
        },
        indexOf(o, length, args) {
            if (length === 0)
                return -1;
            for (var k = start(args[1], length); k < length; ++k) {
                if (k in o && o[k] === args[0])
                    return k;
            }
            return -1;
        },
        lastIndexOf(o, length, args) {
            if (length === 0)
                return -1;
            var n = args.length > 1 ? integer(args[1]) : length - 1;
            for (var k = n >= 0 ? min(n, length - 1) : length + n; k >= 0; --k) {
                if (k in o && o[k] === args[0])
                    return k;
            }
            return -1;
        },
        reduce(o, length, args) {
            return reduced(o, length, args, false);
        },
        reduceRight(o, length, args) {
            return reduced(o, length, args, true);
        },
        reverse(o, length) {
            for (var lower = 0, middle = trunc(length / 2); lower !== middle; ++lower) {
                var upper = length - lower - 1;
                var lowerExists = lower in o;
                var lowerValue = lowerExists ? o[lower] : undefined;
                var upperExists = upper in o;
                var upperValue = upperExists ? o[upper] : undefined;
                if (upperExists)
                    o[lower] = upperValue;
                else if (lowerExists)
                    delete o[lower];
                if (lowerExists)
                    o[upper] = lowerValue;
                else if (upperExists)
                    delete o[upper];
            }
            return o;
        },
        shift(o, length) {
            if (length === 0) {
                o.length = 0;
                return undefined;
            }
            var first = o[0];
            for (var k = 1; k < length; ++k)
                move(o, k, k - 1);
            delete o[length - 1];
            o.length = length - 1;
            return first;
        },
        unshift(o, length, args) {
            var count = args.length;
            if (count > 0) {
                for (var k = length; k > 0; --k)
                    move(o, k - 1, k + count - 1);
                for (var j = 0; j < count; ++j)
                    o[j] = args[j];
            }
            o.length = length + count;
            return length + count;
        },
        splice(o, length, args) {
            var from = position(args[0], length, 0);
            var items = args.length > 2 ? args.length - 2 : 0;
            var removed = args.length === 0 ? 0 : args.length === 1 ? length - from
                          : min(larger(integer(args[1]), 0), length - from);
            var a = created(o, removed);
            for (var k = 0; k < removed; ++k) {
                if (from + k in o)
                    element(a, k, o[from + k]);
            }
            a.length = removed;
            if (items < removed) {
                for (k = from; k < length - removed; ++k)
                    move(o, k + removed, k + items);
                for (k = length; k > length - removed + items; --k)
                    delete o[k - 1];
            } else if (items > removed) {
                for (k = length - removed; k > from; --k)
                    move(o, k + removed - 1, k + items - 1);
            }
            for (var j = 0; j < items; ++j)
                o[from + j] = args[j + 2];
            o.length = length - removed + items;
            return a;
        },
        copyWithin(o, length, args) {
            var to = position(args[0], length, 0);
            var from = position(args[1], length, 0);
            var last = position(args[2], length, length);
            var count = min(last - from, length - to);
            if (from < to && to < from + count) {
                for (var k = count - 1; k >= 0; --k)
                    move(o, from + k, to + k);
            } else {
                for (var j = 0; j < count; ++j)
                    move(o, from + j, to + j);
            }
            return o;
        },
        slice(o, length, args) {
            var k = position(args[0], length, 0);
            var last = position(args[1], length, length);
            var a = created(o, last > k ? last - k : 0);
            var n = 0;
            for (; k < last; ++k, ++n) {
                if (k in o)
                    element(a, n, o[k]);
            }
            a.length = n;
            return a;
        }
    };
    function walking(name, count, asGiven) {
        var native = Array.prototype[name];
        if (typeof native !== 'function')
            return;
        function check(length, args) {
            var n = count === undefined || !plain(args) ? length : count(length, args);
            if (n > max)
                refuse('Array.prototype.' + name, n);
        }
        // An object whose length a getter or a proxy gives: read once, and walked here.
        function onView(object, args) {
            var length = lengthOf(object);
            check(length, args);
            if (walks[name] !== undefined)
                return walks[name](object, length, args);
            var view = fixed(object, length);
            var result = apply(native, view, args);
            return result === view ? object : result;
        }
        replace(Array.prototype, name, asGiven ? {
            [name]() {
                if (this !== undefined && this !== null) {
                    var length = steadyLength(Object(this));
                    if (length < 0)
                        return onView(Object(this), arguments);
                    check(length, arguments);
                }
                return apply(native, this, arguments);
            }
        }[name] : {
            [name](a, b, c) {
                if (this !== undefined && this !== null) {
                    var length = steadyLength(Object(this));
                    if (length < 0)
                        return onView(Object(this), [a, b, c]);
                    if (length > max)
                        check(length, [a, b, c]);
                }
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
    // A compare function that only returns a value never reaches a point where the engine
    // notices the time limit, and one that always answers -1 makes its quicksort recurse once
    // per element until the native stack is gone. Each comparison goes through a built-in
    // first: the stop is noticed there (the rest of the sort then sees 0 and ends at once), and
    // so is a native stack running low.
    var abs = Math.abs;
    replace(Array.prototype, 'sort', {
        sort(comparefn) {
            if (typeof comparefn === 'function' && this !== undefined && this !== null) {
                var compare = comparefn;
                return apply(nativeSort, this, [function (x, y) {
                    abs(0);
                    return compare(x, y);
                }]);
            }
            if (comparefn !== undefined || this === undefined || this === null)
                return apply(nativeSort, this, [comparefn]);
            var o = Object(this);
            var length = steadyLength(o);
            if (length < 0) {
                // (The engine sorts no proxy.) The elements are sorted in an array of their own and
                // put back, as the language does.
                length = lengthOf(o);
                if (length > max)
                    refuse('Array.prototype.sort', length);
                var items = [];
                for (var k = 0; k < length; ++k) {
                    if (k in o)
                        defineProperty(items, items.length, { value: o[k], writable: true, enumerable: true, configurable: true });
                }
                apply(nativeSort, items, [textOrder]);
                var j = 0;
                for (; j < items.length; ++j)
                    o[j] = items[j];
                for (; j < length; ++j)
                    delete o[j];
                return o;
            }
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
    // concat spreads what is an array or says it is spreadable; a flag or a length that a
    // getter or a proxy gives is read once, and the built-in handed what it read.
    var nativeConcat = Array.prototype.concat;
    var spreadableSymbol = Symbol.isConcatSpreadable;
    function spreadingOne(value) {
        var one = [];
        defineProperty(one, 0, { value: value, writable: true, enumerable: true, configurable: true });
        defineProperty(one, spreadableSymbol, { value: true });
        return one;
    }
    replace(Array.prototype, 'concat', {
        concat() {
            if (this === undefined || this === null)
                return apply(nativeConcat, this, arguments);
            var o = Object(this);
            var n = 0;
            var list = [];
            var same = true;
            for (var i = 0; i <= arguments.length; ++i) {
                var e = i === 0 ? o : arguments[i - 1];
                var item = e;
                if (isObject(e)) {
                    var flag = steadyGet(e, spreadableSymbol);
                    var steady = flag !== unsteady;
                    if (!steady)
                        flag = e[spreadableSymbol];
                    if (flag !== undefined ? !!flag : isArray(e)) {
                        var length = steady ? steadyLength(e) : -1;
                        if (length < 0) {
                            length = lengthOf(e);
                            item = fixed(e, length, spreadableSymbol, true);
                        }
                        n += length;
                    } else {
                        n += 1;
                        if (!steady)
                            item = i === 0 && isArray(e) ? fixed(e, lengthOf(e), spreadableSymbol, false) : spreadingOne(e);
                    }
                } else {
                    n += 1;
                }
                same = same && item === e;
                list[i] = item;
            }
            if (n > max)
                refuse('Array.prototype.concat', n);
            if (same)
                return apply(nativeConcat, this, arguments);
            var self = list[0];
            if (!isArray(o)) {
                // Not an array, the object is the first element: a new array makes the result.
                self = [];
                defineProperty(self, 'constructor', { value: undefined });
            } else {
                list[0] = undefined;
            }
            var rest = [];
            for (var k = isArray(o) ? 1 : 0; k < list.length; ++k)
                rest[rest.length] = list[k];
            return apply(nativeConcat, self, rest);
        }
    }.concat);
    // Object.assign walks the own keys of each source on the engine's stack: an array's elements,
    // a typed array's, a text's characters. A proxy's keys are listed once, and copied here.
    var nativeAssign = Object.assign;
    var nativeOwnKeys = Reflect.ownKeys;
    var isView = ArrayBuffer.isView;
    function keyCount(source) {
        if (typeof source === 'string')
            return source.length;
        if (!isObject(source))
            return 0;
        if (isArray(source))
            return lengthOf(source);
        if (isView(source)) {
            try {
                return apply(typedArrayLength, source, []);
            } catch (e) {
                return 0;
            }
        }
        return nativeOwnKeys(source).length;
    }
    function copyOwn(to, source, total) {
        var keys = nativeOwnKeys(source);
        var n = keys.length;
        if (total + n > max)
            refuse('Object.assign', total + n);
        for (var k = 0; k < n; ++k) {
            var key = keys[k];
            var d = descriptor(source, key);
            if (d !== undefined && d.enumerable)
                to[key] = source[key];
        }
        return total + n;
    }
    replace(Object, 'assign', {
        assign(target) {
            var n = arguments.length;
            if (target === undefined || target === null || n < 2)
                return apply(nativeAssign, this, arguments);
            var to = Object(target);
            var total = 0;
            for (var i = 1; i < n; ++i) {
                var source = arguments[i];
                if (source === undefined || source === null)
                    continue;
                if (isProxy(source)) {
                    total = copyOwn(to, source, total);
                    continue;
                }
                total += keyCount(source);
                if (total > max)
                    refuse('Object.assign', total);
                apply(nativeAssign, undefined, [to, source]);
            }
            return to;
        }
    }.assign);

    // The arguments of a call go on the engine's stack one by one: a list whose length a getter
    // or a proxy gives is copied, as the call reads it, into an array of the length checked.
    function listOf(what, list) {
        if (!isObject(list))
            return list;
        var n = steadyLength(list);
        if (n >= 0) {
            if (n > max)
                refuse(what, n);
            return list;
        }
        n = lengthOf(list);
        if (n > max)
            refuse(what, n);
        var copy = [];
        for (var k = 0; k < n; ++k)
            defineProperty(copy, k, { value: list[k], writable: true, enumerable: true, configurable: true });
        return copy;
    }
    var nativeReflectApply = Reflect.apply;
    var applyNative = apply;
    replace(Reflect, 'apply', {
        apply(target, thisArgument, argumentsList) {
            var list = typeof target === 'function' ? listOf('Reflect.apply', argumentsList) : argumentsList;
            return applyNative(nativeReflectApply, undefined, [target, thisArgument, list]);
        }
    }.apply);
    var nativeReflectConstruct = Reflect.construct;
    replace(Reflect, 'construct', {
        construct(target, argumentsList) {
            var list = typeof target === 'function' ? listOf('Reflect.construct', argumentsList) : argumentsList;
            // The engine takes the target for new.target only when none is given.
            return apply(nativeReflectConstruct, undefined,
                         arguments.length > 2 ? [target, list, arguments[2]] : [target, list]);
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
            if (this === undefined || this === null || separator === undefined
                || (isObject(separator) && !(isRegExp(separator) && separator[symbolSplit] === nativeSymbolSplit)))
                return apply(nativeSplit, this, arguments);
            // A limit within the bound holds the parts to it; -1 is 2**32 - 1, as the language reads it.
            var most = limit === undefined ? max + 1 : min(limit >>> 0, max + 1);
            // Split by nothing, a text makes as many parts as it has characters.
            if (separator === '' && most > max && toText(this).length > max)
                refuse('String.prototype.split', toText(this).length);
            var parts = apply(nativeSplit, this, [separator, most]);
            if (parts.length > max)
                refuse('String.prototype.split', parts.length);
            return parts;
        }
    }.split);

    // Texts made of many parts: each part is made text once, in the built-in's order, and the
    // text grows only while it stays within the bound (300 parts of 4,000,000 characters ended
    // the program when the engine put them together).
    var nativeStringConcat = String.prototype.concat;
    replace(String.prototype, 'concat', {
        concat() {
            if (refused(this))
                return apply(nativeStringConcat, this, arguments);
            var s = toText(this);
            var size = s.length;
            var n = arguments.length;
            var texts = [];
            for (var k = 0; k < n; ++k) {
                var text = toText(arguments[k]);
                size += text.length;
                if (size > max)
                    refuse('String.prototype.concat', size);
                defineProperty(texts, k, { value: text, writable: true, enumerable: true, configurable: true });
            }
            return apply(nativeStringConcat, s, texts);
        }
    }.concat);
    // String.raw walks as many parts as the raw strings say they have, each one at least the
    // text 'undefined' long when there is none.
    var nativeRaw = String.raw;
    replace(String, 'raw', {
        raw(template) {
            if (template === undefined || template === null)
                return apply(nativeRaw, this, arguments);
            var rawValue = Object(template).raw;
            if (rawValue === undefined || rawValue === null)
                throw new TypeError('String.raw takes a template whose raw strings are an object.');
            var raw = Object(rawValue);
            var segments = lengthOf(raw);
            if (segments > max)
                refuse('String.raw', segments);
            var parts = [];
            var size = 0;
            for (var k = 0; k < segments; ++k) {
                var segment = toText(raw[k]);
                size += segment.length;
                if (size > max)
                    refuse('String.raw', size);
                element(parts, parts.length, segment);
                if (k + 1 === segments)
                    break;
                var substitution = k + 1 < arguments.length ? toText(arguments[k + 1]) : '';
                size += substitution.length;
                if (size > max)
                    refuse('String.raw', size);
                element(parts, parts.length, substitution);
            }
            return apply(nativeJoin, parts, ['']);
        }
    }.raw);

    // Listings of an object's keys, values or entries, which the engine makes in one step: the
    // elements of a typed array and the characters of a text are counted before, and more than
    // the bound refused (the keys of 300,000,000 took minutes and many gigabytes).
    function indexedCount(value) {
        if (typeof value === 'string')
            return value.length;
        if (!isObject(value))
            return 0;
        if (isView(value)) {
            try {
                return apply(typedArrayLength, value, []);
            } catch (e) {
                return 0;
            }
        }
        // A String object has a length that is fixed: no code of the script's runs to find it.
        if (isProxy(value))
            return 0;
        var length = descriptor(value, 'length');
        if (length === undefined || length.writable !== false || length.configurable || typeof length.value !== 'number')
            return 0;
        try {
            return apply(stringValueOf, value, []).length;
        } catch (e) {
            return 0;
        }
    }
    var stringValueOf = String.prototype.valueOf;
    function listing(holder, name, what) {
        var native = holder[name];
        if (typeof native !== 'function')
            return;
        replace(holder, name, {
            [name](o) {
                var n = indexedCount(o);
                if (n > max)
                    refuse(what, n);
                return apply(native, this, arguments);
            }
        }[name]);
    }
    listing(Object, 'keys', 'Object.keys');
    listing(Object, 'values', 'Object.values');
    listing(Object, 'entries', 'Object.entries');
    listing(Object, 'getOwnPropertyNames', 'Object.getOwnPropertyNames');
    listing(Object, 'getOwnPropertySymbols', 'Object.getOwnPropertySymbols');
    // The descriptors are made one by one, as the language makes them, so that the time limit
    // stops a long walk (the engine's own took minutes over an array of 4,194,304).
    var nativeDescriptors = Object.getOwnPropertyDescriptors;
    var ownKeys = h.ownKeys;
    if (typeof nativeDescriptors === 'function') {
        replace(Object, 'getOwnPropertyDescriptors', {
            getOwnPropertyDescriptors(o) {
                if (o === undefined || o === null)
                    return apply(nativeDescriptors, this, arguments);
                var n = indexedCount(o);
                if (n > max)
                    refuse('Object.getOwnPropertyDescriptors', n);
                var object = Object(o);
                var keys = ownKeys(object);
                var descriptors = {};
                for (var k = 0, count = keys.length; k < count; ++k) {
                    var d = descriptor(object, keys[k]);
                    if (d !== undefined)
                        defineProperty(descriptors, keys[k], { value: d, writable: true, enumerable: true, configurable: true });
                }
                return descriptors;
            }
        }.getOwnPropertyDescriptors);
    }
    listing(Reflect, 'ownKeys', 'Reflect.ownKeys');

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

// Must run before any script whose changes to the built-ins should not count, because the
// originals (join, replace, exec, sort and so on) are captured as they stand at this moment. The
// prelude must already carry the helpers read at the top of the script, such as apply, descriptor,
// replace and toText, and the handler guard's method must already sit on String.prototype, since
// it is looked up once here and later used for the iterables given to Map, Set and Array.from.
// Only the prelude's isProxy may come later: it is looked up at each use, and until it exists no
// value counts as a proxy.
void ScriptBuiltinGuard::install(QJSEngine *engine, const QJSValue &prelude)
{
    // The source is one function expression in parentheses, so evaluating it only gives back that
    // function: no built-in changes yet and no global name is added. What the function declares
    // stays in its closure, where the wrappers reach the originals and a script cannot get at them
    // by name. The fromUtf8 conversion matches the source being a plain char array.
    QJSValue install = engine->evaluate(QString::fromUtf8(kGuards));
    // The order must match the function's parameters: h, globalObject, max, iterableName,
    // sequence. The bound goes in as a number, so the wrappers keep the value it has now. With a
    // bound of 1000, 'abc'.repeat(333) makes 999 characters and passes, while repeat(400) would
    // make 1200 and throws before anything is built. The empty string list is a sample: its
    // prototype and the text of its length getter are how steadyGet knows the program's own lists
    // later. Without it their lengths would count as unsteady, and walks such as forEach, which
    // test each index with `in`, would find no elements.
    install.call({prelude, engine->globalObject(), QJSValue(ScriptEngine::maxElements(engine)), ScriptHandlerGuard::iterableName(),
                  engine->toScriptValue(QStringList())});
}
