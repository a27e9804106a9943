#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

// One running program per user profile: a lock file in the user data folder, held for the
// whole run. A lock left by a process that is gone (a crash, a kill) is taken over; a lock of
// a running process is never taken by age.
class ProfileLock : public QObject
{
    Q_OBJECT

public:
    enum Result { Acquired, HeldByAnother, Failed };

    // The lock file's name inside the user data folder.
    static QString fileName();

    explicit ProfileLock(const QString &dataFolder, QObject *parent = nullptr);
    // Releases the lock when held.
    ~ProfileLock() override;

    // Tries to take the lock, waiting at most waitMs for another holder to let it go.
    Result acquire(int waitMs = 0);
    bool isHeld() const { return m_lock.isLocked(); }
    void release();
    // The process that holds the lock (0 when unknown) and the lock file's path.
    qint64 holderPid() const;
    QString path() const { return m_path; }

private:
    QString m_path;
    QLockFile m_lock;
};
