#include "scripting/ScriptRunner.h"

#include "scripting/RunningScriptRecord.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptEngineConsole.h"
#include "scripting/ScriptFiles.h"
#include "scripting/ScriptVantorelObject.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <memory>

ScriptRunner::Result ScriptRunner::run(const QString &fileName, QBrokerConnect *session, int timeLimit,
                                       RunningScriptRecord *runningScripts)
{
    Result result;
    const QString text = ScriptFiles::read(fileName, &result.read);
    if (!result.read)
        return result;
    const QString name = QFileInfo(fileName).fileName();
    // Making the engine is not the script's doing; from its run to the engine's end, which
    // collects what the script left, it is named.
    auto engine = std::make_unique<ScriptEngine>(timeLimit);
    ScriptVantorelObject::install(engine.get(), session);
    const RunningScriptRecord::Scope running(runningScripts, RunningScriptRecord::nameOf(fileName));
    runIn(engine.get(), text, name, &result);
    engine.reset();
    return result;
}

void ScriptRunner::runIn(ScriptEngine *engine, const QString &text, const QString &name, Result *result)
{
    const QJSValue compiled = engine->run(ScriptEngineConsole::wrap(text), QString(), 0);
    QJSValue value;
    bool stopped = false;
    QString shown;
    if (compiled.isError()) {
        // Nothing to call: a text that does not compile runs nothing. What its top level threw
        // is made text under the time limit, as a result is.
        value = compiled;
        shown = engine->textOf(value, &stopped);
        result->exception = QCoreApplication::translate("ScriptRunner", "Script exception: %1:%2").arg(name, shown);
    } else {
        value = engine->call(engine->globalObject().property(QStringLiteral("run")));
        // The result's text may come from its own toString; the stop's text is the engine's.
        stopped = engine->wasInterrupted();
        shown = stopped ? engine->stoppedText() : engine->textOf(value, &stopped);
    }
    result->error = value.isError() || stopped;
    result->line = QCoreApplication::translate("ScriptRunner", "Script: %1 returned %2").arg(name, shown);
}
