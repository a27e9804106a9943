/*
 * Lists the folders directly under one root as workspaces, and creates, renames, removes and
 * activates them. setRootPath() has to succeed first: it sets the root path and index that the
 * other methods test, and without them no workspace is found, created, removed or made active.
 * Lookups by name go to the disk through workspacePath(), while views work with the model's
 * indexes. Before a workspace is renamed, removed or newly activated, the holder lookup is asked
 * about its path, and a non-empty window name refuses the step. mayTake() announces that refusal
 * by signal; the two removal methods return it as error text.
 */
#include "workspace/WorkspaceModel.h"

#include "shell/ContainedFileRemoval.h"
#include "shell/FileNameValidator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// What is a workspace under the root, for the rows and for workspaceNames() alike.
constexpr QDir::Filters workspaceEntries = QDir::Dirs | QDir::NoDotAndDotDot;

} // namespace

WorkspaceModel::WorkspaceModel(QObject *parent) : QFileSystemModel(parent)
{
    // QFileSystemModel is read-only by default, and its rows could then not be renamed in place.
    setReadOnly(false);
    setFilter(workspaceEntries);
}

QModelIndex WorkspaceModel::setRootPath(const QString &path)
{
    // The old root is dropped before any check, so a failed call leaves the model with no root
    // instead of the previous one; rootProblem() then has the reason.
    m_root.clear();
    m_rootIndex = QModelIndex();
    const QFileInfo info(path);
    const QString native = QDir::toNativeSeparators(path);
    // The order matters: exists() follows links, so a link whose target is gone also counts as not
    // existing and must be tested before the plain missing folder.
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        m_rootProblem = QCoreApplication::translate("WorkspaceModel", "no workspaces folder was given");
    else if (info.isSymLink() && !info.exists())
        m_rootProblem = QCoreApplication::translate("WorkspaceModel", "the workspaces folder %1 is a link to %2, "
                                                                      "which is not there")
                            .arg(native, QDir::toNativeSeparators(info.symLinkTarget()));
    else if (!info.exists())
        m_rootProblem =
            QCoreApplication::translate("WorkspaceModel", "the workspaces folder %1 cannot be made").arg(native);
    else if (!info.isDir())
        m_rootProblem =
            QCoreApplication::translate("WorkspaceModel", "%1 is a file, not the workspaces folder").arg(native);
    else
        m_rootProblem.clear();
    if (!m_rootProblem.isEmpty())
        return {};
    // Reached only with an existing folder; the base class then starts to list and watch it.
    const QModelIndex index = QFileSystemModel::setRootPath(path);
    // Qt's model takes an unusable path for its working folder: such an index is not the root.
    if (!index.isValid() || QFileInfo(filePath(index)).canonicalFilePath() != info.canonicalFilePath()) {
        m_rootProblem = QCoreApplication::translate("WorkspaceModel", "the workspaces folder %1 cannot be listed")
                            .arg(native);
        return {};
    }
    // Set last, once the index is known to be that of the folder. The path is cleaned of a
    // trailing slash, so workspacePath() joins "/data/workspaces/" and "Dingo" with one slash.
    m_root = QDir::cleanPath(path);
    m_rootIndex = index;
    return index;
}

QString WorkspaceModel::rootPath() const
{
    return m_root;
}

// Only joins the text: the name is not checked and the folder need not exist. Without a root the
// result is empty, never a path such as "/Dingo".
QString WorkspaceModel::workspacePath(const QString &name) const
{
    if (m_root.isEmpty())
        return QString();
    return QStringLiteral("%1/%2").arg(m_root, name);
}

bool WorkspaceModel::workspaceExists(const QString &name) const
{
    // One folder directly under the root: a file (nothing could be saved into it), the root
    // itself and folders elsewhere are no workspace.
    if (m_root.isEmpty() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || QDir::fromNativeSeparators(name).contains(QLatin1Char('/')))
        return false;
    return QFileInfo(workspacePath(name)).isDir();
}

bool WorkspaceModel::hasWorkspaces() const
{
    return m_rootIndex.isValid() && !workspaceNames().isEmpty();
}

QStringList WorkspaceModel::workspaceNames() const
{
    if (m_root.isEmpty())
        return {};
    // Read from the disk at each call, because the model fills its rows in the background and may
    // not have them all yet.
    return QDir(m_root).entryList(workspaceEntries, QDir::Name | QDir::IgnoreCase);
}

