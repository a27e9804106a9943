#include "workspace/WorkspaceArchive.h"

#include "workspace/WorkspaceFolder.h"

#include "shell/FileWriter.h"
#include "shell/IniEdit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUuid>
#include <QVariant>

#include <cerrno>

namespace {

// Each call has a connection of its own, closed and removed on every way out.
class Connection
{
public:
    Connection(const QString &path, bool readOnly)
        : m_name(QStringLiteral("workspace-archive-") + QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        if (readOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        m_open = db.open();
    }
    ~Connection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool isOpen() const { return m_open; }
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    bool m_open = false;
};

bool exec(QSqlQuery &query, const QString &statement)
{
    return query.exec(statement);
}

QStringList archivedFiles(const QString &folder)
{
    QStringList names = QDir(folder).entryList({QStringLiteral("*.chart"), QStringLiteral("screenshot.png")},
                                               QDir::Files, QDir::Name | QDir::IgnoreCase);
    // The name filters of QDir match without regard to case on every platform only when asked.
    return names;
}

int writeArchive(const QString &folder, const QString &path)
{
    Connection connection(path, false);
    if (!connection.isOpen())
        return WorkspaceArchiveCannotCreate;
    QSqlDatabase db = connection.database();
    QSqlQuery query(db);
    if (!exec(query, QStringLiteral("PRAGMA application_id = %1;").arg(WorkspaceArchive::applicationId))
        || !exec(query, QStringLiteral("PRAGMA user_version = 1;"))
        || !exec(query, QStringLiteral("CREATE TABLE files (filename TEXT PRIMARY KEY, content BLOB)")))
        return WorkspaceArchiveWriteFailed;
    if (!db.transaction())
        return WorkspaceArchiveWriteFailed;
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO files (filename, content) VALUES (:filename, :content)"))) {
        db.rollback();
        return WorkspaceArchiveWriteFailed;
    }
    for (const QString &name : archivedFiles(folder)) {
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly)) {
            db.rollback();
            return WorkspaceArchiveWriteFailed;
        }
        insert.bindValue(QStringLiteral(":filename"), name);
        insert.bindValue(QStringLiteral(":content"), file.readAll());
        if (!insert.exec()) {
            db.rollback();
            return WorkspaceArchiveWriteFailed;
        }
    }
    return db.commit() ? WorkspaceArchiveDone : WorkspaceArchiveWriteFailed;
}

} // namespace

int exportWorkspaceArchive(const QString &folder, const QString &archive, QString *reason)
{
    const QFileInfo target(archive);
    if (archive.isEmpty() || !target.absoluteDir().exists() || target.isDir()) {
        if (reason)
            *reason = FileWriter::reasonFor(target.isDir() ? EISDIR : ENOENT, target.absoluteFilePath());
        return WorkspaceArchiveCannotCreate;
    }
    // A fresh database in the temporary folder (SQLite writes a file of its own), then put in
    // place whole by the writer: no stale rows of an earlier archive, a failed export leaves the
    // old file whole, a link at the name is written through, and the archive gets the user's
    // usual permissions.
    QTemporaryFile fresh(QDir::tempPath() + QStringLiteral("/vantorel-archive-XXXXXX"));
    if (!fresh.open()) {
        if (reason)
            *reason = QStringLiteral("no scratch file could be made in %1").arg(QDir::toNativeSeparators(QDir::tempPath()));
        return WorkspaceArchiveCannotCreate;
    }
    fresh.close();
    const int result = writeArchive(folder, fresh.fileName());
    if (result != WorkspaceArchiveDone) {
        if (reason)
            *reason = QStringLiteral("the archive could not be made in %1 (is the disk full?)")
                          .arg(QDir::toNativeSeparators(QDir::tempPath()));
        return result;
    }
    QFile made(fresh.fileName());
    if (!made.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = made.errorString();
        return WorkspaceArchiveWriteFailed;
    }
    const QByteArray bytes = made.readAll();
    if (bytes.size() != made.size()) {
        if (reason)
            *reason = QStringLiteral("the archive could not be read back");
        return WorkspaceArchiveWriteFailed;
    }
    const FileWriteResult written = FileWriter::write(target.absoluteFilePath(), bytes);
    if (!written.ok) {
        if (reason)
            *reason = written.reason;
        return WorkspaceArchiveWriteFailed;
    }
    return WorkspaceArchiveDone;
}

