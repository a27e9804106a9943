/*
 * Unpacks a workspace archive on a thread of its own into a hidden, randomly named folder under
 * the root, and moves that folder to its final path on request. start() makes the folder and the
 * thread, the handler of the thread's end takes over the outcome, and place() works only after
 * that and only for a complete import. Until place() succeeds the folder belongs to the object,
 * which removes it when the import fails, is cancelled or is destroyed. The two threads share
 * m_control and the outcome object.
 */
#include "workspace/WorkspaceImport.h"

#include "shell/FileOperationHook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <cstdio>

namespace {

const QLatin1String stagingPrefix(".import-");

} // namespace

WorkspaceImport::WorkspaceImport(const QString &archive, const QString &root, QObject *parent)
    : QObject(parent), m_archive(archive), m_root(root), m_control(std::make_shared<WorkspaceArchiveControl>())
{
    // Queued back to this object's thread: the import's thread only posts.
    m_control->progress = [this](int done, int total) {
        QMetaObject::invokeMethod(this, [this, done, total] { emit progress(done, total); }, Qt::QueuedConnection);
    };
}

WorkspaceImport::~WorkspaceImport()
{
    // The thread must end first: the progress callback holds a plain this, and the unpacking
    // writes into the folder removed below.
    if (m_thread) {
        m_control->cancelled = true;
        m_thread->wait();
        delete m_thread;
    }
    removeStaging();
}

void WorkspaceImport::setBeforeEntry(std::function<void(int)> beforeEntry)
{
    // Belongs before start(), as a std::function may not be replaced while another thread uses it.
    m_control->beforeEntry = std::move(beforeEntry);
}

bool WorkspaceImport::start()
{
    // m_thread is never reset, so an object runs one import at most.
    if (m_thread)
        return false;
    // A new hidden folder beside the workspaces, never one that is there; never in the working
    // folder for want of a workspaces folder.
    for (int attempt = 0; attempt < 16 && m_staging.isEmpty() && !m_root.isEmpty(); ++attempt) {
        const QString name = stagingPrefix + QString::number(QRandomGenerator::global()->generate64(), 36);
        // mkdir() fails for a name already there, and the next round draws another.
        if (QDir(m_root).mkdir(name)) {
            FileOperationHook::done(FileOperationHook::MakeFolder);
            m_staging = m_root + QLatin1Char('/') + name;
        }
    }
    if (m_staging.isEmpty()) {
        m_outcome.result = WorkspaceArchiveUnpackFailed;
        m_outcome.reason = QCoreApplication::translate("WorkspaceImport", "no folder could be made in %1")
                               .arg(QDir::toNativeSeparators(m_root));
        return false;
    }
    // Local copies, so that the thread's lambda captures values and not this.
    const QString archive = m_archive;
    const QString staging = m_staging;
    const WorkspaceArchiveLimits limits = m_limits;
    const std::shared_ptr<WorkspaceArchiveControl> control = m_control;
    auto outcome = std::make_shared<WorkspaceArchiveOutcome>();
    m_thread = QThread::create([=] { *outcome = unpackWorkspaceArchive(archive, staging, limits, control.get()); });
    connect(m_thread, &QThread::finished, this, [this, outcome] {
        m_outcome = *outcome;
        // A cancel that comes after the unpacking ended, but before this handler runs, still
        // counts.
        if (m_control->cancelled.load())
            m_outcome.result = WorkspaceArchiveCancelled;
        // Set before finished() is emitted, so that a slot can call place() at once.
        m_done = true;
        if (m_outcome.result != WorkspaceArchiveDone)
            removeStaging();
        emit finished();
    });
    m_thread->start();
    return true;
}

void WorkspaceImport::cancel()
{
    m_control->cancelled = true;
}

bool WorkspaceImport::isRunning() const
{
    return m_thread && !m_done;
}

QString WorkspaceImport::unpackedFolder() const
{
    return m_done && m_outcome.result == WorkspaceArchiveDone ? m_staging : QString();
}

bool WorkspaceImport::place(const QString &path, QString *reason)
{
    if (!m_done || m_outcome.result != WorkspaceArchiveDone || m_staging.isEmpty()) {
        if (reason)
            *reason = QCoreApplication::translate("WorkspaceImport", "the import is not complete");
        return false;
    }
    // Not over anything: rename() would take the place of an empty folder.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        if (reason)
            *reason = QCoreApplication::translate("WorkspaceImport", "%1 exists").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // On failure m_staging stays set, so another path can be tried.
    if (!QDir().rename(m_staging, path)) {
        if (reason)
            *reason = QCoreApplication::translate("WorkspaceImport", "the unpacked folder could not be moved to %1")
                          .arg(QDir::toNativeSeparators(path));
        return false;
    }
    FileOperationHook::done(FileOperationHook::Rename);
    m_staging.clear();
    // The workspace's new name on the disk too.
    FileOperationHook::syncFolder(QFileInfo(path).absolutePath());
    return true;
}

bool WorkspaceImport::isStagingName(const QString &name)
{
    return name.startsWith(stagingPrefix);
}

int WorkspaceImport::removeLeftovers(const QString &root)
{
    if (root.isEmpty())
        return 0;
    const QStringList names =
        QDir(root).entryList({stagingPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    // A running import's folder matches too, so no import may be under way in this root.
    for (const QString &name : names)
        QDir(root + QLatin1Char('/') + name).removeRecursively();
    return names.size();
}

void WorkspaceImport::removeStaging()
{
    // An empty path would make QDir mean the working folder, and removeRecursively() would delete
    // that.
    if (m_staging.isEmpty())
        return;
    QDir(m_staging).removeRecursively();
    m_staging.clear();
}
