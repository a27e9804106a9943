#include "scripting/RunningScriptRecord.h"

#include "platform/crashhandler/SignalSafe.h"
#include "shell/ContainedFileRemoval.h"

#include <QFileInfo>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

const char kMark[8] = {'V', 'T', 'R', 'S', 'C', 'R', '3', '\n'};
constexpr int kCrashed = 8;
constexpr int kArmed = 9;
constexpr int kOtherThreadCrashed = 10;
constexpr int kFrozen = 11;
constexpr int kLength = 12;
constexpr int kKind = 16;
constexpr int kOverranLength = RunningScriptRecord::nameAreaSize;
constexpr int kOverran = kOverranLength + 4;
constexpr int kEndedByUser = RunningScriptRecord::fileSize - 1;

// Numbered once per thread: entering a script makes no system call.
std::uintptr_t thisThread()
{
    static thread_local const std::uintptr_t thread = crashhandler::signalsafe::currentThread();
    return thread;
}

quint32 lengthAt(const uchar *bytes)
{
    quint32 length = 0;
    std::memcpy(&length, bytes + kLength, sizeof length);
    return length;
}

} // namespace

QString RunningScriptRecord::LeftOver::culprit() const
{
    if (!found || script.isEmpty())
        return QString();
    // Killed, or the machine went off: a crash handler that would have told is no crash. A
    // script that froze the program is the reason it was killed.
    if (!crashed && !frozen && !endedByUser && crashHandlerArmed)
        return QString();
    return script;
}

QStringList RunningScriptRecord::LeftOver::culprits() const
{
    QStringList all;
    const QString running = culprit();
    if (!running.isEmpty())
        all.append(running);
    for (const QString &name : overran)
        if (!name.isEmpty() && !all.contains(name))
            all.append(name);
    return all;
}

QString RunningScriptRecord::LeftOver::documentCulprit() const
{
    // As for a script: a kill is no crash, unless no crash handler could tell. A freeze is a
    // script's (the watchdog marks only scripts), and the script is named while it runs.
    if (!found || document.isEmpty() || (!crashed && crashHandlerArmed))
        return QString();
    return document;
}

RunningScriptRecord::LeftOver RunningScriptRecord::read(const QString &path)
{
    LeftOver left;
    QFile file(path);
    if (!file.exists())
        return left;
    left.found = true;
    if (!file.open(QIODevice::ReadOnly))
        return left;
    const QByteArray bytes = file.read(fileSize + 1);
    if (bytes.size() != fileSize || std::memcmp(bytes.constData(), kMark, sizeof kMark) != 0)
        return left;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    left.crashed = data[kCrashed] != 0;
    left.crashHandlerArmed = data[kArmed] != 0;
    left.otherThreadCrashed = data[kOtherThreadCrashed] != 0;
    left.frozen = data[kFrozen] != 0;
    left.endedByUser = data[kEndedByUser] != 0;
    const quint32 length = lengthAt(data);
    if (length <= quint32(nameCapacity)) {
        const QString name = QString::fromUtf8(bytes.constData() + headerSize, int(length));
        (data[kKind] == Document ? left.document : left.script) = name;
    }
    quint32 listLength = 0;
    std::memcpy(&listLength, data + kOverranLength, sizeof listLength);
    if (listLength <= quint32(overranCapacity)) {
        // Only names ended by their zero: one cut short by the end of the process is no name.
        const QByteArray list = bytes.mid(kOverran, int(listLength));
        int from = 0;
        for (int end = list.indexOf('\0'); end >= 0; from = end + 1, end = list.indexOf('\0', from)) {
            if (end > from)
                left.overran.append(QString::fromUtf8(list.constData() + from, end - from));
        }
    }
    return left;
}

bool RunningScriptRecord::markEndedByUser(const QString &path, const QString &script)
{
    const QByteArray name = nameOf(script);
    if (name.isEmpty())
        return false;
    // Not through a link: the record's name is a file of its own.
    if (QFileInfo(path).isSymLink())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = file.read(fileSize + 1);
    if (bytes.size() != fileSize || std::memcmp(bytes.constData(), kMark, sizeof kMark) != 0)
        return false;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    if (data[kKind] != Script || lengthAt(data) != quint32(name.size()) || bytes.mid(headerSize, name.size()) != name)
        return false;
    const char ended = 1;
    return file.seek(kEndedByUser) && file.write(&ended, 1) == 1 && file.flush();
}

