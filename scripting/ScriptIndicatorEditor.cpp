/*
 * Joins a script editor, a text output and, where the services supply one, a chart on which the
 * editor's text runs as a study. evaluate() detaches the earlier study, builds a new one from the
 * current text and adds it to the chart; the chart's removal signal comes back to
 * slotRemovingIndicator(), which forgets the study. File commands go through the document object,
 * and its result decides whether the window title changes or an error is printed. Messages from
 * the script and from the editor itself share the output pane.
 */
#include "scripting/ScriptIndicatorEditor.h"

#include "chart/RichTextRewrite.h"
#include "scripting/QJSEdit.h"
#include "scripting/ScriptDocument.h"
#include "scripting/ScriptIndicatorPlot.h"
#include "scripting/ScriptWidgets.h"
#include "scripting/StudyChart.h"
#include "studies/IndicatorAttributes.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QSplitter>
#include <QTextEdit>
#include <QTime>
#include <QToolBar>
#include <QVBoxLayout>

ScriptIndicatorEditor::ScriptIndicatorEditor(const ScriptingServices &services, QWidget *parent)
    : QWidget(parent), m_services(services)
{
    // Both the factory and the chart it returns may be missing. The editor still works as a plain
    // text editor then, and the code below tests m_chart before using it.
    if (m_services.makeChart) {
        m_chart = m_services.makeChart(this);
        if (m_chart)
            connect(m_chart, &StudyChart::removingIndicator, this, &ScriptIndicatorEditor::slotRemovingIndicator);
    }
    // The document is made further down, so filePath() is still empty here and the title carries
    // no file name.
    updateWindowTitle();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_toolBar = new QToolBar(this);
    connect(ScriptWidgets::addAction(m_toolBar, ":/icons/toolbar_file-new.svg", tr("New"), QKeySequence::New),
            &QAction::triggered, this, &ScriptIndicatorEditor::newFile);
    connect(ScriptWidgets::addAction(m_toolBar, ":/icons/toolbar_file-open.svg", tr("Open"), QKeySequence::Open),
            &QAction::triggered, this, qOverload<>(&ScriptIndicatorEditor::openFile));
    connect(ScriptWidgets::addAction(m_toolBar, ":/icons/toolbar_file-save.svg", tr("Save"), QKeySequence::Save),
            &QAction::triggered, this, &ScriptIndicatorEditor::saveFile);
    connect(ScriptWidgets::addAction(m_toolBar, ":/icons/toolbar_file-save-as.svg", tr("Save As"), QKeySequence::SaveAs),
            &QAction::triggered, this, qOverload<>(&ScriptIndicatorEditor::saveAsFile));
    m_toolBar->addSeparator();
    connect(ScriptWidgets::addAction(m_toolBar, ":/icons/toolbar_run.svg", tr("Evaluate"), QKeySequence(Qt::CTRL | Qt::Key_R)),
            &QAction::triggered, this, &ScriptIndicatorEditor::evaluate);
    connect(ScriptWidgets::addAction(m_toolBar, ":/icons/toolbar_stop.svg", tr("Stop")), &QAction::triggered, this,
            &ScriptIndicatorEditor::remove);
    m_toolBar->addSeparator();
    m_editorAction = ScriptWidgets::addAction(m_toolBar, ":/icons/toolbar_editor.svg", tr("Editor"));
    m_outputAction = ScriptWidgets::addAction(m_toolBar, ":/icons/toolbar_output.svg", tr("Output"));
    m_splitAction = ScriptWidgets::addAction(m_toolBar, ":/icons/toolbar_split-mode.svg", tr("Horizontal Split"));
    // The actions are checked before their toggled signals are connected at the end of the
    // constructor, so no slot runs here. The checked state has to match what is built below: both
    // panes visible, the outer splitter horizontal and the inner one vertical.
    for (QAction *a : {m_editorAction, m_outputAction, m_splitAction}) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    ScriptWidgets::addTrailer(m_toolBar);
    layout->addWidget(m_toolBar);

    m_outer = new QSplitter(Qt::Horizontal, this);
    m_inner = new QSplitter(Qt::Vertical, m_outer);
    m_editor = new QJSEdit(m_inner);
    m_output = new QTextEdit(m_inner);
    m_output->setReadOnly(true);
    m_inner->addWidget(m_editor);
    m_inner->addWidget(m_output);
    // The editor, at index 0, takes the extra height when the window grows.
    m_inner->setStretchFactor(0, 1);
    m_outer->addWidget(m_inner);
    if (m_chart)
        m_outer->addWidget(m_chart->widget());
    layout->addWidget(m_outer);

    m_document = new ScriptDocument(m_editor, this);
    m_document->setFolder(m_services.folder(QStringLiteral("indicators")));
    connect(m_document, &ScriptDocument::reloaded, this, &ScriptIndicatorEditor::slotFileChanged);
    connect(m_editorAction, &QAction::toggled, m_editor, &QWidget::setVisible);
    connect(m_outputAction, &QAction::toggled, m_output, &QWidget::setVisible);
    connect(m_splitAction, &QAction::toggled, this, &ScriptIndicatorEditor::setSplitViewHorizontal);
}

ScriptIndicatorEditor::~ScriptIndicatorEditor() = default;

