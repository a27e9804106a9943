#pragma once

#include <QJSValue>
#include <QString>

class QJSEngine;

// Keeps the engine's recursion within the stack it runs on. The engine counts the calls of
// script functions and throws a RangeError before they fill the stack, but some built-ins
// recurse inside the engine without such a call: resuming a generator from inside another, an
// operation through a chain of proxies, JSON.stringify of a deeply nested value and compiling a
// deeply nested regular expression each ran the stack over and crashed the program. The guards
// put a counted call on every level of those recursions, or refuse the depth before it starts,
// so that the script ends with a RangeError instead.
class ScriptDepthGuard
{
public:
    // The most nested groups a regular expression may have.
    enum { MaxPatternDepth = 1000 };

    // Wraps the generators' next, return and throw, gives every proxy a handler whose traps are
    // script functions (which keep the keys the guards hide from the script's traps), replaces
    // JSON.stringify by a script of the same result, and bounds the patterns that RegExp,
    // RegExp.prototype.compile, String.prototype.match and search compile, and those the
    // engine's own RegExp constructor is given from anywhere (a species' default). Called
    // before any script runs, after ScriptNativeGuard, with ScriptGuardPrelude's helpers, to
    // which it adds isProxy.
    static void install(QJSEngine *engine, const QJSValue &prelude);

    // How deep the groups of a pattern nest (escapes and character classes do not count).
    static int patternDepth(const QStringRef &pattern);
    // The function that a too deeply nested regular expression literal is put behind: it throws
    // the RangeError that RegExp throws for such a pattern. A read-only property of
    // String.prototype, called on a string literal with the depth.
    static QString deepPatternName();
};
