#pragma once

#include <QWidget>

class QAction;
class QJSEdit;
class QTextEdit;
class Spreadsheet;

// The sheet-wide script (typically functions that formulas call), evaluated in the sheet's
// engine.
class SheetFormulaEditorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SheetFormulaEditorWidget(Spreadsheet *sheet, QWidget *parent = nullptr);

    QString script() const;
    // Shows the script and evaluates it unless formulas are off (a sheet not yet confirmed).
    void setScript(const QString &text);

    QJSEdit *editor() const { return m_editor; }
    QTextEdit *result() const { return m_result; }
    QAction *evaluateAction() const { return m_evaluate; }

public slots:
    void clearContents();
    void evaluate();

private:
    Spreadsheet *m_sheet;
    QAction *m_evaluate;
    QJSEdit *m_editor;
    QTextEdit *m_result;
};
