#pragma once

#include <QString>

class IndicatorPlot;
class QBrokerConnect;
class QWidget;
class RunningScriptRecord;
class ScriptIndicatorDialog;
class ScriptIndicatorPlot;

namespace hvta {
class IndicatorAttributes;
}

// What the chart document and the main window need to make and edit script studies.
namespace ScriptStudies {

// A study from a study file with its settings record, which it adopts (a new one when null).
// Its runs are kept in runningScripts, when given.
ScriptIndicatorPlot *create(const QString &filePath, hvta::IndicatorAttributes *attributes, QBrokerConnect *session,
                            RunningScriptRecord *runningScripts = nullptr);
// The settings dialog of a study file before it is attached, with a fresh record; deleted when
// closed; shown. Connect its accepted(QString, hvta::IndicatorAttributes*) to the attach step.
ScriptIndicatorDialog *openInsertDialog(const QString &program, const QString &fileName, QWidget *parent,
                                        RunningScriptRecord *runningScripts = nullptr);
// The settings dialog of an attached script study, applying to it; deleted when closed; shown.
// False (and nothing shown) for any other study. Its run is kept where the study's are.
bool openEditDialog(IndicatorPlot *study, QWidget *parent);

} // namespace ScriptStudies
