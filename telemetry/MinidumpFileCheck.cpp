/*
 * Decides whether a file is a complete minidump by walking its structure and testing each offset
 * against the file size before the data behind it is used. The path overload settles what the file
 * system can tell, then hands the opened file to the device overload, which goes from header to
 * stream directory to thread list. The first step that fails gives the verdict.
 */
#include "telemetry/MinidumpFileCheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QtEndian>

namespace {

// The minidump format's fixed parts: "MDMP", the format version in the low half of the
// version word, 32 bytes of header, 12 bytes a directory entry, 48 bytes a thread.
constexpr quint32 headerSignature = 0x504d444d;
constexpr quint32 headerVersion = 0xa793;
constexpr qint64 headerSize = 32;
constexpr qint64 directoryEntrySize = 12;
constexpr quint32 threadListStream = 3;
constexpr qint64 threadSize = 48;
// Far more than any writer makes; a larger count is garbage, not a dump.
constexpr quint32 maximumStreams = 4096;

quint32 word(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// size bytes at offset, or an empty array when the file ends before.
QByteArray readAt(QIODevice &file, qint64 offset, qint64 size)
{
    // The sum cannot overflow: callers pass offsets and sizes that come from 32-bit fields or
    // small products. A size of 0 gives an empty array too, so callers cannot tell it from a range
    // outside the file.
    if (offset < 0 || size <= 0 || offset + size > file.size() || !file.seek(offset))
        return QByteArray();
    QByteArray bytes = file.read(size);
    return bytes.size() == size ? bytes : QByteArray();
}

bool inside(qint64 fileSize, quint32 rva, quint32 size)
{
    // Widened before adding, because in 32 bits rva 0xfffffff0 plus size 0x20 would wrap to 0x10
    // and seem to fit. A range that ends exactly at the file's end counts as inside.
    return qint64(rva) + qint64(size) <= fileSize;
}

} // namespace

MinidumpFileCheck::Verdict MinidumpFileCheck::check(const QString &path, qint64 maximumSize)
{
    const QFileInfo info(path);
    // exists() follows links, so a dangling link would look missing; the second test sends it on
    // to NotAFile.
    if (!info.exists() && !info.isSymLink())
        return Missing;
    if (info.isSymLink() || !info.isFile())
        return NotAFile;
    if (info.size() == 0)
        return Empty;
    if (info.size() > maximumSize)
        return TooLarge;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Unreadable;
    return check(&file, maximumSize);
}

MinidumpFileCheck::Verdict MinidumpFileCheck::check(QIODevice *device, qint64 maximumSize)
{
    QIODevice &file = *device;
    const qint64 size = file.size();
    if (size == 0)
        return Empty;
    if (size > maximumSize)
        return TooLarge;
    const QByteArray header = readAt(file, 0, headerSize);
    // Fewer than 32 bytes: a 10-byte file that starts with the signature is a cut dump, one
    // without it is something else.
    if (header.isEmpty())
        return size >= 4 && file.seek(0) && file.read(4) == "MDMP" ? Truncated : NotAMinidump;
    if (word(header, 0) != headerSignature || (word(header, 4) & 0xffff) != headerVersion)
        return NotAMinidump;
    const quint32 streamCount = word(header, 8);
    const quint32 directoryRva = word(header, 12);
    // The limit also bounds the directory read to 4096 * 12 = 49152 bytes.
    if (streamCount == 0 || streamCount > maximumStreams)
        return NotAMinidump;
    const QByteArray directory = readAt(file, directoryRva, qint64(streamCount) * directoryEntrySize);
    if (directory.isEmpty())
        return Truncated;

    bool threads = false;
    for (quint32 i = 0; i < streamCount; ++i) {
        const int at = int(i * directoryEntrySize);
        const quint32 type = word(directory, at);
        const quint32 dataSize = word(directory, at + 4);
        const quint32 rva = word(directory, at + 8);
        if (!inside(size, rva, dataSize))
            return Truncated;
        if (type != threadListStream)
            continue;
        const QByteArray list = readAt(file, rva, dataSize);
        if (list.size() < 4)
            return NoThreads;
        const quint32 count = word(list, 0);
        // Some writers pad the count to eight bytes.
        qint64 first = 4;
        // The count must account for the stream's size exactly, which keeps the loop below inside
        // the list. Two threads take 4 + 96 = 100 bytes, or 104 when padded.
        if (qint64(dataSize) == 8 + qint64(count) * threadSize)
            first = 8;
        else if (qint64(dataSize) != 4 + qint64(count) * threadSize)
            return NotAMinidump;
        for (quint32 t = 0; t < count; ++t) {
            // With first at 4, thread 1 starts at byte 52 and its last field ends at byte 100.
            const int thread = int(first + t * threadSize);
            // The stack's memory (size, rva) and the thread context (size, rva).
            if (!inside(size, word(list, thread + 36), word(list, thread + 32)) ||
                !inside(size, word(list, thread + 44), word(list, thread + 40)))
                return Truncated;
        }
        // No return yet: the streams after this one must still prove to lie inside the file.
        threads = threads || count > 0;
    }
    return threads ? Valid : NoThreads;
}

QString MinidumpFileCheck::describe(Verdict verdict, qint64 maximumSize)
{
    // The lookup context for the translations; changing it would lose the translated texts.
    const char *context = "MinidumpFileCheck";
    switch (verdict) {
    case Valid:
        return QString();
    case Missing:
        return QCoreApplication::translate(context, "the file does not exist");
    case NotAFile:
        return QCoreApplication::translate(context, "it is not a plain file");
    case Unreadable:
        return QCoreApplication::translate(context, "the file cannot be read");
    case Empty:
        return QCoreApplication::translate(context, "the file is empty");
    case TooLarge:
        return QCoreApplication::translate(context, "the file is larger than %1")
            .arg(QLocale().formattedDataSize(maximumSize));
    case NotAMinidump:
        return QCoreApplication::translate(context, "the file is not a minidump");
    case Truncated:
        return QCoreApplication::translate(context, "the file is cut short");
    case NoThreads:
        return QCoreApplication::translate(context, "the minidump holds no threads");
    }
    return QString();
}
