/*
 * Joins a spreadsheet grid, a cell editor and a sheet script editor in one window and moves their
 * content to and from files. Content read from a file arrives with formulas and script switched
 * off, and the bar above the grid is the user's way to switch them on. Unsaved changes are found
 * by comparing the present text with a copy taken at the last load, save or reset. New, Open and
 * closing go through mayDropChanges first, which asks the user or, when nobody can answer, keeps a
 * recovery copy.
 */
#include "scripting/QTASheetWidget.h"

#include "scripting/CellEditorWidget.h"
#include "scripting/SheetFile.h"
#include "scripting/SheetFormulaEditorWidget.h"
#include "scripting/ScriptWidgets.h"
#include "scripting/Spreadsheet.h"
#include "shell/PlainMessageBox.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

QTASheetWidget::QTASheetWidget(QWidget *parent)
    : QWidget(parent)
{
    // Closing destroys the widget, so a pointer to it must not be used after an accepted close.
    setAttribute(Qt::WA_DeleteOnClose);
    // The grid comes first because both editors are built on it.
    m_sheet = new Spreadsheet(this);
    m_cellEditor = new CellEditorWidget(m_sheet, this);
    m_formulaEditor = new SheetFormulaEditorWidget(m_sheet, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *toolBar = new QToolBar(this);
    connect(ScriptWidgets::addAction(toolBar, ":/icons/toolbar_file-new.svg", tr("New"), QKeySequence::New),
            &QAction::triggered, this, [this] {
                if (mayDropChanges())
                    newFile();
            });
    connect(ScriptWidgets::addAction(toolBar, ":/icons/toolbar_file-open.svg", tr("Open"), QKeySequence::Open),
            &QAction::triggered, this, [this] {
                if (mayDropChanges())
                    readCsv();
            });
    connect(ScriptWidgets::addAction(toolBar, ":/icons/toolbar_file-save.svg", tr("Save"), QKeySequence::Save),
            &QAction::triggered, this, &QTASheetWidget::saveFile);
    // The overload without arguments passes an empty name on, which is what makes the save dialog
    // appear.
    connect(ScriptWidgets::addAction(toolBar, ":/icons/toolbar_file-save-as.svg", tr("Save As"), QKeySequence::SaveAs),
            &QAction::triggered, this, qOverload<>(&QTASheetWidget::writeCsv));
    toolBar->addSeparator();
    m_calculate = ScriptWidgets::addAction(toolBar, ":/icons/toolbar_calculate.svg", tr("Calculate"), QKeySequence(Qt::Key_F9));
    connect(m_calculate, &QAction::triggered, m_sheet, &Spreadsheet::recalculate);
    toolBar->addSeparator();
    m_editorAction = ScriptWidgets::addAction(toolBar, ":/icons/toolbar_editor.svg", tr("Editor"));
    m_editorAction->setCheckable(true);
    m_editorAction->setChecked(true);
    ScriptWidgets::addTrailer(toolBar);
    layout->addWidget(toolBar);

    m_confirmBar = new QFrame(this);
    m_confirmBar->setObjectName(QStringLiteral("confirmationBar"));
    m_confirmBar->setFrameShape(QFrame::StyledPanel);
    m_confirmBar->setStyleSheet(QStringLiteral("QFrame#confirmationBar { background: #fff4ce; }"));
    auto *barLayout = new QHBoxLayout(m_confirmBar);
    barLayout->setContentsMargins(6, 3, 6, 3);
    auto *barText = new QLabel(tr("This sheet comes from a file. Its formulas and script have not run: they can "
                                  "read your account and place orders."),
                               m_confirmBar);
    barText->setWordWrap(true);
    barLayout->addWidget(barText, 1);
    auto *allow = new QPushButton(tr("Run Formulas and Script"), m_confirmBar);
    allow->setObjectName(QStringLiteral("allowScripts"));
    barLayout->addWidget(allow);
    connect(allow, &QPushButton::clicked, this, &QTASheetWidget::allowScripts);
    // A new sheet holds nothing from a file, so there is nothing to agree to yet.
    m_confirmBar->hide();
    layout->addWidget(m_confirmBar);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    m_tabs = new QTabWidget(splitter);
    m_tabs->addTab(m_cellEditor, tr("Cell Formula"));
    m_tabs->addTab(m_formulaEditor, tr("Sheet Formula"));
    splitter->addWidget(m_sheet);
    splitter->addWidget(m_tabs);
    splitter->setStretchFactor(0, 1);
    layout->addWidget(splitter, 1);

    m_message = new QLabel(this);
    // The message holds a script's error: never laid out as rich text.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: #a00000;"));
    m_message->hide();
    layout->addWidget(m_message);

    connect(m_editorAction, &QAction::toggled, m_tabs, &QWidget::setVisible);
    // Connected to both signals, so the cell editor is told when the user moves to another cell
    // and also when a cell's content changes. Loading blocks these signals and calls
    // setCurrentCell itself.
    connect(m_sheet, &QTableWidget::currentCellChanged, m_cellEditor, &CellEditorWidget::setCurrentCell);
    connect(m_sheet, &QTableWidget::cellChanged, m_cellEditor, &CellEditorWidget::setCurrentCell);
    connect(m_sheet->calculator(), &SheetCalculator::interrupted, this, &QTASheetWidget::showMessage);
    updateWindowTitle();
    resize(1000, 600);
    // Needs the grid and the script editor in place. It records the empty sheet, so an untouched
    // window closes without a question.
    markSaved();
}

QTASheetWidget::~QTASheetWidget() = default;

void QTASheetWidget::setScriptsFolder(const QString &folder)
{
    m_sheet->calculator()->setScriptsFolder(folder);
}

void QTASheetWidget::setRunningScripts(RunningScriptRecord *record)
{
    m_sheet->calculator()->setRunningScripts(record);
}

QWidget *QTASheetWidget::confirmationBar() const
{
    return m_confirmBar;
}

QString QTASheetWidget::message() const
{
    return m_message->text();
}

// An empty text hides the label; that is how a successful action clears an earlier error.
void QTASheetWidget::showMessage(const QString &text)
{
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

// Uses the formulas and not their results, so a recalculation alone does not count as a change.
// The null character marks where the grid ends: without it, grid "ab" with script "c" would
// compare equal to grid "a" with script "bc".
QString QTASheetWidget::contentText() const
{
    return SheetFile::gridText(SheetCalculator::RowCount, SheetCalculator::ColumnCount,
                               [this](int r, int c) { return m_sheet->formula(r, c); })
           + QChar(0) + m_formulaEditor->script();
}

void QTASheetWidget::markSaved()
{
    m_savedText = contentText();
}

// Builds the text of the whole grid on each call, so it suits a close or a New better than a
// frequent update.
bool QTASheetWidget::hasUnsavedChanges() const
{
    return contentText() != m_savedText;
}

// Both functions may be empty. Without the first, unsaved changes lead to a question; without the
// second, there is no folder for a recovery copy. They are called when needed, not here, so what
// they use must live as long as this widget.
void QTASheetWidget::setUnattendedClose(std::function<bool()> unattended, std::function<QString()> recoveryRoot)
{
    m_unattended = std::move(unattended);
    m_recoveryRoot = std::move(recoveryRoot);
}

void QTASheetWidget::closeEvent(QCloseEvent *event)
{
    if (!mayDropChanges()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// True means that the caller may throw the present content away: nothing was changed, the user
// saved or discarded, or nobody could answer. False means that the sheet must stay as it is.
bool QTASheetWidget::mayDropChanges()
{
    const bool unattended = m_unattended && m_unattended();
    // A close while the question of a New or Open is open waits for that question.
    if (m_question) {
        // Ends the exec() of the outer call, which then makes the recovery copy; this inner call
        // still returns false. The value -2 matches no standard button, so it cannot be taken for
        // an answer.
        if (unattended)
            m_question->done(-2);
        return false;
    }
    if (!hasUnsavedChanges())
        return true;
    // Nobody is there to answer, so the result is true whether or not the copy could be written;
    // keepForRecovery logs which it was.
    if (unattended) {
        keepForRecovery();
        return true;
    }
    QMessageBox box(QMessageBox::Warning, tr("Spreadsheet"),
                    m_fileName.isEmpty() ? tr("The new spreadsheet has changes that are not saved.")
                                         : tr("The spreadsheet %1 has changes that are not saved.")
                                               .arg(QDir::toNativeSeparators(m_fileName)),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("sheetNotSaved"));
    box.setInformativeText(tr("Save them? Discarding loses them."));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    PlainMessageBox::keepPlain(&box);
    // A signal to end that comes while the question is open ends it unanswered.
    QTimer watch;
    if (m_unattended) {
        // The box runs its own event loop, so the state is polled every 100 ms from inside it.
        // With the box as context the connection ends with it.
        connect(&watch, &QTimer::timeout, &box, [this, &box] {
            if (m_unattended())
                box.done(-2);
        });
        watch.start(100);
    }
    // Set just while the box is open, as its event loop can deliver another close request that
    // comes back into this function.
    m_question = &box;
    const int result = box.exec();
    m_question = nullptr;
    if (result == -2) {
        keepForRecovery();
        return true;
    }
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Save:
        // A Save As the user cancels, or a write that fails (the reason is shown), keeps the sheet.
        return write(m_fileName);
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

// Writes the grid and script into a new folder under the recovery root. m_fileName and the saved
// text stay untouched, and m_keptIn is set after the write succeeds, so it names a folder that
// holds the copy.
void QTASheetWidget::keepForRecovery()
{
    // Nobody can answer: the sheet is kept beside the program's other recovered documents, and
    // its own files stay as the user last saved them.
    const QString root = m_recoveryRoot ? m_recoveryRoot() : QString();
    // completeBaseName cuts just the last suffix: "budget.v2.tab" gives "budget.v2". A sheet
    // without a file goes by "Spreadsheet".
    const QString base = m_fileName.isEmpty() ? QStringLiteral("Spreadsheet") : QFileInfo(m_fileName).completeBaseName();
    QString error;
    if (!root.isEmpty()) {
        const QString stem = root + QLatin1Char('/') + base + QLatin1Char('-')
                             + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
        QString folder = stem;
        // exists() follows links and is false for one whose target is gone, hence the second test.
        // A taken name gets -2, then -3 and so on, so an earlier copy is not written over.
        for (int n = 2; QFileInfo::exists(folder) || QFileInfo(folder).isSymLink(); ++n)
            folder = stem + QLatin1Char('-') + QString::number(n);
        const QString grid = SheetFile::gridText(SheetCalculator::RowCount, SheetCalculator::ColumnCount,
                                                 [this](int r, int c) { return m_sheet->formula(r, c); });
        if (!QDir().mkpath(folder))
            error = tr("the folder %1 cannot be made").arg(QDir::toNativeSeparators(folder));
        else if (SheetFile::write(folder + QLatin1Char('/') + base + QStringLiteral(".tab"), grid,
                                  m_formulaEditor->script(), &error))
            m_keptIn = folder;
    } else {
        error = tr("there is no folder to keep it in");
    }
    if (!m_keptIn.isEmpty())
        qWarning().noquote() << "The unsaved spreadsheet was kept for recovery in" << QDir::toNativeSeparators(m_keptIn);
    else
        qWarning().noquote() << "The unsaved spreadsheet was not kept:" << error;
}

void QTASheetWidget::updateWindowTitle()
{
    QString title = tr("Spreadsheet");
    if (!m_fileName.isEmpty())
        title += QStringLiteral(" [") + QFileInfo(m_fileName).fileName() + QLatin1Char(']');
    setWindowTitle(title);
}

// The one place that switches permission, keeping the calculator, the bar and both evaluate
// actions in agreement. The repaint draws the cells under the new setting.
void QTASheetWidget::setScriptsAllowed(bool allowed)
{
    m_sheet->calculator()->setFormulasEnabled(allowed);
    m_confirmBar->setVisible(!allowed);
    m_cellEditor->evaluateAction()->setEnabled(allowed);
    m_formulaEditor->evaluateAction()->setEnabled(allowed);
    m_sheet->viewport()->update();
}

// The order counts: formulas are enabled first, then the sheet script is evaluated, and the cells
// are recalculated once control is back in the event loop. An empty script is not evaluated.
void QTASheetWidget::allowScripts()
{
    setScriptsAllowed(true);
    if (!m_formulaEditor->script().isEmpty())
        m_formulaEditor->evaluate();
    QTimer::singleShot(0, m_sheet, &Spreadsheet::recalculate);
}

// Does not ask about unsaved changes; the toolbar action does that before calling. Cells and
// script are cleared before scripts are allowed again, so nothing from an earlier file gains
// permission by it. The emptied paths cut the calculator's tie to that file.
void QTASheetWidget::newFile()
{
    m_fileName.clear();
    m_sheet->calculator()->setSheetFolder(QString());
    m_sheet->calculator()->setSheetFiles(QString(), QString());
    m_sheet->clearCells();
    m_formulaEditor->clearContents();
    setScriptsAllowed(true);
    showMessage(QString());
    updateWindowTitle();
    markSaved();
}

void QTASheetWidget::readCsv()
{
    readCsv(QString());
}

// An empty name asks for a file, and cancelling changes nothing. The file is read into a separate
// Content first, so a failed read shows its error and leaves the present sheet as it was.
void QTASheetWidget::readCsv(QString fileName)
{
    if (fileName.isEmpty()) {
        fileName = QFileDialog::getOpenFileName(this, tr("Open Spreadsheet"), QString(), SheetFile::filter());
        if (fileName.isEmpty())
            return;
    }
    SheetFile::Content content;
    QString error;
    if (!SheetFile::read(fileName, &content, &error)) {
        showMessage(error);
        return;
    }
    // Nothing of the file runs before the user agrees.
    setScriptsAllowed(false);
    showMessage(content.told);
    m_sheet->clearCells();
    {
        // Without this, filling the grid would send cellChanged for the cells one by one. The
        // block ends with the scope, and the cell editor is then brought up to date by hand.
        const QSignalBlocker quiet(m_sheet);
        // Rows and fields beyond the grid's fixed size are not taken in.
        for (int r = 0; r < content.rows.size() && r < SheetCalculator::RowCount; ++r) {
            const QStringList &fields = content.rows.at(r);
            for (int c = 0; c < fields.size() && c < SheetCalculator::ColumnCount; ++c)
                m_sheet->setFormula(r, c, fields.at(c));
        }
    }
    m_cellEditor->setCurrentCell();
    // A file without a script must clear the editor, or the previous sheet's script would stay and
    // be saved with this one.
    if (content.hasScript)
        m_formulaEditor->setScript(content.script);
    else
        m_formulaEditor->clearContents();
    m_sheet->calculator()->setSheetFolder(QFileInfo(fileName).absolutePath());
    const SheetFile::Paths paths = SheetFile::pathsFor(fileName);
    m_sheet->calculator()->setSheetFiles(paths.tab, content.hasScript ? paths.js : QString());
    // Queued until the event loop runs again, when the paths and the script are set too. It runs
    // with formulas off unless the user has agreed by then.
    QTimer::singleShot(0, m_sheet, &Spreadsheet::recalculate);
    m_fileName = fileName;
    updateWindowTitle();
    // Comes last, as the saved text is taken from the filled grid and editor and not from the
    // file.
    markSaved();
}

// A sheet that has no file yet passes an empty name, so Save turns into Save As.
void QTASheetWidget::saveFile()
{
    writeCsv(m_fileName);
}

void QTASheetWidget::writeCsv()
{
    writeCsv(QString());
}

void QTASheetWidget::writeCsv(QString fileName)
{
    write(fileName);
}

// Returns false when the user cancels, refuses to replace a file, or the write fails; the file
// name and the saved text then stay as they were and the sheet still counts as changed. Saving
// does not touch the permission to run scripts, so a sheet the user has not agreed to stays
// switched off.
bool QTASheetWidget::write(QString fileName)
{
    if (fileName.isEmpty()) {
        QFileDialog dialog(this, tr("Save Spreadsheet"), QString(), SheetFile::filter());
        dialog.setObjectName(QStringLiteral("saveSheetDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // A name typed without a suffix gets one: "book" becomes "book.tab".
        dialog.setDefaultSuffix(QStringLiteral("tab"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().value(0).isEmpty())
            return false;
        fileName = dialog.selectedFiles().constFirst();
        // The dialog asked about the name chosen; the pair's other file is written too.
        const QStringList replaced = SheetFile::filesReplacedBeside(fileName, !m_formulaEditor->script().isEmpty());
        if (!replaced.isEmpty()) {
            QStringList names;
            for (const QString &path : replaced)
                names << QDir::toNativeSeparators(path);
            // No is the default button, so pressing Enter by habit replaces nothing.
            if (PlainMessageBox::question(this, tr("Save Spreadsheet"),
                                      tr("Saving the spreadsheet also writes %1, which already exists.\n"
                                         "Do you want to replace what is there?")
                                          .arg(names.join(tr(" and "))),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                != QMessageBox::Yes)
                return false;
        }
    }
    const QString grid = SheetFile::gridText(SheetCalculator::RowCount, SheetCalculator::ColumnCount,
                                             [this](int r, int c) { return m_sheet->formula(r, c); });
    QString error;
    if (!SheetFile::write(fileName, grid, m_formulaEditor->script(), &error)) {
        showMessage(error);
        return false;
    }
    showMessage(QString());
    m_sheet->calculator()->setSheetFolder(QFileInfo(fileName).absolutePath());
    const SheetFile::Paths paths = SheetFile::pathsFor(fileName);
    // Goes by whether the script file exists on disk after the write, where readCsv goes by what
    // it read.
    m_sheet->calculator()->setSheetFiles(paths.tab, QFileInfo::exists(paths.js) ? paths.js : QString());
    m_fileName = fileName;
    updateWindowTitle();
    // The text just written becomes the new base for hasUnsavedChanges.
    markSaved();
    return true;
}
