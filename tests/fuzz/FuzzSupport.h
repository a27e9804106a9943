#pragma once

// What every fuzz target shares: one application object per process, a scratch folder away
// from the user's files, quiet Qt messages, and the oracle's failure, which ends the run as a
// crash does so that libFuzzer keeps the input.

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>

namespace fuzz {

inline void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "fatal: %s\n", qPrintable(message));
        std::abort();
    }
}

// Where the scratch folder goes: memory (/dev/shm) where there is one, as a target writes
// files for every input and the program's writer syncs each to the disk, which costs more
// than the read it feeds; FUZZ_SCRATCH names another place.
inline QString scratchBase()
{
    const QString named = qEnvironmentVariable("FUZZ_SCRATCH");
    if (!named.isEmpty())
        return named;
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    if (shm.isDir() && shm.isWritable())
        return shm.filePath();
    return QDir::tempPath();
}

// A scratch folder for the process; HOME, the XDG folders and the temporary folder (the
// scratch copies of the settings check) point into it before the application starts, so
// nothing a target does reaches the real profile. It goes at a normal exit.
inline const QString &scratch()
{
    static QTemporaryDir *dir = [] {
        auto *d = new QTemporaryDir(scratchBase() + QStringLiteral("/vantorel-fuzz-XXXXXX"));
        std::atexit([] { delete dir; });
        const QByteArray home = d->path().toLocal8Bit();
        QDir().mkpath(d->path() + QStringLiteral("/tmp"));
        qputenv("TMPDIR", home + "/tmp");
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", home + "/config");
        qputenv("XDG_CACHE_HOME", home + "/cache");
        qputenv("XDG_DATA_HOME", home + "/data");
        qputenv("XDG_RUNTIME_DIR", home + "/runtime");
        QDir().mkpath(d->path() + QStringLiteral("/runtime"));
        QFile::setPermissions(d->path() + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return d;
    }();
    static const QString path = dir->path();
    return path;
}

// The application object (widgets, offscreen), made once.
inline QApplication &application()
{
    static QApplication *app = [] {
        scratch();
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("FUZZ_VERBOSE"))
            qInstallMessageHandler(quietMessages);
        static int argc = 1;
        static char name[] = "fuzz";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

// What the inputs before left for the event loop, which a target never runs: Qt keeps posted
// events (layout and update requests, deferred deletes) in one list per thread, and every
// object deleted with events still posted walks that whole list, so unsent events make each
// input slower than the last. Called between inputs, when no object of an input is left.
inline void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A fresh, empty folder for one input, under a new name each time (Qt caches INI files by
// path, and a file rewritten within the same millisecond at the same size would be read from
// the cache); the previous input's folder goes.
inline QString freshFolder()
{
    static int count = 0;
    static QString last;
    // A walk of the file system's own, deepest first: Qt's walk costs some of the inputs that
    // write most of their cost.
    const auto removeOne = [](const char *path, const struct stat *, int, struct FTW *) { return ::remove(path); };
    if (!last.isEmpty()
        && ::nftw(QFile::encodeName(last).constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS) != 0)
        QDir(last).removeRecursively();
    last = scratch() + QStringLiteral("/case-") + QString::number(++count);
    QDir().mkpath(last);
    return last;
}

inline bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? file.readAll() : QByteArray();
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

// The oracle failed: say what, and end as a crash (libFuzzer keeps the input).
[[noreturn]] inline void fail(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "oracle failed: %s\n%s\n", what, qPrintable(detail));
    std::fflush(stderr);
    std::abort();
}

inline void check(bool ok, const char *what, const QString &detail = QString())
{
    if (!ok)
        fail(what, detail);
}

// The same with the detail made only where the check fails: a detail that shows whole texts
// costs as much as the input's own work.
template <typename Detail, typename = std::enable_if_t<std::is_invocable_r_v<QString, Detail>>>
inline void check(bool ok, const char *what, Detail &&detail)
{
    if (!ok)
        fail(what, detail());
}

// A folder of the process, made once, for the files a target rewrites in place at every input.
inline const QString &inPlaceFolder()
{
    static const QString folder = [] {
        const QString f = scratch() + QStringLiteral("/in-place");
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

// Sets the time of change of the file at path one second past the last one set. Qt keeps INI
// files it has read by path and takes one again unread when its size and time of change (in ms)
// are the same: a file rewritten in place (by a target, or by the program in place of the last
// input's) must never look unchanged.
inline bool newStamp(const QString &path)
{
    static qint64 stamp = 1000000000; // 2001, and one second more at each write
    ++stamp;
    const struct timespec times[2] = {{time_t(stamp), 0}, {time_t(stamp), 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Writes `data` to the file at path in place (no scratch file, no sync: a target's own file in
// memory), with a new time of change.
inline bool rewriteFile(const QString &path, const QByteArray &data)
{
    return writeFile(path, data) && newStamp(path);
}

// The path of a file named `name` in inPlaceFolder().
inline QString inPlacePath(const QString &name)
{
    return inPlaceFolder() + QLatin1Char('/') + name;
}

// The path of a file in inPlaceFolder() that holds `text`, for a reader that takes a path: the
// file is rewritten in place at every input, no folder is made or removed.
inline QString inPlaceFile(const QString &name, const QByteArray &text)
{
    application();
    settle();
    const QString path = inPlacePath(name);
    check(rewriteFile(path, text), "no scratch file");
    return path;
}

// The set-up of a target that reads one file: the application, a fresh folder for the input
// and the input written there under `name`.
struct InputFile
{
    QString folder;
    QString path;
};

inline InputFile inputFile(const QString &name, const QByteArray &text)
{
    application();
    settle();
    InputFile input;
    input.folder = freshFolder();
    input.path = input.folder + QLatin1Char('/') + name;
    check(writeFile(input.path, text), "no scratch file");
    return input;
}

} // namespace fuzz

// A target's libFuzzer start: the application made before the first input, so that no input is
// taken for slow for its making.
#define VANTOREL_FUZZ_APPLICATION_BEFORE_FIRST_INPUT                                              \
    extern "C" int LLVMFuzzerInitialize(int *, char ***)                                           \
    {                                                                                              \
        fuzz::application();                                                                       \
        return 0;                                                                                  \
    }