RunningScriptRecord::RunningScriptRecord(const QString &path) : m_file(path)
{
    // Over whatever the last run left (read() has been asked already): that name is the
    // record's own, and it is removed as it is, a link as a link, then made anew, so that no
    // file a link leads to is emptied.
    const QFileInfo info(path);
    if (info.isSymLink() || info.exists()) {
        if (!ContainedFileRemoval::removeFile(info.absoluteFilePath(), info.absolutePath(), &m_error))
            return;
    }
    // Written out rather than sized, so that the disk has its blocks: a store into a page the
    // disk has no room for would end the process.
    QByteArray empty(fileSize, '\0');
    std::memcpy(empty.data(), kMark, sizeof kMark);
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly)) {
        m_error = m_file.errorString();
        return;
    }
    if (m_file.write(empty) != fileSize || !m_file.flush()) {
        m_error = m_file.errorString();
        removeOwnFile();
        return;
    }
    // Shared: what is stored here is the file's, also after the process ends.
    m_map = m_file.map(0, fileSize);
    if (!m_map) {
        m_error = m_file.errorString();
        removeOwnFile();
    }
}

RunningScriptRecord::~RunningScriptRecord()
{
    if (!m_map)
        return;
    m_file.unmap(m_map);
    m_map = nullptr;
    removeOwnFile();
}

void RunningScriptRecord::removeOwnFile()
{
    m_file.close();
    const QFileInfo info(m_file.fileName());
    ContainedFileRemoval::removeFile(info.absoluteFilePath(), info.absolutePath());
}

volatile char *RunningScriptRecord::crashMark()
{
    return m_map ? reinterpret_cast<volatile char *>(m_map + kCrashed) : nullptr;
}

volatile char *RunningScriptRecord::otherThreadCrashMark()
{
    return m_map ? reinterpret_cast<volatile char *>(m_map + kOtherThreadCrashed) : nullptr;
}

volatile char *RunningScriptRecord::overrunMark()
{
    return m_map ? reinterpret_cast<volatile char *>(m_map + kFrozen) : nullptr;
}

bool RunningScriptRecord::addOverran(const QByteArray &name)
{
    if (!m_map || name.isEmpty() || name.contains('\0'))
        return false;
    const quint32 length = quint32(name.size()) + 1;
    if (m_overranLength + length > quint32(overranCapacity))
        return false;
    // The name and its zero first, then the length that takes them in: a process that ends in
    // between lists the names before it.
    std::memcpy(m_map + kOverran + m_overranLength, name.constData(), name.size());
    m_map[kOverran + m_overranLength + name.size()] = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    m_overranLength += length;
    std::memcpy(m_map + kOverranLength, &m_overranLength, sizeof m_overranLength);
    return true;
}

void RunningScriptRecord::setCrashHandlerArmed(bool armed)
{
    if (m_map)
        m_map[kArmed] = armed ? 1 : 0;
}

std::shared_ptr<void> RunningScriptRecord::reading(RunningScriptRecord *record, const QString &path)
{
    std::shared_ptr<void> scope;
    if (record)
        scope = std::make_shared<Scope>(record, nameOf(path), Document);
    static const QString abortAt = qEnvironmentVariable("VANTOREL_TEST_ABORT_READING");
    if (!abortAt.isEmpty() && QFileInfo(path).fileName() == abortAt)
        std::abort();
    return scope;
}

QByteArray RunningScriptRecord::nameOf(const QString &filePath)
{
    if (filePath.isEmpty())
        return QByteArray();
    const QByteArray name = QFileInfo(filePath).absoluteFilePath().toUtf8();
    return name.size() <= nameCapacity ? name : QByteArray();
}

void RunningScriptRecord::write(const QByteArray &name, Kind kind)
{
    m_current = name;
    m_kind = kind;
    // This thread before its script is named, and none only once no script is: a crash of
    // this thread in between blames no script, or the one it interrupted; never a crash of
    // another thread. The fences keep the compiler to this order.
    if (!name.isEmpty())
        m_thread.store(thisThread(), std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    writeName(name, kind);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (name.isEmpty())
        m_thread.store(0, std::memory_order_relaxed);
}

void RunningScriptRecord::writeName(const QByteArray &name, Kind kind)
{
    if (!m_map)
        return;
    // No name while the bytes change: a process that ends in between names no script rather
    // than a mix of two. The fences keep the compiler to this order; the process's own stores
    // reach the page in it.
    const quint32 none = 0;
    std::memcpy(m_map + kLength, &none, sizeof none);
    const quint32 length = quint32(name.size());
    if (length == 0)
        return;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    m_map[kKind] = uchar(kind);
    std::memcpy(m_map + headerSize, name.constData(), length);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(m_map + kLength, &length, sizeof length);
}

RunningScriptRecord::Scope::Scope(RunningScriptRecord *record, const QByteArray &name, Kind kind) : m_record(record)
{
    if (!record)
        return;
    m_outer = record->m_current;
    m_outerKind = record->m_kind;
    // A nested run of the same script (a study's update and its computation) writes nothing.
    if (name.constData() != m_outer.constData() || name.size() != m_outer.size() || kind != m_outerKind)
        record->write(name, kind);
}

RunningScriptRecord::Scope::~Scope()
{
    if (!m_record)
        return;
    if (m_outer.constData() != m_record->m_current.constData() || m_outer.size() != m_record->m_current.size()
        || m_outerKind != m_record->m_kind)
        m_record->write(m_outer, m_outerKind);
}
