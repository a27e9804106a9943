#pragma once

#include "workspace/WorkspaceArchive.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QThread;

// One import of a workspace archive, read on a thread of its own into a staging folder under the
// workspaces folder; the folder is put in place under its name only once it is whole. A staging
// folder's name is hidden, so that no list shows it as a workspace; one left by a killed run goes
// at the next start. Deleting the import stops it and leaves nothing of it.
class WorkspaceImport : public QObject
{
    Q_OBJECT

public:
    WorkspaceImport(const QString &archive, const QString &root, QObject *parent = nullptr);
    ~WorkspaceImport() override;

    void setLimits(const WorkspaceArchiveLimits &limits) { m_limits = limits; }
    // Tests hold the import before an entry (called on the import's thread).
    void setBeforeEntry(std::function<void(int entry)> beforeEntry);

    // False when no staging folder can be made; why in outcome().reason.
    bool start();
    // Stops the import at the next entry or SQLite step; finished() follows.
    void cancel();
    bool isRunning() const;
    // What the import came to, once finished() was emitted.
    const WorkspaceArchiveOutcome &outcome() const { return m_outcome; }

    // The unpacked folder, still hidden, once the import is done; empty before, and after place().
    // What it holds may be changed there before it is put in place.
    QString unpackedFolder() const;
    // Puts the unpacked folder at `path` (which must not exist); false with the reason in words.
    bool place(const QString &path, QString *reason);

    // Whether a name under the workspaces folder is that of a staging folder.
    static bool isStagingName(const QString &name);
    // Removes the staging folders a killed run left under `root`; how many there were.
    static int removeLeftovers(const QString &root);

signals:
    // Entries written of all to write; queued from the import's thread.
    void progress(int done, int total);
    void finished();

private:
    void removeStaging();

    QString m_archive;
    QString m_root;
    QString m_staging;
    WorkspaceArchiveLimits m_limits;
    WorkspaceArchiveOutcome m_outcome;
    std::shared_ptr<WorkspaceArchiveControl> m_control;
    QThread *m_thread = nullptr;
    bool m_done = false;
};
