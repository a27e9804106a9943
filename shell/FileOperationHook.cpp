/*
 * Keeps one process-wide set of atomics, filled from the environment at the first call that needs
 * it, and compares a running count with a chosen limit. The fsync and folder functions make the
 * system call first and report to done() only when it succeeded, so a failed call never moves the
 * count. The setters write to the same atomics later and so override what the environment gave.
 */
#include "shell/FileOperationHook.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct State
{
    std::atomic<int> killAfter{0};
    std::atomic<int> kinds{FileOperationHook::AnyKind};
    std::atomic<int> count{0};
    std::atomic<bool> fsyncFails{false};
    // Counting waits for the close.
    std::atomic<bool> waitsForClose{false};
};

// Read once, at the first operation.
State &state()
{
    // Never deleted, so an operation that runs while the program's statics are being destroyed
    // still finds it.
    static State *made = [] {
        auto *s = new State;
        const QByteArray kill = qgetenv("VANTOREL_TEST_KILL_AFTER").trimmed();
        if (!kill.isEmpty()) {
            QByteArray rest = kill;
            if (rest.startsWith("close")) {
                s->waitsForClose = true;
                rest = rest.mid(5);
                if (rest.startsWith('-'))
                    rest = rest.mid(1);
            }
            // "close-rename:3" has become "rename:3" here: renames only, limit 3. "close:3" has
            // become ":3", whose empty kind matches none, so every kind counts.
            const int colon = rest.indexOf(':');
            if (colon >= 0) {
                const QByteArray kind = rest.left(colon);
                if (kind == "rename")
                    s->kinds = FileOperationHook::Rename;
                else if (kind == "fsync")
                    s->kinds = FileOperationHook::Fsync;
                else if (kind == "remove")
                    s->kinds = FileOperationHook::Remove;
                rest = rest.mid(colon + 1);
            }
            s->killAfter = rest.toInt();
        }
        s->fsyncFails = qgetenv("VANTOREL_TEST_FSYNC_FAILS") == "1";
        return s;
    }();
    return *made;
}

} // namespace

void FileOperationHook::done(Kind kind)
{
    State &s = state();
    if (s.waitsForClose || !(s.kinds & kind))
        return;
    // Increment and read are one atomic step, so of several threads exactly one gets the number
    // that equals the limit.
    const int now = ++s.count;
    if (s.killAfter > 0 && now == s.killAfter) {
        // As a crash would: no handler, no flush, nothing more written.
        ::raise(SIGKILL);
        ::_exit(137);
    }
}

int FileOperationHook::fsync(int fd)
{
    if (state().fsyncFails) {
        errno = EIO;
        return -1;
    }
    const int result = ::fsync(fd);
    if (result == 0)
        done(Fsync);
    return result;
}

void FileOperationHook::killAfter(int operations, int kinds)
{
    State &s = state();
    s.waitsForClose = false;
    s.kinds = kinds;
    s.count = 0;
    // The limit goes in last, when the count is already back at zero.
    s.killAfter = operations;
}

int FileOperationHook::count()
{
    return state().count;
}

void FileOperationHook::setFsyncFails(bool fails)
{
    state().fsyncFails = fails;
}

bool FileOperationHook::fsyncFails()
{
    return state().fsyncFails;
}

void FileOperationHook::closeBegins()
{
    State &s = state();
    // Only the first call resets the count; a later one finds the flag down and leaves it running.
    if (s.waitsForClose) {
        s.count = 0;
        s.waitsForClose = false;
    }
}

bool FileOperationHook::makeFolder(const QString &path)
{
    if (QFileInfo::exists(path))
        return QFileInfo(path).isDir();
    const QString parent = QFileInfo(path).absolutePath();
    if (parent != path && !makeFolder(parent))
        return false;
    // Another process may have made the folder since the check above: that is a success too, but
    // not an operation to count.
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0)
        return errno == EEXIST && QFileInfo(path).isDir();
    done(MakeFolder);
    return true;
}

bool FileOperationHook::removeEmptyFolder(const QString &path)
{
    if (::rmdir(QFile::encodeName(path).constData()) != 0)
        return false;
    done(Remove);
    return true;
}

bool FileOperationHook::syncFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Goes through the hook's own fsync, so a folder sync is counted and can be made to fail as
    // well.
    const bool synced = fsync(fd) == 0;
    ::close(fd);
    return synced;
}
