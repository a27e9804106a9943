/*
 * Lays out a script editor over a result pane and runs the sheet-wide script in the calculator of
 * the sheet it was given. Both the toolbar action and setScript() go through evaluate(), which
 * shows the outcome and then resets the sheet's view.
 */
#include "scripting/SheetFormulaEditorWidget.h"

#include "scripting/QJSEdit.h"
#include "scripting/ScriptWidgets.h"
#include "scripting/SheetCalculator.h"
#include "scripting/Spreadsheet.h"

#include <QAction>
#include <QSplitter>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

SheetFormulaEditorWidget::SheetFormulaEditorWidget(Spreadsheet *sheet, QWidget *parent)
    : QWidget(parent), m_sheet(sheet)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *toolBar = new QToolBar(this);
    m_evaluate = ScriptWidgets::addAction(toolBar, ":/icons/toolbar_run.svg", tr("Evaluate"), QKeySequence(Qt::CTRL | Qt::Key_R));
    layout->addWidget(toolBar);
    layout->addWidget(ScriptWidgets::editorOverResult(this, &m_editor, &m_result));
    connect(m_evaluate, &QAction::triggered, this, &SheetFormulaEditorWidget::evaluate);
}

QString SheetFormulaEditorWidget::script() const
{
    return m_editor->toPlainText();
}

void SheetFormulaEditorWidget::setScript(const QString &text)
{
    m_editor->setPlainText(text);
    evaluate();
}

// Empties the editor only: the result pane keeps its text and nothing is evaluated.
void SheetFormulaEditorWidget::clearContents()
{
    m_editor->clear();
}

void SheetFormulaEditorWidget::evaluate()
{
    if (!m_sheet->calculator()->formulasEnabled())
        return;
    QString text;
    // The appended string literal is the last value of a script that runs to its end, so that text
    // becomes its result. The line break before it keeps a closing // comment from swallowing it.
    m_sheet->calculator()->runScript(m_editor->toPlainText() + QStringLiteral("\n\"Thumbs up.\""), &text);
    m_result->setPlainText(text);
    m_sheet->reset();
}
