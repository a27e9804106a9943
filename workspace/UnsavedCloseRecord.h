#pragma once

#include <QString>
#include <QVector>

// What a close that nobody could answer (a logout, a shut-down) did with the workspaces it could
// not save, for the next start to tell: kept in a recovery folder, or lost. The file is made at
// start with room for what a close writes, and a close writes into that room without growing
// it, so a full disk does not keep the close from leaving its word.
class UnsavedCloseRecord
{
public:
    struct Entry
    {
        QString workspace;
        // The recovery folder; empty when the workspace's changes could not be kept.
        QString folder;
        // Why the workspace was not saved, and why the recovery failed when it did.
        QString reason;
    };

    // The room a record has; what goes past it is cut.
    static constexpr int size = 4096;

    explicit UnsavedCloseRecord(const QString &path);

    QString path() const { return m_path; }
    // The entries an earlier run left.
    QVector<Entry> read() const;
    // Makes the file empty with its room; false (with the reason) when it cannot be made.
    bool prepare(QString *error = nullptr) const;
    // Adds an entry in the room of the file (made when there is none, as a last chance).
    bool add(const Entry &entry, QString *error = nullptr) const;

private:
    QString m_path;
};
