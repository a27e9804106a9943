#pragma once

#include <QFileSystemModel>
#include <QPersistentModelIndex>

// The workspace folders under one root, and which of them is active. Every main window owns
// one; so does every manager dialog (which never activates any). Its rows are the folders
// only: a file beside them is no workspace and is not listed.
class WorkspaceModel : public QFileSystemModel
{
    Q_OBJECT

public:
    enum Roles { ScreenshotRole = Qt::UserRole + 1000 };

    explicit WorkspaceModel(QObject *parent = nullptr);

    QModelIndex setRootPath(const QString &path);
    QString rootPath() const;
    QModelIndex rootIndex() const { return m_rootIndex; }

    QString workspacePath(const QString &name) const;
    // Whether a folder of that name lies under the root (a file of that name is no workspace).
    bool workspaceExists(const QString &name) const;
    // Whether the root holds at least one folder (files do not count).
    bool hasWorkspaces() const;
    // The workspace folders in ascending name order, ignoring case; read from the disk, so it
    // holds before the model has filled its rows. The model's rows are the same folders.
    QStringList workspaceNames() const;
    QModelIndex createWorkspace(const QString &name);

    // Only a folder becomes the active workspace; anything else changes nothing.
    void setActiveWorkspace(const QModelIndex &index);
    void setActiveWorkspace(const QString &name);
    QString activeWorkspaceName() const { return m_activeName; }
    QModelIndex activeWorkspaceIndex() const { return m_activeIndex; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // A name the file system and every platform accept for a workspace folder.
    static bool isValidName(const QString &name);

signals:
    void activeWorkspaceChanged(QString name);
    void activeWorkspaceChanged(QModelIndex index);

public slots:
    // The next or previous of workspaceNames(), wrapping around: the order of the menu.
    void activateNextWorkspace();
    void activatePreviousWorkspace();

private:
    void activateSibling(int step);

    QString m_activeName;
    QPersistentModelIndex m_activeIndex;
    QPersistentModelIndex m_rootIndex;
};
