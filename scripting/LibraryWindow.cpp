/*
 * Builds a window with a list on the left of control and a stack of ManageFolderDialog pages
 * behind it, both filled from one table in the same order. Choosing a list row shows the stack
 * page with the same index and puts the row's text in the title. The install signal of the first
 * four pages leads to a slot here, which finds the folder through m_dataDir and hands it to a
 * function that asks for the file. The preset pages have no install step.
 */
#include "scripting/LibraryWindow.h"

#include "scripting/LibraryInstall.h"
#include "scripting/ManageFolderDialog.h"
#include "ui_LibraryWindow.h"

namespace {

struct Page {
    const char *name;
    const char *folder;
};

// The order matters: the first four rows are paired by position with the install slots in the
// constructor, so a folder without an installer belongs after them.
const Page kPages[] = {
    {QT_TRANSLATE_NOOP("LibraryWindow", "Watchlists"), "watchlists"},
    {QT_TRANSLATE_NOOP("LibraryWindow", "Templates"), "templates"},
    {QT_TRANSLATE_NOOP("LibraryWindow", "Studies"), "indicators"},
    {QT_TRANSLATE_NOOP("LibraryWindow", "Scripts"), "scripts"},
    {QT_TRANSLATE_NOOP("LibraryWindow", "Preset Levels"), "presets/levels"},
    {QT_TRANSLATE_NOOP("LibraryWindow", "Preset Styles"), "presets/styles"},
};

} // namespace

LibraryWindow::LibraryWindow(FolderLocator dataDir, QWidget *parent)
    : QMainWindow(parent), m_ui(new Ui::LibraryWindow), m_dataDir(std::move(dataDir))
{
    m_ui->setupUi(this);
    connect(m_ui->listWidget, &QListWidget::currentRowChanged, m_ui->stackedWidget, &QStackedWidget::setCurrentIndex);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QWidget::close);
    // Same order as the first four rows of kPages: row 2, "indicators", gets the slot that
    // installs studies.
    void (LibraryWindow::*installs[])() = {&LibraryWindow::on_actionInstallWatchlist_triggered,
                                           &LibraryWindow::on_actionInstall_Template_triggered,
                                           &LibraryWindow::on_actionCustomIndicatorInstall_triggered,
                                           &LibraryWindow::on_actionInstall_Script_triggered};
    int row = 0;
    for (const Page &p : kPages) {
        m_ui->listWidget->addItem(tr(p.name));
        auto *page = new ManageFolderDialog(this);
        page->setFolder(m_dataDir(QLatin1String(p.folder)));
        page->setButtonBoxHidden(true);
        if (row < 4)
            connect(page, &ManageFolderDialog::install, this, installs[row]);
        else
            page->setInstallButtonVisible(false);
        m_ui->stackedWidget->addWidget(page);
        m_pages << page;
        ++row;
    }
    connect(m_ui->listWidget, &QListWidget::currentTextChanged, this, &LibraryWindow::setWindowTitle);
}

LibraryWindow::~LibraryWindow()
{
    delete m_ui;
}

// A row outside the list, such as 6 or -1, gives a null pointer.
ManageFolderDialog *LibraryWindow::page(int row) const
{
    return m_pages.value(row);
}

// Hides the non-virtual QWidget function of the same name, so a call through a QWidget pointer
// sets the title without the prefix. "Templates" becomes "Library - Templates".
void LibraryWindow::setWindowTitle(QString title)
{
    QMainWindow::setWindowTitle(QStringLiteral("%1 - %2").arg(tr("Library"), title));
}

void LibraryWindow::on_actionCustomIndicatorInstall_triggered()
{
    installStudyFile(this, m_dataDir(QStringLiteral("indicators")));
}

void LibraryWindow::on_actionInstall_Script_triggered()
{
    installScriptFile(this, m_dataDir(QStringLiteral("scripts")));
}

void LibraryWindow::on_actionInstall_Template_triggered()
{
    installTemplateFile(this, m_dataDir(QStringLiteral("templates")));
}

void LibraryWindow::on_actionInstallWatchlist_triggered()
{
    installWatchlistFile(this, m_dataDir(QStringLiteral("watchlists")));
}
