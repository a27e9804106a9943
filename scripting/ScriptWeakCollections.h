#pragma once

#include <QJSValue>

class QJSEngine;

// WeakMap and WeakSet of the guards' own. The engine's crashed its garbage collector once they
// held some 10,000 keys that nothing else reached, and took time that grew with their size. In
// these, each key holds its entries itself: an object of the guards' under a key they hide,
// where each collection keeps the key's value under a symbol of its own. A value then lives as
// long as its key, and a lookup takes the same time however many keys there are. Keys that
// cannot take a property (frozen, sealed or non-extensible objects, proxies) are held by the
// collection in a Map, for as long as the collection lives.
class ScriptWeakCollections
{
public:
    // Replaces the global WeakMap and WeakSet: constructors that need new, take an iterable of
    // entries (closing its iterator as the language does when an entry or the adder fails) and
    // can be subclassed; prototypes with get, set, has and delete (add, has and delete), and
    // the names, lengths, property attributes and toStringTag of the language. Called before any
    // script runs, after ScriptDepthGuard, with ScriptGuardPrelude's helpers.
    static void install(QJSEngine *engine, const QJSValue &prelude);
};
