#include "scripting/ScriptEngine.h"

#include "scripting/ScriptBuiltinGuard.h"
#include "scripting/ScriptDepthGuard.h"
#include "scripting/ScriptEngineMemory.h"
#include "scripting/ScriptGuardPrelude.h"
#include "scripting/ScriptHandlerGuard.h"
#include "scripting/ScriptNativeGuard.h"
#include "scripting/ScriptPromises.h"
#include "scripting/ScriptWatchdog.h"
#include "scripting/ScriptWeakCollections.h"

#include <QCoreApplication>

#include <private/qv4engine_p.h>

namespace {

// The engine reads the size of its stacks from the environment when it is made. The checked
// part of its JavaScript stack guards a call, apply's arguments: a frame of as many registers,
// or apply's as many arguments, as the guards let a program or a call have (the engine's count
// of calls ends recursion long before). The room beyond it takes what built-ins push unchecked:
// the elements JSON.parse reads, copyWithin and Object.assign walk, a spread or Reflect.apply
// hands on, the registers of a frame set up before the check (the engine's 4 MiB in all ran
// over at some 500,000 of them and ended the program). The collector's mark stack holds the
// objects found and not yet looked into (the engine's 2 MiB filled with a linked list of
// 400,000 small arrays, or a chain of 300,000 promises, and ended the program); an object waits
// there once at most. Only the pages used are ever backed by memory, but the mappings are
// charged whole against an address-space limit and strict overcommit, and refused when larger
// than memory and swap: their sizes are those ScriptEngineMemory found room for.
QObject *withStacks(const ScriptEngineMemory::Sizes &sizes, QObject *parent)
{
    const qint64 js = sizes.usable() ? sizes.jsStack() : ScriptEngineMemory::IdleStack;
    const qint64 mark = sizes.usable() ? sizes.markStack : ScriptEngineMemory::IdleStack;
    qputenv("QV4_JS_MAX_STACK_SIZE", QByteArray::number(js));
    qputenv("QV4_GC_MAX_STACK_SIZE", QByteArray::number(mark));
    // Interpreted, never compiled: a compiled function stopped by the time limit right after one
    // of the engine's own helpers returns hands that helper's raw result (a bare true or false)
    // to its caller as if it were a value, and a built-in that called it (sort's comparison,
    // map's callback, a getter) takes it for an object and ends the program. Interpreted, a
    // stopped function returns undefined. It costs some speed, never the program.
    qputenv("QV4_FORCE_INTERPRETER", "1");
    return parent;
}

} // namespace

ScriptEngine::ScriptEngine(int timeLimit, QObject *parent)
    : ScriptEngine(ScriptEngineMemory::forNextEngine(), timeLimit, parent)
{
}

ScriptEngine::ScriptEngine(const ScriptEngineMemory::Sizes &sizes, int timeLimit, QObject *parent)
    : QJSEngine(withStacks(sizes, parent)), m_timeLimit(timeLimit)
{
    // The guards' bounds follow the stack the engine took.
    QV4::ExecutionEngine *v4 = handle();
    const auto base = reinterpret_cast<const char *>(v4->jsStackBase);
    const auto top = reinterpret_cast<const char *>(v4->jsStackTop);
    const auto limit = reinterpret_cast<const char *>(v4->jsStackLimit);
    m_maxElements = ScriptEngineMemory::elementsFor(limit - base);
    m_markStack = v4->maxGCStackSize();
    // An engine without room runs nothing, and needs no guards.
    if (m_maxElements == 0)
        return;
    // The checked part ends where the bound puts it; the rest of the stack is room.
    const qint64 checked = qint64(m_maxElements) * ScriptEngineMemory::valueSize;
    if (top >= base && top - base < checked)
        v4->jsStackLimit = v4->jsStackBase + checked / ScriptEngineMemory::valueSize;
    // First, while the built-ins are all the engine's own.
    ScriptNativeGuard::install(this);
    const QJSValue prelude = ScriptGuardPrelude::install(this);
    ScriptHandlerGuard::install(this, prelude);
    ScriptBuiltinGuard::install(this, prelude);
    ScriptDepthGuard::install(this, prelude);
    ScriptWeakCollections::install(this, prelude);
    m_promiseQueue = ScriptPromises::install(this, prelude);
    ScriptGuardPrelude::hideKeys(this, prelude);
}

