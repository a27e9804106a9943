/*
 * Builds the console's widgets and carries the editor's text through the engine to the output
 * pane. A run has three stages, each of which can be stopped by the time limit: declare the text
 * as run(), call it, and turn its result into text. Errors are shown escaped, while results and
 * script output pass through RichTextRewrite. Loading, saving and the file path are left to the
 * ScriptDocument, and the window title is rebuilt from that path. The session decides whether
 * Execute is enabled, and evaluate() relies on that same state.
 */
#include "scripting/ScriptEngineConsole.h"

#include "chart/RichTextRewrite.h"
#include "scripting/QJSEdit.h"
#include "scripting/ScriptDocument.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptWidgets.h"
#include "scripting/ScriptVantorelObject.h"
#include "session/QBrokerConnect.h"
#include "tables/AccountTableProxyModel.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

ScriptEngineConsole::ScriptEngineConsole(QWidget *parent)
    : QWidget(parent),
      m_engine(new ScriptEngine(ScriptEngine::ConsoleLimit, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_toolBar = new QToolBar(this);
    connect(ScriptWidgets::addAction(m_toolBar, ":/icons/toolbar_file-new.svg", tr("New"), QKeySequence::New),
            &QAction::triggered, this, &ScriptEngineConsole::newFile);
    // openFile is overloaded, so qOverload<> picks the form without arguments; it also drops the
    // bool that triggered() carries.
    connect(ScriptWidgets::addAction(m_toolBar, ":/icons/toolbar_file-open.svg", tr("Open"), QKeySequence::Open),
            &QAction::triggered, this, qOverload<>(&ScriptEngineConsole::openFile));
    connect(ScriptWidgets::addAction(m_toolBar, ":/icons/toolbar_file-save.svg", tr("Save"), QKeySequence::Save),
            &QAction::triggered, this, &ScriptEngineConsole::saveFile);
    connect(ScriptWidgets::addAction(m_toolBar, ":/icons/toolbar_file-save-as.svg", tr("Save As"), QKeySequence::SaveAs),
            &QAction::triggered, this, qOverload<>(&ScriptEngineConsole::saveAsFile));
    m_toolBar->addSeparator();
    m_execute = ScriptWidgets::addAction(m_toolBar, ":/icons/toolbar_run.svg", tr("Execute"), QKeySequence(Qt::CTRL | Qt::Key_R));
    // Stays off until setSession() or setConnectionStatus() sees a connected session.
    m_execute->setEnabled(false);
    connect(m_execute, &QAction::triggered, this, &ScriptEngineConsole::evaluate);
    m_toolBar->addSeparator();
    m_editorAction = ScriptWidgets::addAction(m_toolBar, ":/icons/toolbar_editor.svg", tr("Editor"));
    m_editorAction->setCheckable(true);
    m_editorAction->setChecked(true);
    m_outputAction = ScriptWidgets::addAction(m_toolBar, ":/icons/toolbar_output.svg", tr("Output"));
    m_outputAction->setCheckable(true);
    m_outputAction->setChecked(true);
    m_toolBar->addSeparator();
    auto *examples = new QPushButton(tr("Examples"), m_toolBar);
    auto *menu = new QMenu(examples);
    connect(menu->addAction(tr("Market Order")), &QAction::triggered, this, &ScriptEngineConsole::insertDemoSnippet);
    connect(menu->addAction(tr("Market Order with Stop Limit")), &QAction::triggered, this,
            &ScriptEngineConsole::insertDemoSnippetRateStop);
    connect(menu->addAction(tr("Market Order with Stop Limit in Pips")), &QAction::triggered, this,
            &ScriptEngineConsole::insertDemoSnippetPipStop);
    examples->setMenu(menu);
    m_toolBar->addWidget(examples);
    ScriptWidgets::addTrailer(m_toolBar);
    layout->addWidget(m_toolBar);

    auto *splitter = new QSplitter(this);
    m_editor = new QJSEdit(splitter);
    // The text becomes a function body, so a top-level return is legal here and its value is what
    // the output pane shows.
    m_editor->setPlainText(QStringLiteral("return "));
    m_output = new QTextEdit(splitter);
    splitter->addWidget(m_editor);
    splitter->addWidget(m_output);
    layout->addWidget(splitter);
    connect(m_editorAction, &QAction::toggled, m_editor, &QWidget::setVisible);
    connect(m_outputAction, &QAction::toggled, m_output, &QWidget::setVisible);
    // Made after the editor it works on and before updateWindowTitle(), which reads the path
    // through it.
    m_document = new ScriptDocument(m_editor, this);
    updateWindowTitle();
    // Without room for the engine the console still opens and edits; only running is ruled out,
    // and the user is told at once.
    if (!m_engine->canRun())
        m_output->setPlainText(ScriptEngineMemory::shortageText());
}

ScriptEngineConsole::~ScriptEngineConsole() = default;

QSize ScriptEngineConsole::sizeHint() const
{
    return QSize(800, 400);
}

void ScriptEngineConsole::setSession(QBrokerConnect *session)
{
    // A QPointer, so it turns null when the session is destroyed and account() falls back to its
    // offline answer.
    m_session = session;
    // The signal connected below reports later changes only, so the present state is read here. A
    // null session disables Execute.
    m_execute->setEnabled(session && session->sessionState() == hvdata::session::Connected);
    if (session)
        connect(session, &QBrokerConnect::updateSessionStatusChanged, this, &ScriptEngineConsole::setConnectionStatus);
    m_vantorel = ScriptVantorelObject::install(m_engine, session);
    connect(m_vantorel, &ScriptVantorelObject::scriptOutput, this, &ScriptEngineConsole::slotScriptOutput);
}

// Gives the first column of each account row. Without a connection the list holds the single entry
// "Offline"; connected but with no rows, it is empty.
QStringList ScriptEngineConsole::account() const
{
    if (!m_session || !m_session->isConnected())
        return {QStringLiteral("Offline")};
    QStringList ids;
    const AccountTableProxyModel *accounts = m_session->accountTableModel();
    for (int row = 0; row < accounts->rowCount(); ++row)
        ids << accounts->index(row, 0).data().toString();
    return ids;
}

// Emits the console's own signal and writes nothing to the output pane, which listens to the
// signal of the same name on m_vantorel.
void ScriptEngineConsole::debug(QString msg)
{
    emit scriptOutput(msg);
}

QString ScriptEngineConsole::wrap(const QString &script)
{
    return QStringLiteral("function run() {\n%1\n}").arg(script);
}

void ScriptEngineConsole::updateWindowTitle()
{
    QString title = tr("Script Editor");
    if (!filePath().isEmpty())
        title += QStringLiteral(" [") + QFileInfo(filePath()).fileName() + QLatin1Char(']');
    setWindowTitle(title);
}

void ScriptEngineConsole::setConnectionStatus(hvdata::session::SessionState status)
{
    m_execute->setEnabled(status == hvdata::session::Connected);
}

// Each stage is an outermost run with a time limit of its own, and the engine resets its
// interrupted flag when one starts. The flag therefore has to be checked after each stage, before
// the next one overwrites it.
void ScriptEngineConsole::evaluate()
{
    // This is a public slot, so it can be called without going through the disabled action.
    if (!m_execute->isEnabled())
        return;
    m_output->clear();
    if (!m_engine->canRun()) {
        m_output->setPlainText(ScriptEngineMemory::shortageText());
        return;
    }
    // A text that does not compile must not leave the previous run() behind to be called again.
    // A declared function cannot be deleted from the global object, only overwritten.
    m_engine->globalObject().setProperty(QStringLiteral("run"), QJSValue());
    // Line 0 for the wrapper's own line, so that errors give the editor's line numbers.
    const QJSValue compiled = m_engine->run(wrap(m_editor->toPlainText()), QString(), 0);
    // Checked before isError(), because a stopped run also returns an Error object. Its text is
    // taken from stoppedText(), which runs no script code.
    if (m_engine->wasInterrupted()) {
        showError(m_engine->stoppedText(), 0);
        return;
    }
    // Mostly syntax errors end here, since the wrapped text declares run() without calling it.
    if (compiled.isError()) {
        showException(compiled);
        return;
    }
    const QJSValue result = m_engine->call(m_engine->globalObject().property(QStringLiteral("run")));
    if (m_engine->wasInterrupted()) {
        showError(m_engine->stoppedText(), 0);
        return;
    }
    // The result's text may come from its own toString.
    bool stopped = false;
    // A plain value such as 2 becomes "2" without a further run. When an object's toString is
    // stopped, the returned text is already the message to show.
    const QString text = m_engine->textOf(result, &stopped);
    if (stopped) {
        showError(text, 0);
        return;
    }
    // Laid out when painted, after the run: only as the rewrite wrote it.
    m_output->insertHtml(RichTextRewrite::rewrite(text));
}

void ScriptEngineConsole::showException(const QJSValue &error)
{
    // The error is the script's: its text and line number may come from its own code, which
    // runs under the time limit.
    QString text;
    // Stays 0, which showError() takes as no line, unless the error has a numeric lineNumber.
    int line = 0;
    // A stopped read may leave text and line half filled, so both are then dropped in favour of
    // stoppedText().
    const QJSValue stop = m_engine->read([&] {
        text = error.toString();
        const QJSValue number = error.property(QStringLiteral("lineNumber"));
        // A script can set lineNumber to anything, so a value of another type is ignored.
        if (number.isNumber())
            line = number.toInt();
    });
    if (stop.isError())
        showError(m_engine->stoppedText(), 0);
    else
        showError(text, line);
}

void ScriptEngineConsole::showError(const QString &text, int line)
{
    QString shown = text.toHtmlEscaped();
    if (line > 0)
        shown += tr(" (line %1)").arg(line);
    m_output->setHtml(QStringLiteral("<i>JS exception:</i> ") + shown);
}

void ScriptEngineConsole::slotScriptOutput(QString text)
{
    // append() adds a paragraph below what is there, so several outputs of one run pile up in
    // order.
    m_output->append(RichTextRewrite::autoText(text + QStringLiteral("<br>")));
}

// Replaces the editor's text but leaves the document's path and the window title as they were, so
// a later Save still passes on the old path.
void ScriptEngineConsole::setDemo(const QStringList &lines)
{
    m_editor->clear();
    m_editor->setPlainText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

// Only fills the editor; the order call runs when the user executes the text.
void ScriptEngineConsole::insertDemoSnippet()
{
    setDemo({QStringLiteral("var symbol = \"AUD/USD\";"),
             QStringLiteral("var row =  OfferTable.findRowByInstrument(symbol);"),
             QStringLiteral("var amount = 10000;"),
             QStringLiteral("Order.createTrueMarketOrder(symbol, AccountTable.accounts[0], amount, \"B\", 0, 0);"),
             QStringLiteral("return \"Sent long order for \" + OfferTable.instrument(row) + \" @ \" + OfferTable.ask(row);")});
}

// Turns distances into prices before ordering: with an ask of 0.6500 and a point size of 0.0001,
// the stop is 0.6475 and the limit 0.6550.
void ScriptEngineConsole::insertDemoSnippetRateStop()
{
    setDemo({QStringLiteral("var symbol = \"AUD/USD\";"),
             QStringLiteral("var row =  OfferTable.findRowByInstrument(symbol);"),
             QStringLiteral("var amount = 10000;"),
             QStringLiteral("var ask = OfferTable.ask(row);"),
             QStringLiteral("var stop = ask - (25 * OfferTable.pointSize(row));"),
             QStringLiteral("var limit = ask + (50 * OfferTable.pointSize(row));"),
             QStringLiteral("Order.createTrueMarketOrder(symbol, AccountTable.accounts[0], amount, \"B\", stop, limit);"),
             QStringLiteral("return \"Sent long order for \" + OfferTable.instrument(row) + \" @ \" + OfferTable.ask(row);")});
}

// Passes the distances -25 and 50 themselves, so the script needs neither the ask nor the point
// size to place the order.
void ScriptEngineConsole::insertDemoSnippetPipStop()
{
    setDemo({QStringLiteral("var symbol = \"AUD/USD\";"),
             QStringLiteral("var row =  OfferTable.findRowByInstrument(symbol);"),
             QStringLiteral("var amount = 10000;"),
             QStringLiteral("Order.createTrueMarketOrderPegged(symbol, AccountTable.accounts[0], amount, \"B\", -25, 50);"),
             QStringLiteral("return \"Sent long order for \" + OfferTable.instrument(row) + \" @ \" + OfferTable.ask(row);")});
}

void ScriptEngineConsole::newFile()
{
    // The path is cleared so that a later Save does not pass on the previous file's name, and
    // before the title is rebuilt from it.
    setFilePath(QString());
    m_editor->clear();
    updateWindowTitle();
}

void ScriptEngineConsole::openFile()
{
    openFile(QString());
}

// A failure shows its message in the output pane and success refreshes the title; any other result
// leaves both alone.
void ScriptEngineConsole::openFile(QString fileName)
{
    QString error;
    const ScriptDocument::Result result = m_document->open(fileName, &error);
    if (result == ScriptDocument::Failed)
        m_output->setPlainText(error);
    if (result == ScriptDocument::Done)
        updateWindowTitle();
}

// With no path set yet, this passes an empty name, just as Save As does.
void ScriptEngineConsole::saveFile()
{
    saveAsFile(filePath());
}

void ScriptEngineConsole::saveAsFile()
{
    saveAsFile(QString());
}

void ScriptEngineConsole::saveAsFile(QString fileName)
{
    QString error;
    const ScriptDocument::Result result = m_document->saveAs(fileName, &error);
    if (result == ScriptDocument::Failed)
        m_output->setPlainText(error);
    // Saving may have given the document a new path, so the title is rebuilt.
    if (result == ScriptDocument::Done)
        updateWindowTitle();
}

// Does not refresh the title; a caller that changes the path calls updateWindowTitle() afterwards,
// as newFile() does.
void ScriptEngineConsole::setFilePath(QString filePath)
{
    m_document->setFilePath(filePath);
}

QString ScriptEngineConsole::filePath() const
{
    return m_document->filePath();
}

void ScriptEngineConsole::setScriptsFolder(const QString &folder)
{
    m_document->setFolder(folder);
}
