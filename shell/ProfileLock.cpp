#include "shell/ProfileLock.h"

QString ProfileLock::fileName()
{
    return QStringLiteral("vantorel.lock");
}

ProfileLock::ProfileLock(const QString &dataFolder, QObject *parent)
    : QObject(parent), m_path(dataFolder + QLatin1Char('/') + fileName()), m_lock(m_path)
{
    // A run may last weeks: only a dead holder makes the lock stale, never its age.
    m_lock.setStaleLockTime(0);
}

ProfileLock::~ProfileLock()
{
    release();
}

ProfileLock::Result ProfileLock::acquire(int waitMs)
{
    if (m_lock.isLocked())
        return Acquired;
    if (m_lock.tryLock(waitMs))
        return Acquired;
    return m_lock.error() == QLockFile::LockFailedError ? HeldByAnother : Failed;
}

void ProfileLock::release()
{
    if (m_lock.isLocked())
        m_lock.unlock();
}

qint64 ProfileLock::holderPid() const
{
    qint64 pid = 0;
    QString hostName;
    QString appName;
    return m_lock.getLockInfo(&pid, &hostName, &appName) ? pid : 0;
}
