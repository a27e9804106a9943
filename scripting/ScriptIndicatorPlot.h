#pragma once

#include "chart/FittedDigits.h"
#include "chart/IndicatorPlot.h"

#include <QJSValue>
#include <QPointer>
#include <QStringList>

class QBrokerConnect;
class RunningScriptRecord;
class ScriptEngine;
class ScriptPlotObject;

namespace hvta {
class IndicatorAttributes;
}

// A study whose values a JavaScript program computes. The script leaves a global obj with
// name, overlay, curves, axisMin/axisMax, parameters, info() and exec(); exec() returns one
// array per curve, element k being the value k bars back from the last bar. The study has an
// engine of its own with Plot, Vantorel and (once the tables are loaded) Order and the table
// globals. A computation that outlasts the engine's limit is stopped, reported, and not run
// again until the study's settings change, so a looping study cannot freeze the chart. While
// its script runs (loading, each computation, the engine's end) the study's file is named in
// the record of running scripts, when one is given.
class ScriptIndicatorPlot : public IndicatorPlot
{
    Q_OBJECT

public:
    ScriptIndicatorPlot(QString fileName, QString program, hvta::IndicatorAttributes *attributes,
                        QBrokerConnect *session, RunningScriptRecord *runningScripts = nullptr,
                        QWidget *parent = nullptr);
    ~ScriptIndicatorPlot() override;

    QString name() const override;
    QString type() const override;
    hvta::IndicatorParameters parameters() const override;
    bool displayDigitsPending() const override;

    // The settings record with the current pens, parameters and bars offset written in; null
    // without one.
    hvta::IndicatorAttributes *attributes();
    QString fileName() const { return m_fileName; }
    // The study file's text, read afresh.
    QString program() const;
    static QString readTextFile(const QString &path);

    ScriptEngine *engine() const { return m_engine; }
    RunningScriptRecord *runningScripts() const { return m_runningScripts; }
    ScriptPlotObject *plotObject() const { return m_plot; }
    int outputSize() const { return m_outputSize; }
    QString studyTitle() const { return m_studyTitle; }
    QStringList outputNames() const { return m_outputNames; }
    QJSValue lastResult() const { return m_lastResult; }
    // True after a computation was stopped by the time limit.
    bool isStopped() const { return m_stopped; }
    // What went wrong while loading (an interruption), empty otherwise; said before any owner
    // could listen.
    QString loadMessage() const { return m_loadMessage; }

    Q_INVOKABLE void debug(QString msg);

public slots:
    bool updateAll() override;
    void calculate() override;
    void setAttributes(hvta::IndicatorAttributes *attributes);
    void setParameters(hvta::IndicatorParameters parameters);
    void setOutputNames(int index, QString name);
    void setOutputSize(int size);
    void setPriceStudy(bool value);
    void setStudyMax(double max);
    void setStudyMin(double min);
    void setStudyMinMax(double min, double max);
    void setStudyTitle(QString title);

signals:
    void scriptOutput(QString text);

private:
    // Reads what obj declares, after the script has run.
    void load();
    // Writes the stored parameters into obj.parameters.
    void writeParameters();
    void applyPens(const QVariantList &pens);
    QString stopMessage() const;
    void reportStop(const QString &message);

    QPointer<hvta::IndicatorAttributes> m_attributes;
    RunningScriptRecord *m_runningScripts;
    // The file's name as the record takes it.
    QByteArray m_runningName;
    ScriptEngine *m_engine;
    QJSValue m_obj;
    QJSValue m_exec;
    QJSValue m_lastResult;
    int m_outputSize = 0;
    QString m_studyTitle;
    QStringList m_outputNames;
    hvta::IndicatorParameters m_parameters;
    QString m_fileName;
    ScriptPlotObject *m_plot = nullptr;
    QString m_caption;
    QString m_loadMessage;
    bool m_stopped = false;
    // A pane of its own shows its values with four significant digits until its settings
    // give digits.
    FittedDigits m_digits;
};
