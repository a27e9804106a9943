#pragma once

#include <QString>

// Starts every catch and finally block of a script with a call of the engine's check function.
// An interrupted engine stops a script only at its next check (a call returning, a loop going
// round), and it enters the script's handlers on the way out. A handler that calls deeper
// before any check (a catch that tries the same recursion again) runs a whole new call tree
// there, so a script that catches at every level would run on long after its time limit; the
// call at the top of each handler makes it leave at once.
class ScriptHandlerGuard
{
public:
    // The global function the handlers call; it does nothing. ScriptEngine defines it,
    // read-only, before any script runs.
    static QString checkName();

    // The script with its handlers guarded; unchanged when it does not parse (the engine then
    // reports the syntax error as usual) or has no handlers. Lines stay where they were.
    static QString program(const QString &source);
    // The same for the body of a function, as the Function constructor takes it.
    static QString functionBody(const QString &body);

private:
    // The part [from, from + length) of the parsed text (a program, or one expression) with a
    // check right after the opening brace of each handler block; null when it does not parse.
    static QString guarded(const QString &parsed, bool expression, int from, int length);
};