QModelIndex WorkspaceModel::createWorkspace(const QString &name)
{
    // A refused name gives an invalid index, as a failed mkdir() does, so callers have one test
    // for both.
    if (m_root.isEmpty() || !m_rootIndex.isValid() || !isValidName(name))
        return {};
    return mkdir(m_rootIndex, name);
}

QString WorkspaceModel::heldBy(const QString &name) const
{
    // Empty means free to take, which is also the answer while no lookup is set.
    if (!m_holderLookup || name.isEmpty() || m_root.isEmpty())
        return QString();
    return m_holderLookup(workspacePath(name));
}

bool WorkspaceModel::mayTake(const QString &name)
{
    const QString holder = heldBy(name);
    if (holder.isEmpty())
        return true;
    emit heldElsewhere(name, holder);
    return false;
}

// Emits no signal on refusal: the reason goes to `error`, which may be null.
bool WorkspaceModel::removeWorkspace(const QString &name, QString *error)
{
    if (!workspaceExists(name)) {
        if (error)
            *error = QCoreApplication::translate("WorkspaceModel", "there is no workspace \"%1\"").arg(name);
        return false;
    }
    const QString holder = heldBy(name);
    if (!holder.isEmpty()) {
        if (error)
            *error = QCoreApplication::translate("WorkspaceModel", "it is open in the window \"%1\"").arg(holder);
        return false;
    }
    return ContainedFileRemoval::removeFolder(workspacePath(name), m_root, error);
}

// Makes the same checks as removeWorkspace() but hands back a record of the removal; a refusal
// returns a default one, which the dialog tests with isValid().
RecoverableRemoval::Removed WorkspaceModel::takeWorkspace(const QString &name, QString *error)
{
    if (!workspaceExists(name)) {
        if (error)
            *error = QCoreApplication::translate("WorkspaceModel", "there is no workspace \"%1\"").arg(name);
        return {};
    }
    const QString holder = heldBy(name);
    if (!holder.isEmpty()) {
        if (error)
            *error = QCoreApplication::translate("WorkspaceModel", "it is open in the window \"%1\"").arg(holder);
        return {};
    }
    return RecoverableRemoval::remove(workspacePath(name), m_root, error);
}

QModelIndex WorkspaceModel::activeWorkspaceIndex() const
{
    // Looked up again from the name when the kept index is not valid, so the result is invalid
    // only if the folder cannot be found either.
    if (!m_activeIndex.isValid() && workspaceExists(m_activeName))
        m_activeIndex = index(workspacePath(m_activeName));
    return m_activeIndex;
}

QString WorkspaceModel::activeWorkspacePath() const
{
    return m_activeName.isEmpty() ? QString() : workspacePath(m_activeName);
}

bool WorkspaceModel::setActiveWorkspace(const QModelIndex &index)
{
    if (m_root.isEmpty() || !m_rootIndex.isValid() || !index.isValid() || index.model() != this)
        return false;
    // Choosing the active workspace again succeeds without asking for a holder and without
    // signals.
    if (index == activeWorkspaceIndex())
        return true;
    // Made active, a file would take the place of the workspace on screen without ever
    // holding its documents: every save of them would go nowhere.
    if (index.parent() != QModelIndex(m_rootIndex) || !QFileInfo(filePath(index)).isDir())
        return false;
    const QString name = index.data(Qt::DisplayRole).toString();
    if (!mayTake(name))
        return false;
    // Index and name are both set before either signal, so a slot that asks for the active
    // workspace gets the new one.
    m_activeIndex = index;
    m_activeName = name;
    emit activeWorkspaceChanged(m_activeName);
    emit activeWorkspaceChanged(QModelIndex(m_activeIndex));
    return true;
}

