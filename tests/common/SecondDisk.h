#pragma once

#include "shell/CheckedMove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace vantorel::test {

// Mounts made from here on by this thread are its own: a mount namespace of its own with
// nothing shared back, so nothing is left mounted on the machine whatever becomes of the test.
// False where the process may not (not root, or a container that forbids it).
inline bool enterPrivateMountNamespace()
{
    static const bool entered =
        ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return entered;
}

// A second file system at a folder with a given room: a small tmpfs in the test's own mount
// namespace ("mounted"), or CheckedMove's stand-in that makes renames fail as across file
// systems and writes fail as on a full disk ("simulated"), which runs anywhere.
class SecondDisk
{
public:
    enum Kind { Mounted, Simulated };

    SecondDisk(Kind kind, const QString &at, qint64 room) : m_kind(kind), m_path(QDir::cleanPath(at))
    {
        QDir().mkpath(m_path);
        if (kind == Mounted) {
            if (!enterPrivateMountNamespace()) {
                m_why = QStringLiteral("no mount namespace of its own: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
                return;
            }
            if (::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755")
                != 0) {
                m_why = QStringLiteral("no tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
                return;
            }
            m_mounted = true;
        }
        m_ready = setRoom(room);
    }
    ~SecondDisk()
    {
        if (m_kind == Simulated)
            CheckedMove::setOtherFileSystemForTest(QString());
        else if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    SecondDisk(const SecondDisk &) = delete;
    SecondDisk &operator=(const SecondDisk &) = delete;

    bool isReady() const { return m_ready; }
    QString whyNot() const { return m_why; }
    QString path() const { return m_path; }

    // About `room` bytes left free from now on (the page of a tmpfs is 4 KiB); negative: ample.
    bool setRoom(qint64 room)
    {
        if (m_kind == Simulated) {
            CheckedMove::setOtherFileSystemForTest(m_path, room);
            return true;
        }
        const QString fillerPath = m_path + QStringLiteral("/.filler");
        QFile::remove(fillerPath);
        if (room < 0)
            return true;
        QFile filler(fillerPath);
        if (!filler.open(QIODevice::WriteOnly)) {
            m_why = filler.errorString();
            return false;
        }
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        const qint64 full = QFileInfo(fillerPath).size();
        return ::truncate(QFile::encodeName(fillerPath).constData(), qMax<qint64>(0, full - room)) == 0;
    }

private:
    Kind m_kind;
    QString m_path;
    QString m_why;
    bool m_mounted = false;
    bool m_ready = false;
};

} // namespace vantorel::test
