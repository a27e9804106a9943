// Any file as a crash dump waiting to be sent: the check says what is wrong in words, and a
// dump it takes has the minidump signature, and its stream directory and every stream lie
// inside the file; the same bytes over the size limit are too large. The bytes are checked
// from memory through the check a file goes to.

#include "FuzzSupport.h"

#include "telemetry/MinidumpFileCheck.h"

#include <QBuffer>
#include <QHash>
#include <QtEndian>

namespace {

quint32 u32(const QByteArray &b, qint64 at)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(b.constData() + at));
}

bool inside(const QByteArray &b, quint64 offset, quint64 length)
{
    return offset <= quint64(b.size()) && length <= quint64(b.size()) - offset;
}

MinidumpFileCheck::Verdict checkBytes(const QByteArray &dump, qint64 maximumSize)
{
    QBuffer buffer;
    buffer.setData(dump);
    buffer.open(QIODevice::ReadOnly);
    return MinidumpFileCheck::check(&buffer, maximumSize);
}

} // namespace

VANTOREL_FUZZ_APPLICATION_BEFORE_FIRST_INPUT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1024 * 1024)
        return 0;
    const QByteArray dump = fuzz::bytes(data, size);
    const MinidumpFileCheck::Verdict verdict = checkBytes(dump, 1024 * 1024);
    // One input in 64 (by its hash, so a replay does the same) also as a file.
    if (qHash(dump) % 64 == 0) {
        const QString path = fuzz::inputFile(QStringLiteral("crash.dmp"), dump).path;
        fuzz::check(MinidumpFileCheck::check(path, 1024 * 1024) == verdict, "a dump file is judged otherwise than its bytes");
        fuzz::check(fuzz::readFile(path) == dump, "a checked dump was changed");
    }
    if (verdict != MinidumpFileCheck::Valid) {
        fuzz::check(!MinidumpFileCheck::describe(verdict, 1024 * 1024).isEmpty(), "a refused dump without a reason");
        return 0;
    }
    fuzz::check(dump.size() >= 32 && u32(dump, 0) == 0x504d444d, "a dump without the signature is taken");
    const quint32 streams = u32(dump, 8);
    const quint32 directory = u32(dump, 12);
    fuzz::check(inside(dump, directory, quint64(streams) * 12), "a dump whose directory lies outside is taken");
    bool threads = false;
    for (quint32 i = 0; i < streams; ++i) {
        const quint64 entry = quint64(directory) + quint64(i) * 12;
        const quint32 type = u32(dump, qint64(entry));
        const quint32 length = u32(dump, qint64(entry) + 4);
        const quint32 rva = u32(dump, qint64(entry) + 8);
        fuzz::check(type == 0 || inside(dump, rva, length), "a dump with a stream outside is taken");
        threads = threads || type == 3;
    }
    fuzz::check(threads, "a dump without a thread list is taken");
    fuzz::check(checkBytes(dump, dump.size() - 1) == MinidumpFileCheck::TooLarge,
                "a dump over the limit is not too large");
    return 0;
}
