#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

// One running program per user profile: a lock file in the user data folder, held for the
// whole run. A lock left by a process that is gone (a crash, a kill) is taken over; a lock of
// a running process is never taken by age. The holder answers on a local socket from its event
// loop (answer()), so that another start can tell a program that runs from one that is frozen
// (holderAnswers()).
class ProfileLock : public QObject
{
    Q_OBJECT

public:
    enum Result { Acquired, HeldByAnother, Failed };
    // What a start hears from the holder: an answer, none in the time given, or nothing to ask
    // (it takes no questions, or is only starting to).
    enum Answer { Answered, NoAnswer, Unknown };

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
    // Why the last acquire() failed, for the user.
    QString errorString() const { return m_error; }

    // Held: answers other starts from this thread's event loop while the lock is held. False
    // when it cannot (the starts that ask get no answer to weigh).
    bool answer();
    // Whether the holder of the lock of `dataFolder` answers within waitMs.
    static Answer holderAnswers(const QString &dataFolder, int waitMs);

private:
    static QString serverName(const QString &dataFolder);

    QString m_folder;
    QString m_path;
    QLockFile m_lock;
    QString m_error;
    QLocalServer *m_server = nullptr;
};
