#pragma once

#include <QJSEngine>
#include <QJSValue>
#include <QString>

#include "scripting/ScriptEngineMemory.h"

#include <functional>

// The JavaScript engine of the terminal's scripts. Every run goes through run(), call() or
// read(), which stop a script that outlasts the engine's time limit, so that no script can
// freeze the window; the stopped run gives an Error object whose text says so, and the engine
// stays interrupted until the outermost run has returned, however often the script catches.
// Runs may nest (a formula reading another cell, a require inside a script): the limit covers
// the outermost run, and so do the reactions of the promises it settles, which run before it
// returns. Built-ins that would make a huge string or array in one step refuse to, and those
// that would recurse past the stack throw a RangeError first. WeakMap and WeakSet are the
// guards' own, which the garbage collector copes with. Its stacks are as large as this machine
// and process have room for (ScriptEngineMemory), and the guards' bounds follow them; an engine
// made where even the least could not be had runs nothing, and every run gives an Error that
// says so.
class ScriptEngine : public QJSEngine
{
    Q_OBJECT

public:
    // Limits for the kinds of runs, in milliseconds.
    enum Limit : int {
        StudyLimit = 2000,    // one computation of a study, on every bar update
        ConsoleLimit = 10000, // a run the user started from the console or the Scripts menu
        SheetLimit = 2000,    // all formulas of one recalculation together, the sheet script
        LoadLimit = 1000      // reading what a study file declares (menus, dialogs)
    };

    explicit ScriptEngine(int timeLimit = ConsoleLimit, QObject *parent = nullptr);
    // With stacks of the given sizes; not usable ones make an engine that runs nothing.
    ScriptEngine(const ScriptEngineMemory::Sizes &sizes, int timeLimit, QObject *parent = nullptr);
    ~ScriptEngine() override;

    // False when there was no room for the engine's stacks: it runs nothing.
    bool canRun() const { return m_maxElements > 0; }
    // The most elements or characters one call may make here (the guards' bound), which its
    // stack holds; 0 when it runs nothing.
    int maxElements() const { return m_maxElements; }
    // The bound of a script engine; the most for another engine.
    static int maxElements(const QJSEngine *engine);
    // The size of its collector's mark stack, in bytes.
    qint64 markStackSize() const { return m_markStack; }

    int timeLimit() const { return m_timeLimit; }
    void setTimeLimit(int milliseconds) { m_timeLimit = milliseconds; }
    // Outermost runs get at most this much while it is above 0 (what is left of a budget shared
    // by several runs); the time limit still names the limit in the texts.
    void setRunBudget(int milliseconds) { m_runBudget = milliseconds; }

    // Evaluates a script, its catch and finally blocks guarded (ScriptHandlerGuard), as is the
    // code it makes with eval or the Function constructor.
    QJSValue run(const QString &program, const QString &fileName = QString(), int lineNumber = 1);
    QJSValue call(const QJSValue &function, const QJSValueList &args = QJSValueList());
    // Runs C++ code that reads script values: a getter, toString or valueOf it meets runs script
    // code, which the time limit covers as it covers a run (nested in a run, the run's). Gives
    // the Error object of a stopped run, else undefined.
    QJSValue read(const std::function<void()> &reading);
    // The text of a value as the script makes it: its own toString or valueOf, a getter on the
    // way, runs within a timed run as read() runs it. A value that is no object is made text at
    // once, with no script code. When the run is stopped, stoppedText(), and *stopped is set.
    QString textOf(const QJSValue &value, bool *stopped = nullptr);

    bool isRunning() const { return m_depth > 0; }
    // True when the last outermost run was stopped by the time limit, or not run at all.
    bool wasInterrupted() const { return m_interrupted; }
    // True when the last outermost run was not run: its script had frozen the program before.
    bool wasRefused() const { return m_refused; }
    // The text of the Error object that a stopped run gives; for an engine that runs nothing,
    // the shortage of memory that stopped it.
    QString interruptedText() const;
    // The text of the Error object that a stopped run gives, made here: the object's toString
    // and name come through Error.prototype, which the script may have replaced.
    QString stoppedText() const;
    // A limit as it is shown to the user ("2 s", "150 ms").
    static QString limitText(int milliseconds);

private:
    template <typename Run>
    QJSValue guarded(Run &&run);

    int m_timeLimit;
    int m_maxElements = 0;
    qint64 m_markStack = 0;
    int m_runBudget = 0;
    int m_depth = 0;
    quint64 m_ticket = 0;
    bool m_interrupted = false;
    bool m_refused = false;
    QJSValue m_promiseQueue;
};
