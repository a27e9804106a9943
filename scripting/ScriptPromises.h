#pragma once

#include <QJSValue>

class QJSEngine;

// Promises whose reactions run inside the run that queued them. The engine's own promises hand
// their reactions to the event loop, where they ran after the run had returned, beyond any time
// limit: a reaction with an endless loop froze the window, and a chain that queues itself again
// grew the program without end. These promises keep their reactions in a queue of the engine's
// that the run empties before it returns, so the run's time limit covers them; a stopped run
// drops what is left. They offer what the engine's did: the constructor (with subclasses), then,
// catch, resolve, reject, all and race.
class ScriptPromises
{
public:
    // Replaces the global Promise. Called before any script runs, with ScriptGuardPrelude's
    // helpers; the value returned is the engine's queue, for drain and clear.
    static QJSValue install(QJSEngine *engine, const QJSValue &prelude);

    // Runs the queued reactions, and those they queue, until none is left or the engine is
    // interrupted.
    static void drain(const QJSValue &queue);
    // Forgets the queued reactions.
    static void clear(const QJSValue &queue);
};
