// Any workspace archive on import, into a workspace folder of a scratch profile, as Manage
// Workspaces > Import does it. The input is the archive file itself when it starts as an SQLite
// database; otherwise it is made into one: the first byte picks the header (ours, another
// version, another program's), the rest is entries, name and content parted by NUL bytes.
// Oracle: only accepted names land, only inside the folder, each as it was in the archive; a
// refused archive leaves the folder empty with a reason; script studies taken out are gone and
// every chart file that was readable stays so; what is imported exports and imports again to
// the same files.

#include "FuzzSupport.h"

#include "workspace/WorkspaceArchive.h"
#include "workspace/WorkspaceFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

using Files = QMap<QString, QByteArray>;

void makeArchive(const QString &path, int version, int applicationId, const QList<QPair<QString, QByteArray>> &rows)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz-forge"));
        db.setDatabaseName(path);
        fuzz::check(db.open(), "no scratch database");
        QSqlQuery query(db);
        // No waits for the disk while the archive is made: it is a scratch file.
        query.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        query.exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
        query.exec(QStringLiteral("PRAGMA application_id = %1").arg(applicationId));
        query.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
        query.exec(QStringLiteral("CREATE TABLE files (filename TEXT PRIMARY KEY, content BLOB)"));
        db.transaction();
        for (const auto &row : rows) {
            query.prepare(QStringLiteral("INSERT OR REPLACE INTO files VALUES (?, ?)"));
            query.addBindValue(row.first);
            query.addBindValue(row.second);
            query.exec();
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fuzz-forge"));
}

// Everything under a folder, by path relative to it; links and folders too.
Files contents(const QString &folder)
{
    Files out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString name = QDir(folder).relativeFilePath(path);
        if (info.isSymLink())
            out.insert(name, "<link>");
        else if (info.isDir())
            out.insert(name, "<folder>");
        else
            out.insert(name, fuzz::readFile(path));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    fuzz::application();
    const QByteArray input = fuzz::bytes(data, size);
    const QString profile = fuzz::freshFolder();
    const QString workspaces = profile + QStringLiteral("/workspaces");
    const QString folder = workspaces + QStringLiteral("/Imported");
    QDir().mkpath(folder);
    const QString archive = profile + QStringLiteral("/in.workspace");

    QList<QPair<QString, QByteArray>> rows;
    if (input.startsWith("SQLite format 3")) {
        fuzz::writeFile(archive, input);
    } else {
        const int header = input.isEmpty() ? 0 : uchar(input.at(0)) % 4;
        const QList<QByteArray> parts = input.mid(1).split('\0');
        for (int i = 0; i + 1 < parts.size(); i += 2)
            rows.append({QString::fromUtf8(parts.at(i)), parts.at(i + 1)});
        makeArchive(archive, header == 1 ? 2 : 1, header == 2 ? 7 : WorkspaceArchive::applicationId, rows);
    }
    const QByteArray archiveBytes = fuzz::readFile(archive);

    const int result = importWorkspaceArchive(archive, folder);
    fuzz::check(fuzz::readFile(archive) == archiveBytes, "an import changed the archive");
    fuzz::check(QDir(workspaces).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() == 1,
                "an import wrote beside its folder");
    const QStringList beside = QDir(profile).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    fuzz::check(beside.size() == 2, "an import wrote into the profile", beside.join(QLatin1Char(' ')));
    const Files imported = contents(folder);
    if (result != WorkspaceArchiveDone) {
        fuzz::check(!workspaceArchiveErrorString(result, archive, folder).isEmpty(), "a refused archive without a reason");
        if (result != WorkspaceArchiveUnpackFailed)
            fuzz::check(imported.isEmpty(), "a refused archive left files");
        return 0;
    }
    for (auto it = imported.cbegin(); it != imported.cend(); ++it) {
        fuzz::check(WorkspaceArchive::isAcceptedEntryName(it.key()), "an entry of a refused name landed", it.key());
        fuzz::check(it.value().size() <= WorkspaceArchive::maximumEntrySize, "an entry over the size bound landed");
        if (!rows.isEmpty()) {
            bool found = false;
            for (const auto &row : rows)
                found = found || (row.first == it.key() && row.second == it.value());
            fuzz::check(found, "an entry landed other than it was in the archive", it.key());
        }
    }

    // Script studies: the user may have them taken out; then none is left, and every chart file
    // that could be read still can.
    QStringList readable;
    for (auto it = imported.cbegin(); it != imported.cend(); ++it) {
        if (it.key().endsWith(QStringLiteral(".chart")) && WorkspaceFolder::unreadable(folder + QLatin1Char('/') + it.key()).isEmpty())
            readable.append(it.key());
    }
    const QStringList scripts = WorkspaceArchive::scriptStudies(folder);
    if (!scripts.isEmpty()) {
        fuzz::check(WorkspaceArchive::removeScriptStudies(folder), "script studies could not be taken out");
        fuzz::check(WorkspaceArchive::scriptStudies(folder).isEmpty(), "a script study is left after taking them out",
                    WorkspaceArchive::scriptStudies(folder).join(QLatin1Char(' ')));
        for (const QString &name : readable) {
            const QString why = WorkspaceFolder::unreadable(folder + QLatin1Char('/') + name);
            fuzz::check(why.isEmpty(), "taking script studies out made a chart file unreadable", why);
        }
    }

    // Export and import again: the same files.
    const Files before = contents(folder);
    const QString again = profile + QStringLiteral("/again.workspace");
    fuzz::check(exportWorkspaceArchive(folder, again) == WorkspaceArchiveDone, "an imported workspace cannot be exported");
    const QString second = workspaces + QStringLiteral("/Second");
    QDir().mkpath(second);
    fuzz::check(importWorkspaceArchive(again, second) == WorkspaceArchiveDone, "an exported workspace cannot be imported");
    fuzz::check(contents(second) == before, "an exported workspace imports to other files");
    return 0;
}
