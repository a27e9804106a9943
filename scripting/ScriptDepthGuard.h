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
    // The most capturing groups a regular expression may have: a match keeps two numbers for
    // each on the native stack (400,000 ran it out), and compiling takes some 15 microseconds
    // for each.
    enum { MaxCapturingGroups = 10000 };
    // The longest chain of proxies, each the target of the next, that may be made.
    enum { MaxProxyDepth = 1000 };

    // Wraps the generators' next, return and throw, gives every proxy a handler whose traps are
    // script functions (which keep the keys the guards hide from the script's traps) and refuses
    // a proxy whose chain of targets would pass MaxProxyDepth, replaces
    // JSON.stringify by a script of the same result, and bounds the patterns that RegExp,
    // RegExp.prototype.compile, String.prototype.match and search compile, and those the
    // engine's own RegExp constructor is given from anywhere (a species' default). Called
    // before any script runs, after ScriptNativeGuard, with ScriptGuardPrelude's helpers, to
    // which it adds isProxy.
    static void install(QJSEngine *engine, const QJSValue &prelude);

    // How deep the groups of a pattern nest (escapes and character classes do not count).
    static int patternDepth(const QStringRef &pattern);
    // How many groups of a pattern capture.
    static int patternGroups(const QStringRef &pattern);
    // Why a pattern is refused ("a pattern with ... is more than one call may compile (...)."),
    // or an empty text for one within the bounds; the same for a pattern of the given depth and
    // capturing groups.
    static QString patternRefusal(const QStringRef &pattern);
    static QString patternRefusal(int depth, int groups);
    // The function that a regular expression literal too deeply nested or with too many
    // capturing groups is put behind: it throws the RangeError that RegExp throws for such a
    // pattern. A read-only property of String.prototype, called on a string literal with the
    // depth and the number of capturing groups.
    static QString deepPatternName();
};
