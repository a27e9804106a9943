#pragma once

#include "common/FileBytes.h"
#include "common/FileSizeLimit.h"

#include "shell/FileOperationHook.h"
#include "shell/FileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <sys/statvfs.h>
#include <unistd.h>

// The table of every writer of the program under faults. A writer row names a writer and the
// file it writes; each runs against every fault, expecting the old file byte for byte (or no
// file when there was none), no stray file beside it, and the reason in words.
namespace vantorel::test {

// Writes the writer's file at `path`: ok, or the reason.
using WriterUnderTest = std::function<FileWriteResult(const QString &path)>;

enum class WriterFault {
    None,           // the writer's content, for the rows below
    FullNoRoom,     // RLIMIT_FSIZE at 0, 1 and 4 KiB: no file may grow past it
    FullOneKiB,
    FullFourKiB,
    SmallDiskFull,  // a small tmpfs filled up, where the machine allows mounting one
    FolderGone,     // the target's folder removed
    LinkAtTarget,   // a link at the target leads to a file elsewhere
    LinkAtScratch,  // a link at the writer's scratch name leads to a file elsewhere
    TargetIsFolder, // a folder where the file would be
    FsyncFails,     // the disk does not take the data (fsync fails): nothing may be put in place
};

inline void addWriterFaultRows(const char *writer)
{
    QTest::addColumn<int>("fault");
    const struct {
        const char *name;
        WriterFault fault;
    } faults[] = {{"full disk, no room", WriterFault::FullNoRoom},
                  {"full disk, 1 KiB", WriterFault::FullOneKiB},
                  {"full disk, 4 KiB", WriterFault::FullFourKiB},
                  {"small full disk", WriterFault::SmallDiskFull},
                  {"folder gone", WriterFault::FolderGone},
                  {"link at the target", WriterFault::LinkAtTarget},
                  {"link at the scratch name", WriterFault::LinkAtScratch},
                  {"target is a folder", WriterFault::TargetIsFolder},
                  {"fsync fails", WriterFault::FsyncFails}};
    for (const auto &row : faults)
        QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(writer), QLatin1String(row.name))))
            << int(row.fault);
}

// A small tmpfs, mounted when the process may (root) and removed with the object.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &at, int kib) : m_path(at)
    {
        QDir().mkpath(at);
        m_mounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                                  QStringLiteral("-o"),
                                                                  QStringLiteral("size=%1k").arg(kib),
                                                                  QStringLiteral("tmpfs"), at})
                    == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_path});
        QDir().rmdir(m_path);
    }
    bool isMounted() const { return m_mounted; }
    // Fills the disk but for about `room` bytes with a file of its own, which stays.
    bool fill(qint64 room)
    {
        QFile filler(m_path + QStringLiteral("/.filler"));
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        const qint64 full = QFileInfo(filler.fileName()).size();
        return ::truncate(QFile::encodeName(filler.fileName()).constData(), qMax<qint64>(0, full - room)) == 0;
    }

private:
    QString m_path;
    bool m_mounted = false;
};

// The entries of a folder, hidden ones too, without the small disk's own filler.
inline QStringList entriesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                               QDir::Name);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}

// What a writer does by design where the plain writer would do otherwise.
struct WriterTraits
{
    bool refusesExisting = false; // a copy never replaces a file (nor a link) of its name
    bool refusesLinks = false;    // a link at the name that leads out of its folder is refused
    bool makesFolder = false;     // the folder is made when missing (the profile's own)
};

