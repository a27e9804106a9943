/*
 * Lets one process at a time hold a data folder, and lets a second start find out whether the
 * holder still responds. acquire() takes the lock file; after it, answer() opens a local server
 * that sends a fixed greeting to each connection. holderAnswers() needs no lock: it derives the
 * same server name from the folder and waits for that greeting.
 */
#include "shell/ProfileLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

const char kAnswer[] = "Vantorel\n";

} // namespace

QString ProfileLock::fileName()
{
    return QStringLiteral("vantorel.lock");
}

ProfileLock::ProfileLock(const QString &dataFolder, QObject *parent)
    : QObject(parent), m_folder(dataFolder), m_path(dataFolder + QLatin1Char('/') + fileName()), m_lock(m_path)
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
    switch (m_lock.error()) {
    case QLockFile::LockFailedError:
        return HeldByAnother;
    case QLockFile::PermissionError:
        m_error = tr("no permission to make %1 there").arg(fileName());
        break;
    default:
        m_error = QFileInfo(m_folder).isDir() ? tr("%1 cannot be made there").arg(fileName())
                                              : tr("the folder is not there");
        break;
    }
    return Failed;
}

void ProfileLock::release()
{
    // The server goes before the lock: closing it removes its socket, which after the unlock could
    // already be that of the next holder.
    delete m_server;
    m_server = nullptr;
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

QString ProfileLock::serverName(const QString &dataFolder)
{
    // Made absolute so that the holder and the one asking get the same name from different working
    // folders.
    const QString folder = QFileInfo(dataFolder).absoluteFilePath();
#ifndef Q_OS_WIN
    // Beside the lock where the path fits a socket's address; a start on the same folder with
    // another temporary folder finds it there.
    const QString beside = folder + QStringLiteral("/vantorel.socket");
    // Counted in encoded bytes, as the system stores the path: the suffix takes 16, so a folder of
    // 83 bytes gives 99 and fits, while one of 84 falls through to the hashed name.
    if (QFile::encodeName(beside).size() < 100)
        return beside;
#endif
    return QStringLiteral("vantorel-")
        + QString::fromLatin1(QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(20));
}

bool ProfileLock::answer()
{
    // Without the lock, removeServer() below could take away the socket of a live holder.
    if (!m_lock.isLocked())
        return false;
    if (m_server)
        return true;
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = serverName(m_folder);
    // One left by a run that died: the lock is ours, so no live run listens there.
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->write(kAnswer);
            socket->flush();
            socket->disconnectFromServer();
        }
    });
    m_server = server;
    return true;
}

ProfileLock::Answer ProfileLock::holderAnswers(const QString &dataFolder, int waitMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName(dataFolder));
    // A timeout means that something is there but does not respond; any other error, such as no
    // server under that name, says nothing about the holder.
    if (!socket.waitForConnected(waitMs))
        return socket.error() == QLocalSocket::SocketTimeoutError ? NoAnswer : Unknown;
    QByteArray heard;
    QElapsedTimer clock;
    clock.start();
    // Being connected proves little, since the system can accept for a frozen process; only the
    // greeting shows that its event loop runs. It may come in pieces, so reading goes on until all
    // 9 bytes, without the closing zero, are in or the time is up.
    while (heard.size() < int(sizeof kAnswer - 1)) {
        const int left = waitMs - int(clock.elapsed());
        if (left <= 0 || !socket.waitForReadyRead(left))
            break;
        heard += socket.readAll();
    }
    return heard.startsWith(kAnswer) ? Answered : NoAnswer;
}
