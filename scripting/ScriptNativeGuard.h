#pragma once

#include <cstddef>

class QJSEngine;

// Keeps the engine's built-ins within the native stack of the thread they run on. The engine
// counts the calls of script functions and throws a RangeError before they fill the stack, but
// a built-in that calls another one (a toString that is String.prototype.trim, the bound String
// of another object, Error.prototype.toString of an error named after itself, a getter that is
// a bound Reflect.get) never enters a script frame: such chains recursed in the engine alone
// until the program ended. Every native function of a guarded engine gets an entry that first
// checks the native stack left on the thread, and the engine's own stack, and throws the
// engine's RangeError when either is low; else it goes on to the built-in as before.
class ScriptNativeGuard
{
public:
    // Gives the checked entry to every native function the engine's globals reach (prototypes,
    // constructors, accessors, symbol-keyed methods, the iterators' prototypes) and to every
    // function that bind makes later. Called before any script runs and before the other
    // guards take the built-ins they use. Leaves the engine as it is and gives false when what
    // it finds is not what it expects.
    static bool install(QJSEngine *engine);

    // The native stack a built-in may start with at the least, and what is left on this thread.
    static std::size_t margin();
    static std::size_t stackLeft();
};