QSize ScriptIndicatorEditor::sizeHint() const
{
    return QSize(800, 550);
}

QString ScriptIndicatorEditor::filePath() const
{
    // updateWindowTitle() asks for the path during construction, before there is a document.
    return m_document ? m_document->filePath() : QString();
}

void ScriptIndicatorEditor::updateWindowTitle()
{
    QString title = tr("Study Editor");
    if (!filePath().isEmpty())
        title += QStringLiteral(" [") + QFileInfo(filePath()).fileName() + QLatin1Char(']');
    setWindowTitle(title);
}

// Takes the study off by the call that matches how evaluate() added it, chosen by the same Overlay
// flag. m_study is not cleared here: that happens in slotRemovingIndicator() when the chart
// announces the removal.
void ScriptIndicatorEditor::detach()
{
    if (!m_study || !m_chart)
        return;
    if (m_study->flags() & IndicatorPlot::Overlay)
        m_chart->removeOverlayIndicator(m_study);
    else
        m_chart->removeIndicator(m_study);
}

// Empty text ends the call before detach(), so the study already on the chart stays there.
void ScriptIndicatorEditor::evaluate()
{
    m_output->clear();
    const QString text = m_editor->toPlainText();
    if (text.isEmpty())
        return;
    if (!m_chart) {
        slotScriptOutput(tr("No chart to try the study on."));
        return;
    }
    // This has to come before m_study is overwritten: afterwards detach() could no longer reach
    // the old study, and slotRemovingIndicator() would not recognise it.
    detach();
    // With an empty file name and the text passed in, the study runs what is in the editor, saved
    // or not. It becomes the parent of the new settings record, so nothing has to delete that
    // here.
    auto *study = new ScriptIndicatorPlot(QString(), text, new hvta::IndicatorAttributes, m_services.session);
    m_study = study;
    if (m_services.colorScheme)
        study->setColorScheme(ColorScheme(m_services.colorScheme().id()));
    connect(study, &ScriptIndicatorPlot::scriptOutput, this, &ScriptIndicatorEditor::slotScriptOutput);
    // The script was loaded inside the constructor, before the connection above existed, so a stop
    // during loading is fetched by hand.
    if (!study->loadMessage().isEmpty())
        slotScriptOutput(study->loadMessage());
    // The flag can be trusted only after construction, because loading the script sets it from
    // obj.overlay.
    if (study->flags() & IndicatorPlot::Overlay)
        m_chart->addOverlayIndicator(study);
    else
        m_chart->addIndicator(study);
    slotScriptOutput(tr("Study attached."));
}

void ScriptIndicatorEditor::remove()
{
    detach();
}

// The chart may announce studies other than this editor's, and those are ignored. Only the pointer
// is dropped here; the study itself is not deleted.
void ScriptIndicatorEditor::slotRemovingIndicator(IndicatorPlot *indi)
{
    if (!indi || indi != m_study)
        return;
    m_study = nullptr;
    slotScriptOutput(tr("Study detached."));
}

void ScriptIndicatorEditor::slotScriptOutput(QString text)
{
    // The text is the script's.
    m_output->append(RichTextRewrite::autoText(
        QStringLiteral("%1 : %2").arg(locale().toString(QTime::currentTime(), QLocale::ShortFormat), text)));
}

// The two splitters get opposite directions. True puts the chart beside a column of editor over
// output; false puts the chart below a row of editor and output.
void ScriptIndicatorEditor::setSplitViewHorizontal(bool b)
{
    m_outer->setOrientation(b ? Qt::Horizontal : Qt::Vertical);
    m_inner->setOrientation(b ? Qt::Vertical : Qt::Horizontal);
}

// Nothing here detaches the study, so one made from the old text can stay on the chart.
void ScriptIndicatorEditor::newFile()
{
    setFilePath(QString());
    m_editor->clear();
    updateWindowTitle();
}

void ScriptIndicatorEditor::openFile()
{
    openFile(QString());
}

// Done refreshes the title and Failed prints the error; with another result both stay as they are.
void ScriptIndicatorEditor::openFile(QString fileName)
{
    QString error;
    const ScriptDocument::Result result = m_document->open(fileName, &error);
    if (result == ScriptDocument::Failed)
        slotScriptOutput(error);
    if (result == ScriptDocument::Done)
        updateWindowTitle();
}

// Before the text has a file the path is empty, which makes this the same call as Save As.
void ScriptIndicatorEditor::saveFile()
{
    saveAsFile(filePath());
}

void ScriptIndicatorEditor::saveAsFile()
{
    saveAsFile(QString());
}

void ScriptIndicatorEditor::saveAsFile(QString fileName)
{
    QString error;
    const ScriptDocument::Result result = m_document->saveAs(fileName, &error);
    if (result == ScriptDocument::Failed)
        slotScriptOutput(error);
    if (result == ScriptDocument::Done)
        updateWindowTitle();
}

void ScriptIndicatorEditor::setFilePath(QString filePath)
{
    m_document->setFilePath(filePath);
}

// Without an attached study a reload changes only the text, so no script starts unasked.
void ScriptIndicatorEditor::slotFileChanged()
{
    // The document has already put the edited file's text in the editor; an edit of the file in
    // another editor replaces the study on the chart.
    if (m_study)
        evaluate();
}
