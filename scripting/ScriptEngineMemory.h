#pragma once

#include <QString>
#include <QtGlobal>

// What a script engine reserves for its two stacks, sized from what this machine and process
// can give. The engine maps both writable when it is made and ends the process when a mapping
// is refused: an address-space limit (ulimit -v), a machine whose memory and swap are smaller
// than one mapping, or the commit limit of strict overcommit all refuse large ones. The sizes
// are chosen so that they fit, with room left for the engine's heap and for the engines made
// after it, and are tried before the engine is made; where even the least cannot be had, the
// engine is made without room and runs nothing.
class ScriptEngineMemory
{
public:
    // One call's bound of elements or characters, the most and the least. The engine's stack
    // holds a call's as many values twice over, and the guards bound calls by it.
    static constexpr int MostElements = 1 << 22;
    static constexpr int LeastElements = 1 << 16;
    // The collector's mark stack: an object waits there once at most and takes 32 bytes of the
    // heap at least, so a mark stack of a quarter of the memory holds every object it can hold.
    static constexpr qint64 MostMarkStack = sizeof(void *) >= 8 ? qint64(0x7fff0000) : qint64(16) << 20;
    static constexpr qint64 LeastMarkStack = qint64(16) << 20;
    // What an engine needs beside its stacks at the least: its heap with the built-ins, its
    // first objects.
    static constexpr qint64 HeapRoom = qint64(32) << 20;
    // What the engine adds to the JavaScript stack it is asked for.
    static constexpr qint64 StackSlack = qint64(256) << 10;
    // The stacks of an engine that runs nothing: enough to make it.
    static constexpr qint64 IdleStack = qint64(256) << 10;

    // What the machine and the process give, read at one moment.
    struct Machine {
        qint64 memory = 0;        // RAM and swap, bytes; 0 when unknown
        qint64 addressLimit = -1; // the address-space limit, -1 for none
        qint64 addressUsed = 0;   // the process's address space now
        int overcommit = 0;       // the kernel's overcommit mode (2: strict)
        qint64 commitRoom = -1;   // in strict mode, what can still be committed; -1 otherwise
    };

    // An engine's stacks.
    struct Sizes {
        int elements = 0;     // the guards' bound of one call; 0: the engine runs nothing
        qint64 markStack = 0; // bytes
        bool usable() const { return elements > 0; }
        qint64 jsStack() const { return jsStackFor(elements); }
        // The part of the JavaScript stack that the engine's own checks guard.
        qint64 checkedStack() const { return qint64(elements) * valueSize; }
    };

    static constexpr qint64 valueSize = 8;
    // The JavaScript stack for a bound: the checked part and room for four times as much
    // beyond it, which built-ins fill unchecked.
    static constexpr qint64 jsStackFor(int elements) { return qint64(elements) * valueSize * 5; }
    // The largest bound whose stack fits in `bytes`; 0 when not even the least does.
    static int elementsFor(qint64 bytes);

    // This machine and process now.
    static Machine thisMachine();
    // Where forNextEngine reads the machine from: thisMachine when null. Tests stand in
    // another machine (strict overcommit, a small one) with it.
    using MachineSource = Machine (*)();
    static void setMachineSource(MachineSource source);
    // The sizes for the next engine on `machine`; not usable when even the least would leave
    // the engine no room.
    static Sizes plan(const Machine &machine);
    // The sizes for an engine made now: planned, then tried (mapped and given back at once)
    // and halved while refused, down to the least; not usable when even that is refused.
    static Sizes forNextEngine();
    // Maps `sizes` as the engine will, with its heap room, and gives it back: true when all
    // of it could be had.
    static bool canMap(const Sizes &sizes);

    // What a study or the console says when its engine could not be had.
    static QString shortageText();
};
