#include "scripting/ScriptEngine.h"

#include "scripting/ScriptBuiltinGuard.h"
#include "scripting/ScriptDepthGuard.h"
#include "scripting/ScriptGuardPrelude.h"
#include "scripting/ScriptHandlerGuard.h"
#include "scripting/ScriptNativeGuard.h"
#include "scripting/ScriptPromises.h"
#include "scripting/ScriptWatchdog.h"
#include "scripting/ScriptWeakCollections.h"

#include <QCoreApplication>

#include <private/qv4engine_p.h>

#include <mutex>

namespace {

constexpr qint64 kValueSize = sizeof(QV4::Value);
// The part of the engine's JavaScript stack that its own checks guard (a call, apply's
// arguments): a frame of as many registers, or apply's as many arguments, as the guards let a
// program or a call have. Recursion ends at the engine's count of calls long before.
constexpr qint64 kCheckedStack = qint64(ScriptBuiltinGuard::MaxLength) * kValueSize;
// Room beyond it. Built-ins push values there without checking: the elements JSON.parse reads,
// copyWithin and Object.assign walk, a spread or Reflect.apply hands on, the registers of the
// frame that a call sets up before the check. The engine's 4 MiB in all ran over at some 500,000
// of them and ended the program. The guards bound one call's elements by
// ScriptBuiltinGuard::MaxLength; the room holds twice that of one or two values each, as a call
// handing such a list to another makes. Only the pages used are ever backed by memory.
constexpr qint64 kUncheckedRoom = qint64(ScriptBuiltinGuard::MaxLength) * kValueSize * 4;

// The collector's mark stack, which holds the objects found and not yet looked into. The
// engine's 2 MiB (262,144 of them) filled with a linked list of 400,000 small arrays, or a chain
// of 300,000 promises, and the collector wrote on past its end, ending the program. An object
// waits there once at most and takes 32 bytes of the heap at least: the largest size the engine
// takes (just under 2 GiB, as an int) holds every object of a heap of 8 GiB. A 32-bit address
// space has no room for that in each engine; there it is 16 MiB, for a heap of 128 MiB at least.
// Only the pages used are ever backed by memory.
constexpr qint64 kMarkStack = sizeof(void *) >= 8 ? qint64(0x7fff0000) : qint64(16 * 1024 * 1024);

// Raises a size the engine reads from the environment, unless it is set larger.
void atLeast(const char *name, qint64 wanted)
{
    bool ok = false;
    const qint64 given = qEnvironmentVariableIntValue(name, &ok);
    if (!ok || given < wanted)
        qputenv(name, QByteArray::number(wanted));
}

// The engine reads the size of its stacks from the environment when it is made.
QObject *withStackRoom(QObject *parent)
{
    static std::once_flag once;
    std::call_once(once, [] {
        atLeast("QV4_JS_MAX_STACK_SIZE", kCheckedStack + kUncheckedRoom);
        atLeast("QV4_GC_MAX_STACK_SIZE", kMarkStack);
    });
    return parent;
}

} // namespace

ScriptEngine::ScriptEngine(int timeLimit, QObject *parent)
    : QJSEngine(withStackRoom(parent)), m_timeLimit(timeLimit)
{
    // The checked part ends where it did; the rest of the stack is room. Only an engine whose
    // stack is as large as asked for (its limit where the size puts it) is changed.
    QV4::ExecutionEngine *v4 = handle();
    const qint64 size = qEnvironmentVariableIntValue("QV4_JS_MAX_STACK_SIZE");
    const auto base = reinterpret_cast<const char *>(v4->jsStackBase);
    const auto top = reinterpret_cast<const char *>(v4->jsStackTop);
    if (size >= kCheckedStack + kUncheckedRoom && reinterpret_cast<const char *>(v4->jsStackLimit) - base == size
        && top >= base && top - base < kCheckedStack)
        v4->jsStackLimit = v4->jsStackBase + kCheckedStack / kValueSize;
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
    return QCoreApplication::translate("ScriptEngine", "Script interrupted: it ran longer than %1.").arg(limitText(m_timeLimit));
}

QString ScriptEngine::stoppedText() const
{
    return QStringLiteral("Error: ") + interruptedText();
}

template <typename Run>
QJSValue ScriptEngine::guarded(Run &&run)
{
    if (m_depth > 0) {
        ++m_depth;
        QJSValue result = run();
        --m_depth;
        return result;
    }
    m_interrupted = false;
    m_ticket = ScriptWatchdog::instance().arm(this, m_runBudget > 0 ? qMin(m_runBudget, m_timeLimit) : m_timeLimit);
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
    const QString text = ScriptHandlerGuard::program(program);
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