int importWorkspaceArchive(const QString &archive, const QString &folder, QString *reason)
{
    // SQLite would create a missing file; there is nothing to import then.
    if (!QFileInfo(archive).isFile())
        return WorkspaceArchiveCannotOpen;
    Connection connection(archive, true);
    if (!connection.isOpen())
        return WorkspaceArchiveCannotOpen;
    QSqlDatabase db = connection.database();
    QSqlQuery query(db);
    // Not a database at all reads as version 0.
    int version = 0;
    if (query.exec(QStringLiteral("PRAGMA user_version")) && query.next())
        version = query.value(0).toInt();
    if (version != 1)
        return WorkspaceArchiveIncompatible;
    int id = 0;
    if (query.exec(QStringLiteral("PRAGMA application_id")) && query.next())
        id = query.value(0).toInt();
    if (id != WorkspaceArchive::applicationId)
        return WorkspaceArchiveNotAWorkspace;
    // Sizes first, so an oversized entry is never read into memory.
    if (!query.exec(QStringLiteral("SELECT filename, length(content) FROM files")))
        return WorkspaceArchiveNotAWorkspace;
    QStringList accepted;
    while (query.next()) {
        const QString name = query.value(0).toString();
        if (WorkspaceArchive::isAcceptedEntryName(name) && query.value(1).toLongLong() <= WorkspaceArchive::maximumEntrySize
            && !accepted.contains(name, Qt::CaseInsensitive))
            accepted.append(name);
    }
    QSqlQuery content(db);
    if (!content.prepare(QStringLiteral("SELECT content FROM files WHERE filename = :filename")))
        return WorkspaceArchiveNotAWorkspace;
    int result = WorkspaceArchiveDone;
    for (const QString &name : qAsConst(accepted)) {
        content.bindValue(QStringLiteral(":filename"), name);
        if (!content.exec() || !content.next())
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        const FileWriteResult written = FileWriter::write(path, content.value(0).toByteArray());
        if (!written.ok) {
            if (reason && result == WorkspaceArchiveDone)
                *reason = QCoreApplication::translate("WorkspaceArchive", "%1: %2")
                              .arg(QDir::toNativeSeparators(path), written.reason);
            result = WorkspaceArchiveUnpackFailed;
        }
    }
    return result;
}

QString workspaceArchiveErrorString(int code, const QString &first, const QString &second)
{
    switch (code) {
    case WorkspaceArchiveCannotOpen:
        return QCoreApplication::translate("WorkspaceArchive", "Unable to open %1").arg(first);
    case WorkspaceArchiveCannotCreate:
        return QCoreApplication::translate("WorkspaceArchive", "Unable to open %1").arg(second);
    case WorkspaceArchiveIncompatible:
        return QCoreApplication::translate("WorkspaceArchive", "Unable to import, incompatible version");
    case WorkspaceArchiveNotAWorkspace:
        return QCoreApplication::translate("WorkspaceArchive", "Unable to import, %1 is not a workspace archive")
            .arg(first);
    case WorkspaceArchiveWriteFailed:
        return QCoreApplication::translate("WorkspaceArchive", "Unable to write %1").arg(second);
    case WorkspaceArchiveUnpackFailed:
        return QCoreApplication::translate("WorkspaceArchive", "Unable to write every file of %1 to %2")
            .arg(first, second);
    default:
        return QCoreApplication::translate("WorkspaceArchive", "Unknown error");
    }
}

namespace WorkspaceArchive {

bool isAcceptedEntryName(const QString &name)
{
    if (name.isEmpty() || name.size() > 200 || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            return false;
    }
    // Names Windows reserves for devices, with any extension.
    static const QRegularExpression reserved(QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (reserved.match(name).hasMatch() || name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return false;
    return name.endsWith(QStringLiteral(".chart"), Qt::CaseInsensitive)
           || name.compare(QStringLiteral("screenshot.png"), Qt::CaseInsensitive) == 0;
}

QStringList scriptStudies(const QString &folder)
{
    QStringList names;
    for (const QString &file : QDir(folder).entryList({QStringLiteral("*.chart")}, QDir::Files, QDir::Name)) {
        // A file Qt cannot read whole (a value in it may throw) attaches nothing: its read
        // sets it aside.
        if (!WorkspaceFolder::unreadable(folder + QLatin1Char('/') + file).isEmpty())
            continue;
        QSettings settings(folder + QLatin1Char('/') + file, QSettings::IniFormat);
        for (const QString &group : {QStringLiteral("indicators"), QStringLiteral("overlays")}) {
            settings.beginGroup(group);
            for (const QString &study : settings.childGroups()) {
                if (settings.value(study + QStringLiteral("/type")).toString() == QLatin1String("js")) {
                    const QString name = settings.value(study + QStringLiteral("/name")).toString();
                    if (!name.isEmpty() && !names.contains(name))
                        names.append(name);
                }
            }
            settings.endGroup();
        }
    }
    return names;
}

bool removeScriptStudies(const QString &folder, QString *reason)
{
    bool ok = true;
    for (const QString &file : QDir(folder).entryList({QStringLiteral("*.chart")}, QDir::Files, QDir::Name)) {
        // Rewritten by Qt, such a file would lose what Qt cannot read; it is left as it came.
        if (!WorkspaceFolder::unreadable(folder + QLatin1Char('/') + file).isEmpty())
            continue;
        IniEdit edit(folder + QLatin1Char('/') + file);
        QSettings &settings = *edit.settings();
        for (const QString &group : {QStringLiteral("indicators"), QStringLiteral("overlays")}) {
            settings.beginGroup(group);
            for (const QString &study : settings.childGroups()) {
                if (settings.value(study + QStringLiteral("/type")).toString() == QLatin1String("js"))
                    settings.remove(study);
            }
            settings.endGroup();
        }
        const FileWriteResult written = edit.commit();
        if (!written.ok && ok && reason)
            *reason = written.reason;
        ok = written.ok && ok;
    }
    return ok;
}

} // namespace WorkspaceArchive
