/*
 * Keeps a script's text, its file and a trial study on a chart together in one widget. Its public
 * slots serve both the toolbar and the signals that come back from the chart, the study and the
 * document.
 */
#pragma once

#include "scripting/ScriptIndicatorPlot.h"
#include "scripting/ScriptingServices.h"

#include <QPointer>
#include <QWidget>

class IndicatorPlot;
class QAction;
class QJSEdit;
class QSplitter;
class QTextEdit;
class QToolBar;
class ScriptDocument;
class StudyChart;

// Where the user writes a script study and tries it on a chart beside the editor: Evaluate
// attaches the editor's text to the chart as a study, replacing the one attached before.
class ScriptIndicatorEditor : public QWidget
{
    Q_OBJECT

public:
    explicit ScriptIndicatorEditor(const ScriptingServices &services, QWidget *parent = nullptr);
    ~ScriptIndicatorEditor() override;

    QSize sizeHint() const override;

    // Null when the services supply no chart.
    StudyChart *chart() const { return m_chart; }
    // Null until the first evaluation and again after the study has left the chart.
    ScriptIndicatorPlot *study() const { return m_study; }
    QJSEdit *editor() const { return m_editor; }
    QTextEdit *output() const { return m_output; }
    QSplitter *outerSplitter() const { return m_outer; }
    QSplitter *innerSplitter() const { return m_inner; }
    QString filePath() const;

public slots:
    void updateWindowTitle();
    void evaluate();
    void remove();
    void newFile();
    void openFile(QString fileName);
    void openFile();
    void saveFile();
    void saveAsFile(QString fileName);
    void saveAsFile();
    void setSplitViewHorizontal(bool b);
    void slotRemovingIndicator(IndicatorPlot *indi);
    void slotScriptOutput(QString text);
    void setFilePath(QString filePath);
    void slotFileChanged();

private:
    void detach();

    // Kept beyond the constructor because each evaluation reads the session and the colour scheme
    // from it.
    ScriptingServices m_services;
    StudyChart *m_chart = nullptr;
    QJSEdit *m_editor;
    QTextEdit *m_output;
    QSplitter *m_inner;
    QSplitter *m_outer;
    QToolBar *m_toolBar;
    QAction *m_editorAction;
    QAction *m_outputAction;
    QAction *m_splitAction;
    // Starts null because the window title is set before the document is made.
    ScriptDocument *m_document = nullptr;
    // Guarded, since the study can be destroyed elsewhere while the editor still refers to it.
    QPointer<ScriptIndicatorPlot> m_study;
};
