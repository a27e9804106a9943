#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class CellEditorWidget;
class QAction;
class QFrame;
class QLabel;
class QMessageBox;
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

    // Whether the grid or the script differ from what was last opened or saved.
    bool hasUnsavedChanges() const;
    // Where a close that nobody can answer (the program ends on a signal) comes from, and the
    // folder under which it keeps an unsaved sheet instead of asking.
    void setUnattendedClose(std::function<bool()> unattended, std::function<QString()> recoveryRoot);
    // Whether the sheet's changes may go: true when there are none, or the user saved or
    // discarded them (asked Save / Discard / Cancel), or, unattended, they were kept for
    // recovery. Every close and every New or Open comes through here.
    bool mayDropChanges();
    // The folder an unattended close kept the sheet in, empty when none.
    QString keptForRecovery() const { return m_keptIn; }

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

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setScriptsAllowed(bool allowed);
    void showMessage(const QString &text);
    QString contentText() const;
    void markSaved();
    bool write(QString fileName);
    void keepForRecovery();

    QString m_fileName;
    Spreadsheet *m_sheet;
    CellEditorWidget *m_cellEditor;
    SheetFormulaEditorWidget *m_formulaEditor;
    QTabWidget *m_tabs;
    QFrame *m_confirmBar;
    QLabel *m_message;
    QAction *m_calculate;
    QAction *m_editorAction;
    QString m_savedText;
    std::function<bool()> m_unattended;
    std::function<QString()> m_recoveryRoot;
    QPointer<QMessageBox> m_question;
    QString m_keptIn;
};
