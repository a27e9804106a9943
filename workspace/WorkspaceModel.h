#pragma once

#include "shell/RecoverableRemoval.h"

#include <QFileSystemModel>
#include <QPersistentModelIndex>

#include <functional>

// The workspace folders under one root, and which of them is active. Every main window owns
// one; so does every manager dialog (which never activates any). Its rows are the folders
// only: a file beside them is no workspace and is not listed.
class WorkspaceModel : public QFileSystemModel
{
    Q_OBJECT

public:
    enum Roles { ScreenshotRole = Qt::UserRole + 1000 };

    explicit WorkspaceModel(QObject *parent = nullptr);

    // Which window has the workspace folder at a path active, when that is not this model's
    // own window: that window's title, empty when none. The owner sets it; without it no
    // workspace is held elsewhere.
    using HolderLookup = std::function<QString(const QString &workspacePath)>;
    void setHolderLookup(HolderLookup lookup) { m_holderLookup = std::move(lookup); }
    // The window that holds the workspace of that name (see setHolderLookup); empty when none.
    QString heldBy(const QString &name) const;
    // The one check before a workspace becomes active here, is renamed or is removed: false,
    // and heldElsewhere() emitted, when another window has it active. Two windows on one
    // workspace would each save over the other's documents.
    bool mayTake(const QString &name);

    // Only a folder (or a link to one) becomes the root. Anything else (a file, a link that
    // leads nowhere, a folder that could not be made) leaves the model without a root: no
    // workspace is listed, made or removed, and rootProblem() says why. Qt's own model would
    // fall back to the working folder and list its sub-folders as workspaces.
    QModelIndex setRootPath(const QString &path);
    // Empty while the model has no root.
    QString rootPath() const;
    QModelIndex rootIndex() const { return m_rootIndex; }
    // Why the model has no root; empty when it has one.
    QString rootProblem() const { return m_rootProblem; }

    QString workspacePath(const QString &name) const;
    // Whether a folder of that name lies under the root (a file of that name is no workspace).
    bool workspaceExists(const QString &name) const;
    // Whether the root holds at least one folder (files do not count).
    bool hasWorkspaces() const;
    // The workspace folders in ascending name order, ignoring case; read from the disk, so it
    // holds before the model has filled its rows. The model's rows are the same folders.
    QStringList workspaceNames() const;
    QModelIndex createWorkspace(const QString &name);
    // Removes the workspace folder of that name, with everything in it, and nothing else: the
    // folder must lie directly under the root, reached by no link that leads out of it, and no
    // window may have it active (checked as it is removed).
    bool removeWorkspace(const QString &name, QString *error = nullptr);
    // The same checks, but the folder goes where it can come back from (the trash, or the
    // profile's deleted folder), for a removal at the user's word. Invalid, with the reason, when
    // it stays.
    RecoverableRemoval::Removed takeWorkspace(const QString &name, QString *error = nullptr);

    // Only a folder that no other window holds becomes the active workspace; anything else
    // changes nothing. True when that workspace is active afterwards.
    bool setActiveWorkspace(const QModelIndex &index);
    bool setActiveWorkspace(const QString &name);
    QString activeWorkspaceName() const { return m_activeName; }
    // The row of the active folder. The model may drop a row and add it again as it re-reads
    // the root (a listing made before a folder was created can arrive after it), which leaves
    // the index it held invalid: it is then found again by the active name.
    QModelIndex activeWorkspaceIndex() const;
    // The folder of the active workspace, by its name; empty when none is active.
    QString activeWorkspacePath() const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A rename in place, refused when a window has that workspace active as it is committed,
    // and when the new name cannot be taken (renameRefused() says why): Qt's own refusal would
    // show the name as rich text with a reason that is seldom the one.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // A name the file system and every platform accept for a workspace folder.
    static bool isValidName(const QString &name);
    // Why the workspace `from` cannot be renamed `to`; empty when it can (or the name stays).
    QString renameProblem(const QString &from, const QString &to) const;

signals:
    void activeWorkspaceChanged(QString name);
    void activeWorkspaceChanged(QModelIndex index);
    // A workspace was not made active, renamed or removed: the window `window` has it active.
    void heldElsewhere(QString name, QString window);
    // A rename to `name` was not made, for `reason` (in words).
    void renameRefused(QString name, QString reason);

public slots:
    // The next or previous of workspaceNames(), wrapping around: the order of the menu. Those
    // another window holds are passed over; when every other one is held, nothing changes.
    void activateNextWorkspace();
    void activatePreviousWorkspace();

private:
    void activateSibling(int step);

    QString m_activeName;
    mutable QPersistentModelIndex m_activeIndex;
    QPersistentModelIndex m_rootIndex;
    QString m_root;
    QString m_rootProblem;
    HolderLookup m_holderLookup;
};
