#pragma once

#include "scripting/ScriptEngineMemory.h"

#include <QJSValue>

class QJSEngine;

// Puts bounds on the built-ins that make a long string or array in one step. The engine cannot
// stop a built-in while it runs: 'x'.repeat(2**29) held the window for seconds before any time
// limit could act, a fill or a text of a billion elements ran the program out of memory, and a
// replacement that multiplied a text ended it with bad_alloc. The guards refuse such sizes with
// a RangeError before the built-in makes them, and a long fill goes in parts, so that the time
// limit stops it between two. Texts are bounded by their characters: a join or a replacement is
// counted part by part as it goes.
class ScriptBuiltinGuard
{
public:
    // The most characters or elements one call may make in an engine with all the room it
    // asks for; an engine on a smaller machine has a smaller bound (ScriptEngine::maxElements).
    enum { MaxLength = ScriptEngineMemory::MostElements };

    // Replaces String.prototype.repeat, padStart, padEnd, replace and split, RegExp.prototype's
    // Symbol.replace and Symbol.match, the array built-ins that walk an array, Array.from, the
    // typed arrays' from, Object.assign, Reflect.apply and Reflect.construct, JSON.parse,
    // String.prototype.concat, String.raw, the listings of an object's keys, values, entries and
    // descriptors (the last made one by one) and Reflect.ownKeys by
    // guards that keep their names, lengths and property attributes, and the Map and Set
    // constructors by ones that hand their iterable to the handler guard's guard of its
    // iterator's return. A length a guard checks is the one the built-in uses.
    // Called before any script runs, after ScriptHandlerGuard, with ScriptGuardPrelude's helpers.
    static void install(QJSEngine *engine, const QJSValue &prelude);
};
