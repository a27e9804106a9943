/*
 * Edits the sheet's current cell as plain text with a result pane below. setCurrentCell() and
 * revert() load the stored text, evaluate() computes the edited text without touching the sheet,
 * and only apply() writes it back. A change of the text turns the JavaScript highlighting on or
 * off by its first character.
 */
#include "scripting/CellEditorWidget.h"

#include "scripting/Cell.h"
#include "scripting/QJSEdit.h"
#include "scripting/ScriptWidgets.h"
#include "scripting/QJSHighlighter.h"
#include "scripting/ScriptEngine.h"
#include "scripting/Spreadsheet.h"

#include <QAction>
#include <QLabel>
#include <QSplitter>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

CellEditorWidget::CellEditorWidget(Spreadsheet *sheet, QWidget *parent)
    : QWidget(parent), m_sheet(sheet)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *toolBar = new QToolBar(this);
    m_evaluate = ScriptWidgets::addAction(toolBar, ":/icons/toolbar_run.svg", tr("Evaluate"), QKeySequence(Qt::CTRL | Qt::Key_R));
    toolBar->addSeparator();
    m_revert = ScriptWidgets::addAction(toolBar, ":/icons/toolbar_cancel.svg", tr("Revert"));
    m_apply = ScriptWidgets::addAction(toolBar, ":/icons/toolbar_ok.svg", tr("Apply"));
    layout->addWidget(toolBar);
    m_label = new QLabel(this);
    m_label->setMargin(4);
    layout->addWidget(m_label);
    layout->addWidget(ScriptWidgets::editorOverResult(this, &m_editor, &m_result));

    connect(m_evaluate, &QAction::triggered, this, &CellEditorWidget::evaluate);
    connect(m_revert, &QAction::triggered, this, &CellEditorWidget::revert);
    connect(m_apply, &QAction::triggered, this, &CellEditorWidget::apply);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &CellEditorWidget::checkIfJavascript);
    // No textChanged has come yet, so the highlighter is set for the empty editor by hand.
    checkIfJavascript();
}

void CellEditorWidget::setCurrentCell()
{
    m_label->setText(tr("Cell: ") + m_sheet->currentLocation());
    m_editor->setPlainText(m_sheet->currentFormula());
    // A result shown for another cell would read as this one's.
    m_result->clear();
}

// The first character decides: "'=1+2" is literal text and shows "=1+2", "=1+2" is run and shows
// 3. Anything else is shown as a number if it reads as one, so "1e3" shows 1000, and otherwise as
// typed.
void CellEditorWidget::evaluate()
{
    const QString text = m_editor->toPlainText();
    QString shown;
    if (text.startsWith(QLatin1Char('\''))) {
        shown = text.mid(1);
    } else if (text.startsWith(QLatin1Char('='))) {
        if (!m_sheet->calculator()->formulasEnabled())
            return;
        ScriptEngine *engine = m_sheet->calculator()->engine();
        // toString() is called within read() because on an object it can run script code of its
        // own, which belongs under the same control as the formula.
        const QJSValue stop = engine->read([&] { shown = engine->run(text.mid(1)).toString(); });
        // The stop's text is the engine's own: the Error object's comes through the script's
        // Error.prototype.
        if (stop.isError())
            shown = engine->stoppedText();
    } else {
        bool ok = false;
        const double number = text.toDouble(&ok);
        shown = ok ? QString::number(number) : text;
    }
    m_result->setPlainText(shown);
}

void CellEditorWidget::revert()
{
    m_editor->setPlainText(m_sheet->currentFormula());
}

void CellEditorWidget::apply()
{
    const QString text = m_editor->toPlainText();
    // Asked here although the cell asks too: the cell drops such a text silently, and the user
    // would not learn why nothing changed.
    if (!Cell::isStorable(text)) {
        m_result->setPlainText(tr("A cell cannot hold tabs or line breaks: the cell is unchanged."));
        return;
    }
    // Row and column are -1 while the sheet has no current cell.
    if (m_sheet->currentRow() < 0 || m_sheet->currentColumn() < 0)
        return;
    m_sheet->setFormula(m_sheet->currentRow(), m_sheet->currentColumn(), text);
}

void CellEditorWidget::checkIfJavascript()
{
    const bool formula = m_editor->toPlainText().startsWith(QLatin1Char('='));
    // The whole text is highlighted anew only when the state flips, not at each keystroke.
    if (formula != m_editor->highlighter()->isEnabled()) {
        m_editor->highlighter()->setEnabled(formula);
        m_editor->highlighter()->rehighlight();
    }
}