bool WorkspaceModel::setActiveWorkspace(const QString &name)
{
    if (name.isEmpty() || !workspaceExists(name))
        return false;
    return setActiveWorkspace(index(workspacePath(name)));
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
    if (m_activeName.isEmpty())
        return;
    // The order of the menu, which need not be the order of the model's rows.
    const QStringList names = workspaceNames();
    if (names.isEmpty())
        return;
    const QString current = m_activeIndex.isValid() ? fileName(m_activeIndex) : m_activeName;
    const int count = int(names.size());
    int position = int(names.indexOf(current));
    int next = 0;
    if (position >= 0) {
        // Adding count keeps the remainder from going negative: with 4 names, a step of -1 from
        // position 0 gives (0 - 1 + 4) % 4 = 3, the last.
        next = (position + step + count) % count;
    } else {
        // The active folder is gone or renamed: go on from where it stood in that order.
        const QString key = current.toLower();
        // Counts the names that sort before the missing one. With "Bilby" gone from Bilby, Dingo,
        // Galah the count is 0: a step forward takes Dingo at 0, a step back wraps to Galah at 1.
        position = int(std::count_if(names.cbegin(), names.cend(),
                                     [&key](const QString &name) { return name.toLower().compare(key) < 0; }));
        next = step > 0 ? position % count : (position - 1 + count) % count;
    }
    // Past those another window holds; when every other one is held, the nearest is refused.
    for (int tried = 0; tried < count; ++tried) {
        // tried * step goes down to -(count - 1), and count * count outweighs it. With 4 names,
        // next 0 and step -1, the order is 0, 3, 2, 1.
        const QString &candidate = names.at((next + tried * step + count * count) % count);
        // Back at the active workspace, the round is complete and no other was free.
        if (candidate == current)
            break;
        if (heldBy(candidate).isEmpty()) {
            setActiveWorkspace(candidate);
            return;
        }
    }
    // Called for its heldElsewhere signal alone. With the active workspace as the only one, next
    // is that one and nothing is reported.
    if (names.at(next) != current)
        mayTake(names.at(next));
}

QVariant WorkspaceModel::data(const QModelIndex &index, int role) const
{
    // No icon is given for a row, where the base class would supply the file system's.
    if (role == Qt::DecorationRole)
        return {};
    if (role == ScreenshotRole)
        return QStringLiteral("%1/%2").arg(filePath(index), QStringLiteral("screenshot.png"));
    return QFileSystemModel::data(index, role);
}

bool WorkspaceModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Checked as the new name is committed, not when the editor opened: another window may
    // have switched to this workspace in between.
    const bool workspace =
        role == Qt::EditRole && index.isValid() && index.model() == this && index.parent() == QModelIndex(m_rootIndex);
    if (workspace && !mayTake(fileName(index)))
        return false;
    if (workspace) {
        const QString name = value.toString();
        // The base class does the rename on disk, so a refusal has to come before it is called.
        const QString reason = renameProblem(fileName(index), name);
        if (!reason.isEmpty()) {
            emit renameRefused(name, reason);
            return false;
        }
    }
    return QFileSystemModel::setData(index, value, role);
}

QString WorkspaceModel::renameProblem(const QString &from, const QString &to) const
{
    const auto translated = [](const char *text) { return QCoreApplication::translate("WorkspaceModel", text); };
    // An unchanged name would otherwise be found on disk below and refused as already taken.
    if (to == from)
        return QString();
    const QString invalid = translated("a workspace's name cannot be empty, hold a slash or a character the file "
                                       "system refuses, or be one of its reserved names");
    // Only a name of the folder itself is looked up there.
    if (to.trimmed().isEmpty() || to.contains(QLatin1Char('/')) || to.contains(QLatin1Char('\\'))
        || to == QLatin1String(".") || to == QLatin1String(".."))
        return invalid;
    const QFileInfo there(workspacePath(to));
    // Told apart, so the user knows what to move: a workspace, or a file of the folder.
    if (there.isDir())
        return translated("there is a workspace of that name already");
    // isSymLink() catches a link whose target is missing, for which exists() is false though the
    // name is taken.
    if (there.exists() || there.isSymLink())
        return translated("a file of that name is in the workspaces folder (%1)").arg(QDir::toNativeSeparators(m_root));
    if (!isValidName(to))
        return invalid;
    if (!QFileInfo(m_root).isWritable())
        return translated("the workspaces folder %1 cannot be written").arg(QDir::toNativeSeparators(m_root));
    return QString();
}

bool WorkspaceModel::isValidName(const QString &name)
{
    // The trimmed test refuses names made of blanks alone.
    return FileNameValidator::isValidName(name) && !name.trimmed().isEmpty();
}
