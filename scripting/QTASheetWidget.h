#pragma once

#include <QWidget>

class CellEditorWidget;
class QAction;
class QFrame;
class QLabel;
class QTabWidget;
class RunningScriptRecord;
class SheetFormulaEditorWidget;
class Spreadsheet;

// The spreadsheet window: the grid beside the cell editor and the sheet-script editor, kept
// as a .tab/.js pair. A sheet opened from a file runs nothing (its formulas and script may
// trade through the session) until the user agrees on the bar above the grid.
class QTASheetWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QTASheetWidget(QWidget *parent = nullptr);
    ~QTASheetWidget() override;

    Spreadsheet *spreadsheet() const { return m_sheet; }
    CellEditorWidget *cellEditor() const { return m_cellEditor; }
    SheetFormulaEditorWidget *formulaEditor() const { return m_formulaEditor; }
    QString fileName() const { return m_fileName; }
    // require() looks in the sheet's folder and this one.
    void setScriptsFolder(const QString &folder);
    // Where the sheet's formulas and script name their files while they run.
    void setRunningScripts(RunningScriptRecord *record);

    // The bar asking before a sheet from a file runs, and its button.
    QWidget *confirmationBar() const;
    QAction *calculateAction() const { return m_calculate; }
    // The last error or interruption, as shown in the window.
    QString message() const;

public slots:
    void updateWindowTitle();
    void newFile();
    void saveFile();
    void writeCsv(QString fileName);
    void writeCsv();
    void readCsv(QString fileName);
    void readCsv();
    // Runs the sheet script and the formulas of a sheet opened from a file.
    void allowScripts();

private:
    void setScriptsAllowed(bool allowed);
    void showMessage(const QString &text);

    QString m_fileName;
    Spreadsheet *m_sheet;
    CellEditorWidget *m_cellEditor;
    SheetFormulaEditorWidget *m_formulaEditor;
    QTabWidget *m_tabs;
    QFrame *m_confirmBar;
    QLabel *m_message;
    QAction *m_calculate;
    QAction *m_editorAction;
};
