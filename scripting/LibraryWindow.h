#pragma once

#include <QMainWindow>

#include <functional>

class ManageFolderDialog;

namespace Ui {
class LibraryWindow;
}

// The user's own files in one window: a page per folder (watch lists, templates, studies,
// scripts, level and style presets), each listing its folder with install, rename, clone and
// delete.
class LibraryWindow : public QMainWindow
{
    Q_OBJECT

public:
    // dataDir gives the path of a sub-folder of the user data folder, creating it when missing.
    using FolderLocator = std::function<QString(const QString &subFolder)>;

    LibraryWindow(FolderLocator dataDir, QWidget *parent = nullptr);
    ~LibraryWindow() override;

    ManageFolderDialog *page(int row) const;
    Ui::LibraryWindow *form() const { return m_ui; }

public slots:
    void on_actionCustomIndicatorInstall_triggered();
    void on_actionInstall_Script_triggered();
    void on_actionInstall_Template_triggered();
    void on_actionInstallWatchlist_triggered();
    void setWindowTitle(QString title);

private:
    Ui::LibraryWindow *m_ui;
    FolderLocator m_dataDir;
    QList<ManageFolderDialog *> m_pages;
};
