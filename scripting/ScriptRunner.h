#pragma once

#include <QString>

class QBrokerConnect;
class RunningScriptRecord;
class ScriptEngine;

// Runs a script file once, as the Scripts menu does: the file is the body of a function run()
// in a fresh engine with Vantorel (and Order and the tables once loaded), stopped when it runs
// too long. While it runs, the file is named in the record of running scripts, when given.
class ScriptRunner
{
public:
    struct Result {
        bool read = false;    // false: the file could not be read and nothing ran
        QString exception;    // "Script exception: <file>:<error>" when the text does not compile
        QString line;         // "Script: <file> returned <result>"
        bool error = false;   // the line reports an error (log it as one)
    };

    static Result run(const QString &fileName, QBrokerConnect *session, int timeLimit,
                      RunningScriptRecord *runningScripts = nullptr);

private:
    // The run itself; its values go before the engine does.
    static void runIn(ScriptEngine *engine, const QString &text, const QString &name, Result *result);
};
