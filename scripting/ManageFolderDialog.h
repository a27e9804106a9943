#pragma once

#include <QDialog>
#include <QPersistentModelIndex>

class QFileSystemModel;

namespace Ui {
class ManageFolderDialog;
}

// Lists one of the user's folders and lets the user install a file into it, rename, clone and
// delete its entries.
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
    Ui::ManageFolderDialog *m_ui;
    QFileSystemModel *m_model;
    QPersistentModelIndex m_folder;
};
