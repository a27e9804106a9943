#include "scripting/ScriptEngine.h"

#include "scripting/ScriptBuiltinGuard.h"
#include "scripting/ScriptDepthGuard.h"
#include "scripting/ScriptGuardPrelude.h"
#include "scripting/ScriptHandlerGuard.h"
#include "scripting/ScriptPromises.h"
#include "scripting/ScriptWatchdog.h"
#include "scripting/ScriptWeakCollections.h"

#include <QCoreApplication>

ScriptEngine::ScriptEngine(int timeLimit, QObject *parent)
    : QJSEngine(parent), m_timeLimit(timeLimit)
{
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
