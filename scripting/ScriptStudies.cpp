/*
 * Makes script studies and the dialog that sets them up, either before one is attached or while it
 * is on a chart. The two dialog paths differ in whose settings they hold: a new record whose
 * acceptance the caller handles, or the study's own record, with the study itself connected to the
 * result.
 */
#include "scripting/ScriptStudies.h"

#include "scripting/ScriptIndicatorDialog.h"
#include "scripting/ScriptIndicatorPlot.h"
#include "studies/IndicatorAttributes.h"

namespace ScriptStudies {

ScriptIndicatorPlot *create(const QString &filePath, hvta::IndicatorAttributes *attributes, QBrokerConnect *session,
                            RunningScriptRecord *runningScripts)
{
    return new ScriptIndicatorPlot(filePath, QString(), attributes ? attributes : new hvta::IndicatorAttributes, session,
                                   runningScripts);
}

ScriptIndicatorDialog *openInsertDialog(const QString &program, const QString &fileName, QWidget *parent,
                                        RunningScriptRecord *runningScripts)
{
    auto *dialog = new ScriptIndicatorDialog(program, fileName, parent, runningScripts);
    dialog->setAttributes(new hvta::IndicatorAttributes);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

bool openEditDialog(IndicatorPlot *study, QWidget *parent)
{
    // A null study fails this cast too, so it returns false before any dialog is made.
    auto *script = qobject_cast<ScriptIndicatorPlot *>(study);
    if (!script)
        return false;
    auto *dialog = new ScriptIndicatorDialog(script->program(), script->fileName(), parent, script->runningScripts());
    dialog->setAttributes(script->attributes());
    dialog->setApplyMode(true);
    // The signal is overloaded, so qOverload picks the form that carries only the record, which
    // setAttributes takes.
    QObject::connect(dialog, qOverload<hvta::IndicatorAttributes *>(&ScriptIndicatorDialog::accepted), script,
                     &ScriptIndicatorPlot::setAttributes);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return true;
}

} // namespace ScriptStudies
