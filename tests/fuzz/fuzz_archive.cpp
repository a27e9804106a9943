// Any workspace archive on import, into a workspace folder of a scratch profile, as Manage
// Workspaces > Import reads it, from memory. The input is the archive itself when it starts as an
// SQLite database; otherwise it is made into one in memory: the first byte picks the header
// (ours, another version, another program's) and the kind of the files table (a plain table
// with or without a key, a view, a table with a trigger, a computed column, a column added with
// a default), the rest is entries, name and content parted by NUL bytes.
// Oracle: only accepted names land, only inside the folder, each as it was in the archive; every
// entry lands or is named as left out; a refused archive leaves the folder empty with a reason;
// what is not a plain table is refused before it is read; script studies taken out are gone and
// every chart file that was readable stays so; what is imported exports and imports again (one
// input in eight) to the same files.

#include "FuzzSupport.h"

#include "common/FileTree.h"

#include "workspace/WorkspaceArchive.h"
#include "workspace/WorkspaceFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <sqlite3.h>

#include <sanitizer/asan_interface.h>

#include <array>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using Files = QMap<QString, QByteArray>;
using Rows = QList<QPair<QString, QByteArray>>;

enum TableKind { PlainKeyed, Plain, View, Trigger, Computed, AddedDefault, KindCount };

