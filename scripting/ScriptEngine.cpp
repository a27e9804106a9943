#include "scripting/ScriptEngine.h"

#include "scripting/ScriptBuiltinGuard.h"
#include "scripting/ScriptDepthGuard.h"
#include "scripting/ScriptGuardPrelude.h"
#include "scripting/ScriptHandlerGuard.h"
#include "scripting/ScriptPromises.h"
#include "scripting/ScriptWatchdog.h"
#include "scripting/ScriptWeakCollections.h"

#include <QCoreApplication>

#include <cstddef>

#include <mutex>

namespace {

constexpr qint64 kValueSize = 8;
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

// The head of the engine's EngineBase, whose layout its JIT relies on (and which Qt asserts):
// the top, limit and base of the stack. Its private headers need those of QtCore.
#pragma pack(push, 1)
struct EngineHead
{
    void *currentStackFrame;
    char *jsStackTop;
    quint8 flags[8];
    void *memoryManager;
    qint32 callDepth;
    char *jsStackLimit;
    char *jsStackBase;
};
#pragma pack(pop)
static_assert(offsetof(EngineHead, jsStackLimit) == 36 && offsetof(EngineHead, jsStackBase) == 44, "EngineBase layout");

// The engine reads the size of its stack from the environment when it is made.
QObject *withStackRoom(QObject *parent)
{
    static std::once_flag once;
    std::call_once(once, [] {
        const qint64 wanted = kCheckedStack + kUncheckedRoom;
        bool ok = false;
        const qint64 given = qEnvironmentVariableIntValue("QV4_JS_MAX_STACK_SIZE", &ok);
        if (!ok || given < wanted)
            qputenv("QV4_JS_MAX_STACK_SIZE", QByteArray::number(wanted));
    });
    return parent;
}

} // namespace

ScriptEngine::ScriptEngine(int timeLimit, QObject *parent)
    : QJSEngine(withStackRoom(parent)), m_timeLimit(timeLimit)
{
    // The checked part ends where it did; the rest of the stack is room. Only an engine whose
    // stack is as large as asked for (its limit where the size puts it) is changed.
    auto *head = reinterpret_cast<EngineHead *>(handle());
    const qint64 size = qEnvironmentVariableIntValue("QV4_JS_MAX_STACK_SIZE");
    if (size >= kCheckedStack + kUncheckedRoom && head->jsStackLimit - head->jsStackBase == size
        && head->jsStackTop >= head->jsStackBase && head->jsStackTop - head->jsStackBase < kCheckedStack)
        head->jsStackLimit = head->jsStackBase + kCheckedStack;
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