// Runs `write` for a file named `name` against `fault` in a fresh folder under `scratch`, over an
// old file (`old`, empty for none), and checks what the row expects.
inline void checkWriterUnderFault(const QString &scratch, const QString &name, const QByteArray &old,
                                  WriterFault fault, const WriterUnderTest &write,
                                  WriterTraits traits = WriterTraits())
{
    QTemporaryDir dir(scratch + QStringLiteral("/writer-XXXXXX"));
    QVERIFY(dir.isValid());
    // What the writer writes when nothing is wrong.
    const QString clean = dir.filePath(QStringLiteral("clean"));
    QVERIFY(QDir().mkpath(clean));
    if (!old.isEmpty())
        writeBytes(clean + QLatin1Char('/') + name, old);
    const FileWriteResult cleanWrite = write(clean + QLatin1Char('/') + name);
    QVERIFY2(cleanWrite.ok, qPrintable(cleanWrite.reason));
    const QByteArray content = bytesOf(clean + QLatin1Char('/') + name);
    QVERIFY(!content.isEmpty());
    QCOMPARE(entriesOf(clean), QStringList{name});

    QString folder = dir.filePath(QStringLiteral("target"));
    std::unique_ptr<SmallDisk> disk;
    if (fault == WriterFault::SmallDiskFull) {
        disk = std::make_unique<SmallDisk>(folder, 64);
        if (!disk->isMounted())
            QSKIP("no small disk can be mounted here (the RLIMIT_FSIZE rows stand in for it)");
    } else {
        QVERIFY(QDir().mkpath(folder));
    }
    const QString path = folder + QLatin1Char('/') + name;
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    const QString victim = elsewhere + QStringLiteral("/victim");
    writeBytes(victim, "not to be touched");
    if (!old.isEmpty() && fault != WriterFault::LinkAtTarget && fault != WriterFault::TargetIsFolder)
        writeBytes(path, old);
    QStringList expected = entriesOf(folder);

    FileWriteResult result;
    switch (fault) {
    case WriterFault::FullNoRoom:
    case WriterFault::FullOneKiB:
    case WriterFault::FullFourKiB: {
        const rlim_t room = fault == WriterFault::FullNoRoom ? 0 : fault == WriterFault::FullOneKiB ? 1024 : 4096;
        FileSizeLimit limit(room);
        QVERIFY(limit.isActive());
        result = write(path);
        if (content.size() > qint64(room)) {
            QVERIFY2(!result.ok, "a write larger than the room left succeeded");
        }
        break;
    }
    case WriterFault::SmallDiskFull:
        QVERIFY(disk->fill(0));
        result = write(path);
        QVERIFY2(!result.ok, "a write to a full disk succeeded");
        break;
    case WriterFault::FolderGone:
        QVERIFY(QDir(folder).removeRecursively());
        result = write(path);
        if (traits.makesFolder) {
            QVERIFY2(result.ok, qPrintable(result.reason));
            QCOMPARE(bytesOf(path), content);
            return;
        }
        QVERIFY2(!result.ok, "a write into a removed folder succeeded");
        QVERIFY2(result.reason.contains(QStringLiteral("gone")), qPrintable(result.reason));
        QVERIFY2(!QFileInfo::exists(folder), "the removed folder was made up again");
        return;
    case WriterFault::LinkAtTarget: {
        const QString linked = elsewhere + QLatin1Char('/') + name;
        writeBytes(linked, old.isEmpty() ? QByteArray("linked") : old);
        QVERIFY(QFile::link(linked, path));
        expected = entriesOf(folder);
        result = write(path);
        if (traits.refusesExisting || traits.refusesLinks) {
            QVERIFY2(!result.ok, "a link at the name that the writer refuses was written through");
            QVERIFY(!result.reason.isEmpty());
            QVERIFY(QFileInfo(path).isSymLink());
            QCOMPARE(bytesOf(linked), old.isEmpty() ? QByteArray("linked") : old);
            QCOMPARE(entriesOf(folder), expected);
            return;
        }
        QVERIFY2(result.ok, qPrintable(result.reason));
        // Written through: the link stays a link, the file it leads to holds the new content.
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(bytesOf(linked), content);
        QCOMPARE(entriesOf(folder), expected);
        QCOMPARE(bytesOf(victim), QByteArray("not to be touched"));
        return;
    }
    case WriterFault::LinkAtScratch:
        QVERIFY(QFile::link(victim, folder + QLatin1Char('/') + FileWriter::scratchName(name)));
        expected = entriesOf(folder);
        if (!expected.contains(name))
            expected.append(name);
        expected.sort();
        result = write(path);
        QVERIFY2(result.ok, qPrintable(result.reason));
        QCOMPARE(bytesOf(victim), QByteArray("not to be touched"));
        QCOMPARE(bytesOf(path), content);
        QCOMPARE(entriesOf(folder), expected);
        return;
    case WriterFault::TargetIsFolder:
        QVERIFY(QDir().mkpath(path));
        writeBytes(path + QStringLiteral("/inside"), "kept");
        expected = entriesOf(folder);
        result = write(path);
        QVERIFY2(!result.ok, "a write over a folder succeeded");
        QVERIFY2(result.reason.contains(QStringLiteral("folder")), qPrintable(result.reason));
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(bytesOf(path + QStringLiteral("/inside")), QByteArray("kept"));
        QCOMPARE(entriesOf(folder), expected);
        return;
    case WriterFault::FsyncFails: {
        // Without its fsync a writer would put a file in place that a power cut could empty.
        struct Restore {
            ~Restore() { FileOperationHook::setFsyncFails(false); }
        } restore;
        FileOperationHook::setFsyncFails(true);
        result = write(path);
        FileOperationHook::setFsyncFails(false);
        QVERIFY2(!result.ok, "a write whose fsync failed succeeded");
        QVERIFY2(result.reason.contains(QStringLiteral("failed to write")), qPrintable(result.reason));
        if (old.isEmpty())
            QVERIFY(!QFileInfo::exists(path));
        else
            QCOMPARE(bytesOf(path), old);
        QCOMPARE(entriesOf(folder), expected);
        return;
    }
    case WriterFault::None:
        return;
    }
    // The full disk rows.
    if (result.ok) {
        QCOMPARE(bytesOf(path), content);
    } else {
        QVERIFY2(result.reason.contains(QStringLiteral("full")), qPrintable(result.reason));
        QVERIFY2(!result.reason.contains(QStringLiteral("Unknown error")), qPrintable(result.reason));
        if (old.isEmpty())
            QVERIFY(!QFileInfo::exists(path));
        else
            QCOMPARE(bytesOf(path), old);
    }
    if (result.ok && !expected.contains(name)) {
        expected.append(name);
        expected.sort();
    }
    QCOMPARE(entriesOf(folder), expected);
}

} // namespace vantorel::test
