#pragma once

#include <QDialog>
#include <QPersistentModelIndex>

class QFileSystemModel;

namespace Ui {
class ManageFolderDialog;
}

// Lists one of the user's folders and lets the user install a file into it, rename, clone and
// delete its entries. A folder that is missing or is no folder lists nothing and says so: the
// file-system model would otherwise show its top, the root of the file system. Delete removes
// only an entry of the folder itself.
class ManageFolderDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ManageFolderDialog(QWidget *parent = nullptr);
    ~ManageFolderDialog() override;

    void setButtonBoxHidden(bool hidden);
    void setInstallButtonVisible(bool visible);
    static void copyPath(const QString &source, const QString &target);

    QString folder() const;
    QFileSystemModel *model() const { return m_model; }
    Ui::ManageFolderDialog *form() const { return m_ui; }

signals:
    void install();

public slots:
    void setFolder(QString filePath);
    void on_renameBtn_clicked();
    void on_cloneBtn_clicked();
    void on_deleteBtn_clicked();

private:
    void showFolderMissing();
    void checkFolderStillThere();

    Ui::ManageFolderDialog *m_ui;
    QFileSystemModel *m_model;
    QPersistentModelIndex m_folder;
    QString m_path; // the folder asked for, as given to setFolder
};
