#pragma once

#include "scripting/ScriptBuiltinGuard.h"

#include <QJSValue>
#include <QString>

class QJSEngine;

// Starts every catch and finally block of a script with a call of the engine's check function.
// An interrupted engine stops a script only at its next check (a call returning, a loop going
// round), and it enters the script's handlers on the way out. A handler that calls deeper
// before any check (a catch that tries the same recursion again) runs a whole new call tree
// there, so a script that catches at every level would run on long after its time limit; the
// call at the top of each handler makes it leave at once.
//
// The same rewriting keeps strict code from making tail calls, which the engine runs without
// checking the interruption, and replaces a regular expression literal too deep for the engine
// to compile by a call that throws (ScriptDepthGuard), and hands iterables to a guard of their
// iterator's return (iterableName): those of for-of, yield* and declarations directly, and the
// values of other array patterns through a getter (iterationKeyName).
//
// Code made at run time is guarded too: the text of a direct eval(...) passes through the guard
// before eval sees it, eval itself guards the text of every other call of it (through another
// name, a property, call or apply), and the Function constructors guard the text they are given.
class ScriptHandlerGuard
{
public:
    // How deep a program may nest (the parts of a template count as levels): the engine's
    // compiler recurses on the native stack as deep as the program nests, and ran it over.
    enum { MaxNesting = 1000 };

    // The function the handlers call; it does nothing. Like the eval guard it is a read-only
    // property of String.prototype called on a string literal, so that no declaration, local
    // name or with-statement of the script can put another function in its place.
    static QString checkName();
    // The call that starts each handler.
    static QString checkCall();
    // The function that guards the text of a direct eval. It is a read-only property of
    // String.prototype and called on a string literal, so that no local name or with-statement
    // can put another function in its place.
    static QString evalGuardName();
    // The same for a direct eval in code that may be strict, whose text the engine runs as
    // strict code: its calls in tail position are handed on as in strict code.
    static QString strictEvalGuardName();
    // The function that a call in tail position of strict code is handed to, so that it is no
    // tail call; it returns its argument. A read-only property of String.prototype like the
    // others.
    static QString valueName();
    // The function that the iterable of a for-of, of an array destructuring and of a yield* is
    // handed to; a read-only property of String.prototype like the others. It gives the engine
    // an iterator whose return (and throw) is a function or nothing, as the engine crashes when
    // it closes an iterator whose return is anything else.
    static QString iterableName();
    // The function that an array destructuring assignment is handed to, so that it gives the
    // original right side instead of the guard.
    static QString iteratedName();
    // The read-only property of String.prototype that holds the key of the object pattern an
    // array pattern is put in when its value comes from elsewhere (a parameter, a nested
    // pattern, the head of a for-of): the key's getter hands the value to the guard.
    static QString iterationKeyName();
    // The same for an empty array pattern: the getter closes the iterator.
    static QString emptyIterationKeyName();
    // The function that the value of a spread in the arguments of a call is handed to. The
    // engine pushes each value on its stack without checking it; the guard refuses more than
    // the engine's bound (ScriptEngine::maxElements) with a RangeError, and gives the engine an iterable whose
    // iterator cannot be changed. A read-only property of String.prototype like the others.
    static QString spreadName();
    // The function that a program the engine cannot compile safely is replaced by a call of: it
    // throws a SyntaxError with the reason. A read-only property of String.prototype.
    static QString refusalName();
    // The program that throws that SyntaxError.
    static QString refusingProgram(const QString &reason);

    // Defines the check and the eval guard, gives eval an entry that guards the text of its
    // indirect calls, and replaces Function (and the constructor of generator functions) by
    // guards that keep name, length, prototype, instanceof and fn.constructor === Function.
    // Called before any script runs, after ScriptNativeGuard, with ScriptGuardPrelude's helpers.
    static void install(QJSEngine *engine, const QJSValue &prelude);

    // The script with its handlers guarded and the argument of each direct eval call passed
    // through the eval guard; unchanged when it does not parse (the engine then reports the
    // syntax error as usual) or has nothing to guard. Lines stay where they were. A script that
    // nests deeper than MaxNesting, or has more elements, arguments, declarations and template
    // parts than maxElements (the engine's bound), is replaced by the refusing program. A
    // strict script is guarded as strict code whatever it says.
    static QString program(const QString &source, bool strict = false, int maxElements = ScriptBuiltinGuard::MaxLength);
    // The same for the body of a function, as the Function constructor takes it.
    static QString functionBody(const QString &body, int maxElements = ScriptBuiltinGuard::MaxLength);
    // The same for the parameters and body of a Function (or generator function) constructor
    // call; false, and the texts unchanged, when they do not make one function (the
    // constructor then reports the error) or are refused (the reason in refused).
    static bool function(const QString &parameters, const QString &body, bool generator,
                         QString *guardedParameters, QString *guardedBody, QString *refused = nullptr,
                         int maxElements = ScriptBuiltinGuard::MaxLength);
};
