#pragma once

#include <QWidget>

class QAction;
class QJSEdit;
class QLabel;
class QTextEdit;
class Spreadsheet;

// Shows the current cell's text for editing, evaluates it without storing it, and applies or
// reverts it.
class CellEditorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CellEditorWidget(Spreadsheet *sheet, QWidget *parent = nullptr);

    QJSEdit *editor() const { return m_editor; }
    QTextEdit *result() const { return m_result; }
    QLabel *label() const { return m_label; }
    QAction *evaluateAction() const { return m_evaluate; }
    QAction *applyAction() const { return m_apply; }

public slots:
    void setCurrentCell();
    void evaluate();
    void revert();
    void apply();
    void checkIfJavascript();

private:
    Spreadsheet *m_sheet;
    QAction *m_evaluate;
    QAction *m_revert;
    QAction *m_apply;
    QLabel *m_label;
    QJSEdit *m_editor;
    QTextEdit *m_result;
};
