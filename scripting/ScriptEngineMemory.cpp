#include "scripting/ScriptEngineMemory.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <limits>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// A small file of /proc read whole; empty when there is none. Plain reads: this runs before
// every engine is made, and makes no object of its own.
QByteArray procFile(const char *path)
{
#ifdef Q_OS_UNIX
    QByteArray text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    while (text.size() < 64 * 1024) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, int(n));
    }
    ::close(fd);
    return text;
#else
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QByteArray();
    return file.read(64 * 1024);
#endif
}

// The value of a "Name:   1234 kB" line, in bytes; -1 when it is not there.
qint64 kilobytes(const QByteArray &text, const QByteArray &name)
{
    const int at = text.startsWith(name + ':') ? 0 : text.indexOf('\n' + name + ':');
    if (at < 0)
        return -1;
    const int start = text.indexOf(':', at) + 1;
    const int end = text.indexOf('\n', start);
    QByteArray value = text.mid(start, end < 0 ? -1 : end - start).trimmed();
    if (value.endsWith(" kB"))
        value.chop(3);
    bool ok = false;
    const qint64 n = value.trimmed().toLongLong(&ok);
    return ok ? n * 1024 : -1;
}

std::atomic<ScriptEngineMemory::MachineSource> g_machineSource{nullptr};

} // namespace

void ScriptEngineMemory::setMachineSource(MachineSource source)
{
    g_machineSource.store(source);
}

int ScriptEngineMemory::elementsFor(qint64 bytes)
{
    for (int elements = MostElements; elements >= LeastElements; elements /= 2) {
        if (jsStackFor(elements) <= bytes)
            return elements;
    }
    return 0;
}

ScriptEngineMemory::Machine ScriptEngineMemory::thisMachine()
{
    Machine machine;
#ifdef Q_OS_LINUX
    const QByteArray meminfo = procFile("/proc/meminfo");
    const qint64 ram = kilobytes(meminfo, "MemTotal");
    const qint64 swap = kilobytes(meminfo, "SwapTotal");
    machine.memory = ram > 0 ? ram + std::max<qint64>(swap, 0) : 0;
    bool ok = false;
    machine.overcommit = procFile("/proc/sys/vm/overcommit_memory").trimmed().toInt(&ok);
    if (!ok)
        machine.overcommit = 0;
    if (machine.overcommit == 2) {
        const qint64 limit = kilobytes(meminfo, "CommitLimit");
        const qint64 committed = kilobytes(meminfo, "Committed_AS");
        if (limit >= 0 && committed >= 0)
            machine.commitRoom = std::max<qint64>(limit - committed, 0);
    }
    // The first number of statm is the address space in pages.
    const qint64 pages = procFile("/proc/self/statm").split(' ').value(0).toLongLong();
    machine.addressUsed = pages * qint64(::sysconf(_SC_PAGESIZE));
#endif
#ifdef Q_OS_UNIX
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        machine.addressLimit = qint64(std::min<rlim_t>(limit.rlim_cur, rlim_t(std::numeric_limits<qint64>::max())));
#endif
    return machine;
}

ScriptEngineMemory::Sizes ScriptEngineMemory::plan(const Machine &machine)
{
    qint64 jsRoom = jsStackFor(MostElements);
    qint64 markRoom = MostMarkStack;
    // Unless the kernel grants every mapping, it refuses one larger than memory and swap; a
    // quarter of them is as large a mark stack as the heap they hold can fill.
    if (machine.memory > 0 && machine.overcommit != 1) {
        jsRoom = std::min(jsRoom, machine.memory / 4);
        markRoom = std::min(markRoom, machine.memory / 4);
    }
    // What every mapping is charged against: the address space left under the limit, what
    // strict mode lets still be committed.
    qint64 pool = -1;
    if (machine.addressLimit >= 0)
        pool = std::max<qint64>(machine.addressLimit - machine.addressUsed, 0);
    if (machine.overcommit == 2 && machine.commitRoom >= 0)
        pool = pool < 0 ? machine.commitRoom : std::min(pool, machine.commitRoom);
    if (pool >= 0) {
        if (pool < jsStackFor(LeastElements) + StackSlack + LeastMarkStack + HeapRoom)
            return Sizes();
        // A small share of it, so that every engine's heap, the engines made later and the
        // rest of the program find room too.
        jsRoom = std::min(jsRoom, pool / 64);
        markRoom = std::min(markRoom, pool / 32);
    }
    Sizes sizes;
    sizes.elements = std::max(LeastElements, elementsFor(jsRoom));
    sizes.markStack = std::max(LeastMarkStack, markRoom & ~qint64(0xffff));
    return sizes;
}

bool ScriptEngineMemory::canMap(const Sizes &sizes)
{
#ifdef Q_OS_UNIX
    if (!sizes.usable())
        return false;
    // Writable and private, as the engine maps its stacks: charged as they are.
    const qint64 lengths[] = {sizes.jsStack() + StackSlack, sizes.markStack, HeapRoom};
    void *maps[3] = {MAP_FAILED, MAP_FAILED, MAP_FAILED};
    bool all = true;
    for (int i = 0; i < 3 && all; ++i) {
        maps[i] = ::mmap(nullptr, size_t(lengths[i]), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        all = maps[i] != MAP_FAILED;
    }
    for (int i = 0; i < 3; ++i) {
        if (maps[i] != MAP_FAILED)
            ::munmap(maps[i], size_t(lengths[i]));
    }
    return all;
#else
    return sizes.usable();
#endif
}

ScriptEngineMemory::Sizes ScriptEngineMemory::forNextEngine()
{
    const MachineSource source = g_machineSource.load();
    Sizes sizes = plan(source ? source() : thisMachine());
    while (sizes.usable()) {
        if (canMap(sizes))
            return sizes;
        if (sizes.elements == LeastElements && sizes.markStack == LeastMarkStack)
            break;
        sizes.elements = std::max(LeastElements, sizes.elements / 2);
        sizes.markStack = std::max(LeastMarkStack, (sizes.markStack / 2) & ~qint64(0xffff));
    }
    return Sizes();
}

QString ScriptEngineMemory::shortageText()
{
    return QCoreApplication::translate("ScriptEngineMemory",
                                       "Not run: the script engine ran out of memory (too little is left for another "
                                       "one, which takes %1 MiB at the least). Close some charts or studies, or give "
                                       "the program more memory.")
        .arg((jsStackFor(LeastElements) + StackSlack + LeastMarkStack + HeapRoom) >> 20);
}
