#pragma once

#include "marketdata/SessionState.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QAction;
class QJSValue;
class QBrokerConnect;
class QJSEdit;
class QTextEdit;
class QToolBar;
class ScriptDocument;
class ScriptEngine;
class ScriptVantorelObject;

// A JavaScript console on the live session: an editor, an output pane and an engine that lives
// as long as the console. Execute runs the editor's text as the body of a function run() and
// shows what it returns; it is enabled only while the session is connected.
class ScriptEngineConsole : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QStringList account READ account)

public:
    explicit ScriptEngineConsole(QWidget *parent = nullptr);
    ~ScriptEngineConsole() override;

    void setSession(QBrokerConnect *session);
    // The folder the file dialogs start in (the user's scripts folder).
    void setScriptsFolder(const QString &folder);

    QSize sizeHint() const override;
    QStringList account() const;
    Q_INVOKABLE void debug(QString msg);

    QString filePath() const;
    QJSEdit *editor() const { return m_editor; }
    QTextEdit *output() const { return m_output; }
    QAction *executeAction() const { return m_execute; }
    ScriptEngine *engine() const { return m_engine; }

    // The run wrapper: the script as the body of a function run(), on lines of its own so that
    // a trailing comment cannot swallow the closing brace.
    static QString wrap(const QString &script);

signals:
    void scriptOutput(QString text);

public slots:
    void updateWindowTitle();
    void setConnectionStatus(hvdata::session::SessionState status);
    void newFile();
    void openFile(QString fileName);
    void openFile();
    void saveFile();
    void saveAsFile(QString fileName);
    void saveAsFile();
    void evaluate();
    void insertDemoSnippet();
    void insertDemoSnippetRateStop();
    void insertDemoSnippetPipStop();
    void slotScriptOutput(QString text);
    void setFilePath(QString filePath);

private:
    void setDemo(const QStringList &lines);
    void showException(const QJSValue &error);
    void showError(const QString &text, int line);

    QPointer<QBrokerConnect> m_session;
    ScriptVantorelObject *m_vantorel = nullptr;
    QAction *m_execute;
    QAction *m_editorAction;
    QAction *m_outputAction;
    QToolBar *m_toolBar;
    QJSEdit *m_editor;
    QTextEdit *m_output;
    ScriptEngine *m_engine;
    ScriptDocument *m_document;
};