// The archive's bytes, made in a database in memory.
QByteArray makeArchive(int version, int applicationId, TableKind kind, const Rows &rows, QByteArray *fallback)
{
    sqlite3 *db = nullptr;
    fuzz::check(sqlite3_open(":memory:", &db) == SQLITE_OK, "no database in memory");
    const auto exec = [db](const QByteArray &sql) { sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr); };
    exec("PRAGMA application_id = " + QByteArray::number(applicationId));
    exec("PRAGMA user_version = " + QByteArray::number(version));
    const char *insert = "INSERT OR REPLACE INTO files VALUES (?, ?)";
    switch (kind) {
    case PlainKeyed:
        exec("CREATE TABLE files (filename TEXT PRIMARY KEY, content BLOB)");
        break;
    case Plain:
        exec("CREATE TABLE files (filename TEXT, content BLOB)");
        break;
    case View:
        exec("CREATE TABLE data (filename TEXT, content BLOB)");
        exec("CREATE VIEW files AS SELECT filename, content FROM data");
        insert = "INSERT INTO data VALUES (?, ?)";
        break;
    case Trigger:
        exec("CREATE TABLE files (filename TEXT, content BLOB)");
        exec("CREATE TRIGGER grow AFTER INSERT ON files BEGIN SELECT 1; END");
        break;
    case Computed:
        exec("CREATE TABLE files (filename TEXT, raw BLOB, content BLOB GENERATED ALWAYS AS (raw) VIRTUAL)");
        insert = "INSERT INTO files (filename, raw) VALUES (?, ?)";
        break;
    case AddedDefault:
    case KindCount:
        exec("CREATE TABLE files (filename TEXT)");
        insert = "INSERT INTO files VALUES (?)";
        break;
    }
    exec("BEGIN");
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, insert, -1, &statement, nullptr);
    for (const auto &row : rows) {
        if (!statement)
            break;
        const QByteArray name = row.first.toUtf8();
        sqlite3_bind_text(statement, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
        if (sqlite3_bind_parameter_count(statement) > 1)
            sqlite3_bind_blob(statement, 2, row.second.constData(), row.second.size(), SQLITE_TRANSIENT);
        sqlite3_step(statement);
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    exec("COMMIT");
    if (kind == AddedDefault) {
        // Every row reads the one value stored with the schema.
        *fallback = rows.isEmpty() ? QByteArray() : rows.first().second.left(4096);
        exec("ALTER TABLE files ADD COLUMN content BLOB DEFAULT x'" + fallback->toHex() + "'");
    }
    sqlite3_int64 size = 0;
    unsigned char *bytes = sqlite3_serialize(db, "main", &size, 0);
    const QByteArray archive = bytes ? QByteArray(reinterpret_cast<const char *>(bytes), int(size)) : QByteArray();
    sqlite3_free(bytes);
    sqlite3_close(db);
    return archive;
}

// SQLite's memory for the process: blocks kept for reuse in classes of powers of two instead of
// the sanitizer's allocator, which records the whole stack of every one of SQLite's many small
// blocks. What a block holds beyond its size, and a block while it waits, stay poisoned: a read
// past an entry's bytes, or of a statement's memory after it is finalized, is still caught.
class SqliteBlocks
{
public:
    static void install()
    {
        static const bool installed = [] {
            static const sqlite3_mem_methods methods{&allocate, &release, &resize, &sizeOf, &roundUp,
                                                     &start, &stop, nullptr};
            return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
        }();
        (void)installed;
    }

private:
    // Before every block: its class and the size asked for, 16 bytes to keep the alignment.
    struct Header
    {
        qint64 size;
        qint64 kind;
    };
    static constexpr int kinds = 24;
    static constexpr int kept = 512;

    static std::mutex &lock()
    {
        static std::mutex m;
        return m;
    }
    // Never destroyed: the blocks waiting there stay reachable through the leak check at exit.
    static std::array<std::vector<char *>, kinds> &waiting()
    {
        static auto *lists = new std::array<std::vector<char *>, kinds>;
        return *lists;
    }
    static qint64 capacity(int kind) { return qint64(16) << kind; }

    static void *allocate(int size)
    {
        if (size <= 0)
            return nullptr;
        int kind = 0;
        while (kind < kinds && capacity(kind) < size)
            ++kind;
        char *block = nullptr;
        if (kind < kinds) {
            std::lock_guard<std::mutex> hold(lock());
            std::vector<char *> &list = waiting()[kind];
            if (!list.empty()) {
                block = list.back();
                list.pop_back();
            }
        }
        const qint64 room = kind < kinds ? capacity(kind) : size;
        if (!block)
            block = static_cast<char *>(std::malloc(size_t(sizeof(Header) + room)));
        if (!block)
            return nullptr;
        ASAN_UNPOISON_MEMORY_REGION(block, sizeof(Header) + size);
        ASAN_POISON_MEMORY_REGION(block + sizeof(Header) + size, room - size);
        auto *header = reinterpret_cast<Header *>(block);
        header->size = size;
        header->kind = kind;
        return block + sizeof(Header);
    }

    static void release(void *memory)
    {
        if (!memory)
            return;
        char *block = static_cast<char *>(memory) - sizeof(Header);
        const Header header = *reinterpret_cast<Header *>(block);
        if (header.kind < kinds) {
            std::lock_guard<std::mutex> hold(lock());
            std::vector<char *> &list = waiting()[header.kind];
            if (int(list.size()) < kept) {
                if (list.capacity() == 0)
                    list.reserve(kept);
                ASAN_POISON_MEMORY_REGION(block, sizeof(Header) + capacity(int(header.kind)));
                list.push_back(block);
                return;
            }
        }
        ASAN_UNPOISON_MEMORY_REGION(block, sizeof(Header) + header.size);
        std::free(block);
    }

    static void *resize(void *memory, int size)
    {
        if (!memory)
            return allocate(size);
        const int old = sizeOf(memory);
        void *moved = allocate(size);
        if (moved)
            std::memcpy(moved, memory, size_t(qMin(old, size)));
        if (moved)
            release(memory);
        return moved;
    }

    static int sizeOf(void *memory)
    {
        return memory ? int(reinterpret_cast<Header *>(static_cast<char *>(memory) - sizeof(Header))->size) : 0;
    }
    static int roundUp(int size) { return (size + 7) & ~7; }
    static int start(void *) { return SQLITE_OK; }
    static void stop(void *) {}
};

// Small bounds, so that inputs of a few kilobytes reach each of them.
WorkspaceArchiveLimits limits()
{
    WorkspaceArchiveLimits bounds;
    bounds.entries = 40;
    bounds.entrySize = 16 * 1024;
    bounds.totalSize = 48 * 1024;
    bounds.readMilliseconds = 5000;
    return bounds;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    // The scratch profile in memory where there is such a folder: the writer syncs every file.
    static const bool inMemory = [] {
        if (QFileInfo(QStringLiteral("/dev/shm")).isWritable() && qEnvironmentVariableIsEmpty("FUZZ_ON_DISK"))
            qputenv("TMPDIR", "/dev/shm");
        return true;
    }();
    (void)inMemory;
    SqliteBlocks::install();
    fuzz::application();
    const QByteArray input = fuzz::bytes(data, size);
    const QString profile = fuzz::freshFolder();
    const QString workspaces = profile + QStringLiteral("/workspaces");
    const QString folder = workspaces + QStringLiteral("/Imported");
    QDir().mkpath(folder);

    Rows rows;
    QByteArray archive;
    TableKind kind = PlainKeyed;
    QByteArray fallback;
    const bool forged = !input.startsWith("SQLite format 3");
    if (!forged) {
        archive = input;
    } else {
        const int first = input.isEmpty() ? 0 : uchar(input.at(0));
        const int header = first % 4;
        kind = TableKind((first / 4) % KindCount);
        const QList<QByteArray> parts = input.mid(1).split('\0');
        for (int i = 0; i + 1 < parts.size(); i += 2)
            rows.append({QString::fromUtf8(parts.at(i)), parts.at(i + 1)});
        archive = makeArchive(header == 1 ? 2 : 1, header == 2 ? 7 : WorkspaceArchive::applicationId, kind, rows,
                              &fallback);
    }
    const QByteArray archiveBytes = archive;

    const WorkspaceArchiveOutcome outcome = unpackWorkspaceArchiveBytes(archive, folder, limits());
    const int result = outcome.result;
    fuzz::check(archive == archiveBytes, "an import changed the archive");
    fuzz::check(QDir(workspaces).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() == 1,
                "an import wrote beside its folder");
    const QStringList beside = QDir(profile).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    fuzz::check(beside.size() == 1, "an import wrote into the profile", beside.join(QLatin1Char(' ')));
    const Files imported = vantorel::test::fileTree(folder);
    for (const QString &dropped : outcome.dropped) {
        for (const QChar c : dropped)
            fuzz::check(c.unicode() >= 0x20, "a name left out is shown with a control character", dropped);
    }
    if (forged && (kind == View || kind == Trigger || kind == Computed) && result != WorkspaceArchiveIncompatible
        && result != WorkspaceArchiveNotAWorkspace)
        fuzz::check(result == WorkspaceArchiveBeyondBounds && outcome.reason.contains(QStringLiteral("table of files")),
                    "a table that is not plain was read", outcome.reason);
    if (result != WorkspaceArchiveDone) {
        fuzz::check(!workspaceArchiveErrorString(result, QStringLiteral("in.workspace"), folder).isEmpty(),
                    "a refused archive without a reason");
        if (result == WorkspaceArchiveBeyondBounds || result == WorkspaceArchiveUnpackFailed)
            fuzz::check(!outcome.reason.isEmpty(), "a bound without words");
        fuzz::check(imported.isEmpty(), "a refused archive left files");
        return 0;
    }
    fuzz::check(QStringList(imported.keys()) == [&] {
        QStringList names = outcome.written;
        std::sort(names.begin(), names.end());
        return names;
    }(), "the files written are not those said");
    const WorkspaceArchiveLimits bounds = limits();
    fuzz::check(imported.size() <= bounds.entries, "more entries than the bound landed");
    qint64 total = 0;
    for (auto it = imported.cbegin(); it != imported.cend(); ++it) {
        fuzz::check(WorkspaceArchive::isAcceptedEntryName(it.key()), "an entry of a refused name landed", it.key());
        fuzz::check(it.value().size() <= bounds.entrySize, "an entry over the size bound landed");
        total += it.value().size();
        if (forged) {
            bool found = false;
            for (const auto &row : rows)
                found = found || (row.first == it.key() && (kind == AddedDefault ? fallback : row.second) == it.value());
            fuzz::check(found, "an entry landed other than it was in the archive", it.key());
        }
    }
    fuzz::check(total <= bounds.totalSize, "more than the total bound landed");
    if (forged && kind != AddedDefault)
        fuzz::check(outcome.written.size() + outcome.dropped.size() <= rows.size(), "more entries than rows");
    if (forged && kind == Plain)
        fuzz::check(outcome.written.size() + outcome.dropped.size() == rows.size(), "an entry left out without a word");

    // Script studies: the user may have them taken out; then none is left, and every chart file
    // that could be read still can.
    // Only a chart file that names "js" attaches a script study.
    bool named = false;
    for (auto it = imported.cbegin(); it != imported.cend() && !named; ++it)
        named = it.key().endsWith(QStringLiteral(".chart"), Qt::CaseInsensitive) && it.value().contains("js");
    const QStringList scripts = named ? WorkspaceArchive::scriptStudies(folder) : QStringList();
    if (!scripts.isEmpty()) {
        QStringList readable;
        for (auto it = imported.cbegin(); it != imported.cend(); ++it) {
            if (it.key().endsWith(QStringLiteral(".chart"))
                && WorkspaceFolder::unreadable(folder + QLatin1Char('/') + it.key()).isEmpty())
                readable.append(it.key());
        }
        fuzz::check(WorkspaceArchive::removeScriptStudies(folder), "script studies could not be taken out");
        fuzz::check(WorkspaceArchive::scriptStudies(folder).isEmpty(), "a script study is left after taking them out",
                    [&] { return WorkspaceArchive::scriptStudies(folder).join(QLatin1Char(' ')); });
        for (const QString &name : readable) {
            const QString why = WorkspaceFolder::unreadable(folder + QLatin1Char('/') + name);
            fuzz::check(why.isEmpty(), "taking script studies out made a chart file unreadable", why);
        }
    }
    // Export and import again, from the file: the same files. The export goes through Qt's SQL
    // driver and the disk, the cost of some imports: it is tried on one input in eight, picked by
    // its bytes so that a finding replays.
    if (imported.isEmpty() || qHash(input) % 8 != 0)
        return 0;
    const Files before = vantorel::test::fileTree(folder);
    const QString again = profile + QStringLiteral("/again.workspace");
    fuzz::check(exportWorkspaceArchive(folder, again) == WorkspaceArchiveDone, "an imported workspace cannot be exported");
    const QString second = workspaces + QStringLiteral("/Second");
    QDir().mkpath(second);
    fuzz::check(importWorkspaceArchive(again, second) == WorkspaceArchiveDone, "an exported workspace cannot be imported");
    fuzz::check(vantorel::test::fileTree(second) == before, "an exported workspace imports to other files");
    return 0;
}
