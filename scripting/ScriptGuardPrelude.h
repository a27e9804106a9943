#pragma once

#include <QJSValue>

class QJSEngine;

// What the guard scripts of the engine share: the built-ins they use, taken before any script
// runs (so that what a script later changes takes no part), and the helpers that put a guard in
// place of a built-in and turn values into text.
class ScriptGuardPrelude
{
public:
    // The helpers, for the guards' install functions. Called before any script runs.
    static QJSValue install(QJSEngine *engine);
};