int ScriptEngine::maxElements(const QJSEngine *engine)
{
    const auto *own = qobject_cast<const ScriptEngine *>(engine);
    return own ? own->maxElements() : ScriptEngineMemory::MostElements;
}

ScriptEngine::~ScriptEngine()
{
    if (m_depth > 0)
        ScriptWatchdog::instance().disarm(m_ticket);
}

QString ScriptEngine::limitText(int milliseconds)
{
    return milliseconds >= 1000 ? QCoreApplication::translate("ScriptEngine", "%1 s").arg(milliseconds / 1000.0)
                                : QCoreApplication::translate("ScriptEngine", "%1 ms").arg(milliseconds);
}

QString ScriptEngine::interruptedText() const
{
    // Nothing ran: no time limit stopped it.
    if (!canRun())
        return ScriptEngineMemory::shortageText();
    if (m_refused)
        return QCoreApplication::translate("ScriptEngine",
                                           "Script not run: it ran on past its time limits for %1 in all and froze the "
                                           "program. It runs again only after the program is started again.")
            .arg(limitText(int(ScriptWatchdog::instance().grace().count())));
    return QCoreApplication::translate("ScriptEngine", "Script interrupted: it ran longer than %1.").arg(limitText(m_timeLimit));
}

QString ScriptEngine::stoppedText() const
{
    return QStringLiteral("Error: ") + interruptedText();
}

template <typename Run>
QJSValue ScriptEngine::guarded(Run &&run)
{
    if (!canRun()) {
        m_interrupted = false;
        return newErrorObject(QJSValue::GenericError, ScriptEngineMemory::shortageText());
    }
    if (m_depth > 0) {
        ++m_depth;
        QJSValue result = run();
        --m_depth;
        return result;
    }
    m_interrupted = false;
    m_refused = false;
    m_ticket = ScriptWatchdog::instance().arm(this, m_runBudget > 0 ? qMin(m_runBudget, m_timeLimit) : m_timeLimit);
    // A script that froze the program runs no more in this run of it.
    if (m_ticket == 0) {
        m_interrupted = true;
        m_refused = true;
        return newErrorObject(QJSValue::GenericError, interruptedText());
    }
    ++m_depth;
    QJSValue result = run();
    // Reactions of the promises the run settled belong to it, and so does its time limit.
    if (!isInterrupted())
        ScriptPromises::drain(m_promiseQueue);
    --m_depth;
    if (ScriptWatchdog::instance().disarm(m_ticket)) {
        setInterrupted(false);
        ScriptPromises::clear(m_promiseQueue);
        m_interrupted = true;
        return newErrorObject(QJSValue::GenericError, interruptedText());
    }
    return result;
}

QJSValue ScriptEngine::run(const QString &program, const QString &fileName, int lineNumber)
{
    const QString text = ScriptHandlerGuard::program(program, false, m_maxElements);
    return guarded([&] { return evaluate(text, fileName, lineNumber); });
}

QJSValue ScriptEngine::read(const std::function<void()> &reading)
{
    return guarded([&] {
        reading();
        return QJSValue();
    });
}

QJSValue ScriptEngine::call(const QJSValue &function, const QJSValueList &args)
{
    return guarded([&] {
        QJSValue f = function;
        return f.call(args);
    });
}

QString ScriptEngine::textOf(const QJSValue &value, bool *stopped)
{
    if (stopped)
        *stopped = false;
    // A string, number, boolean, symbol, null or undefined: no script code makes its text.
    if (!value.isObject())
        return value.toString();
    QString text;
    if (read([&] { text = value.toString(); }).isError()) {
        if (stopped)
            *stopped = true;
        return stoppedText();
    }
    return text;
}
