#pragma once

#include <QJSValue>

class QJSEngine;

// What the guard scripts of the engine share: the built-ins they use, taken before any script
// runs (so that what a script later changes takes no part), and the helpers that put a guard in
// place of a built-in and turn values into text, and the keys the guards put on the script's
// objects and hide from it.
class ScriptGuardPrelude
{
public:
    // The helpers, for the guards' install functions. Called before any script runs.
    static QJSValue install(QJSEngine *engine);
    // Leaves the hidden keys out of Reflect.ownKeys, Object.getOwnPropertySymbols and
    // Object.getOwnPropertyDescriptors. Called after the guards have taken what they use.
    static void hideKeys(QJSEngine *engine, const QJSValue &prelude);
};
