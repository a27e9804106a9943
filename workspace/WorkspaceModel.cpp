#include "workspace/WorkspaceModel.h"

#include "shell/FileNameValidator.h"

#include <QCollator>
#include <QDir>

WorkspaceModel::WorkspaceModel(QObject *parent) : QFileSystemModel(parent)
{
    setReadOnly(false);
}

QModelIndex WorkspaceModel::setRootPath(const QString &path)
{
    const QModelIndex index = QFileSystemModel::setRootPath(path);
    m_rootIndex = index;
    return index;
}

QString WorkspaceModel::rootPath() const
{
    return QFileSystemModel::rootPath();
}

QString WorkspaceModel::workspacePath(const QString &name) const
{
    return QStringLiteral("%1/%2").arg(rootPath(), name);
}

bool WorkspaceModel::workspaceExists(const QString &name) const
{
    return !name.isEmpty() && QFileInfo::exists(workspacePath(name));
}

bool WorkspaceModel::hasWorkspaces() const
{
    return m_rootIndex.isValid() && !workspaceNames().isEmpty();
}

QStringList WorkspaceModel::workspaceNames() const
{
    if (rootPath().isEmpty())
        return {};
    return QDir(rootPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

QModelIndex WorkspaceModel::createWorkspace(const QString &name)
{
    if (!isValidName(name))
        return {};
    return mkdir(m_rootIndex, name);
}

void WorkspaceModel::setActiveWorkspace(const QModelIndex &index)
{
    if (!index.isValid() || index == m_activeIndex)
        return;
    m_activeIndex = index;
    m_activeName = index.data(Qt::DisplayRole).toString();
    emit activeWorkspaceChanged(m_activeName);
    emit activeWorkspaceChanged(QModelIndex(m_activeIndex));
}

void WorkspaceModel::setActiveWorkspace(const QString &name)
{
    if (name.isEmpty() || !workspaceExists(name))
        return;
    setActiveWorkspace(index(workspacePath(name)));
}

void WorkspaceModel::activateNextWorkspace()
{
    activateSibling(1);
}

void WorkspaceModel::activatePreviousWorkspace()
{
    activateSibling(-1);
}

void WorkspaceModel::activateSibling(int step)
{
    if (!m_activeIndex.isValid())
        return;
    const QModelIndex parent = m_activeIndex.parent();
    const int rows = rowCount(parent);
    if (rows <= 0)
        return;
    const int row = (m_activeIndex.row() + step + rows) % rows;
    const QModelIndex next = index(row, 0, parent);
    if (next.isValid())
        setActiveWorkspace(next);
}

QVariant WorkspaceModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DecorationRole)
        return {};
    if (role == ScreenshotRole)
        return QStringLiteral("%1/%2").arg(filePath(index), QStringLiteral("screenshot.png"));
    return QFileSystemModel::data(index, role);
}

bool WorkspaceModel::isValidName(const QString &name)
{
    return FileNameValidator::isValidName(name) && !name.trimmed().isEmpty();
}
