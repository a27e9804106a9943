/*
 * Packs the charts and the screenshot of a workspace folder into one SQLite file, and unpacks such
 * a file again within set bounds. Export builds the database in a scratch file, reads it back and
 * hands the bytes to the file writer. Import opens the archive read-only, checks its version, id
 * and table, then goes over the names and sizes before it writes the first entry. Both unpack
 * functions run an ArchiveReader and pass its outcome through finished, which removes new files
 * after a failure. Script studies in unpacked charts can then be listed or removed.
 */
#include "workspace/WorkspaceArchive.h"

#include "shell/ContainedFileRemoval.h"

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
#include <QTextCodec>
#include <QTemporaryFile>
#include <QUuid>
#include <QVariant>

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <sqlite3.h>

#include <cerrno>

namespace {

// Each call has a connection of its own, closed and removed on every way out.
class Connection
{
public:
    // The random name keeps connections apart: addDatabase would replace one whose name is already
    // in use.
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
            // The handle must be gone before removeDatabase, which otherwise warns that the
            // connection is still in use; hence the block of its own.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool isOpen() const { return m_open; }
    // Looks the connection up without opening it. Handles and queries made from the result must be
    // gone before this object is.
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    bool m_open = false;
};

// A text of the archive as it stands: QString::fromUtf8 drops a byte-order mark first, and an
// entry named with one ("\uFEFFa.chart") would land under another name.
QString exactUtf8(const char *bytes, int size)
{
    // MIB 106 is UTF-8. With IgnoreHeader a leading byte-order mark stays in the text as a
    // character.
    static QTextCodec *const codec = QTextCodec::codecForMib(106);
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return codec->toUnicode(bytes, size, &state);
}

bool exec(QSqlQuery &query, const QString &statement)
{
    return query.exec(statement);
}

// Subfolders and hidden files do not match, so they are not archived.
QStringList archivedFiles(const QString &folder)
{
    QStringList names = QDir(folder).entryList({QStringLiteral("*.chart"), QStringLiteral("screenshot.png")},
                                               QDir::Files, QDir::Name | QDir::IgnoreCase);
    // The name filters of QDir match without regard to case on every platform only when asked.
    return names;
}

int writeArchive(const QString &folder, const QString &path)
{
    // Declared first, so the database handle and the queries below are destroyed before the
    // connection is removed.
    Connection connection(path, false);
    if (!connection.isOpen())
        return WorkspaceArchiveCannotCreate;
    QSqlDatabase db = connection.database();
    QSqlQuery query(db);
    // The two numbers mark the file as a workspace archive of version 1; unpack reads the same
    // ones and refuses others.
    if (!exec(query, QStringLiteral("PRAGMA application_id = %1;").arg(WorkspaceArchive::applicationId))
        || !exec(query, QStringLiteral("PRAGMA user_version = 1;"))
        || !exec(query, QStringLiteral("CREATE TABLE files (filename TEXT PRIMARY KEY, content BLOB)")))
        return WorkspaceArchiveWriteFailed;
    // The rows go in under one transaction, so SQLite syncs once and not for each file, and a file
    // that cannot be read or stored rolls back the rows before it.
    if (!db.transaction())
        return WorkspaceArchiveWriteFailed;
    QSqlQuery insert(db);
    // The name goes as its UTF-8 bytes, made text in SQL: bound as text, SQLite drops a
    // byte-order mark's character first, and "\uFEFFa.chart" would be stored as "a.chart".
    if (!insert.prepare(QStringLiteral("INSERT INTO files (filename, content) VALUES (CAST(:filename AS TEXT), :content)"))) {
        db.rollback();
        return WorkspaceArchiveWriteFailed;
    }
    for (const QString &name : archivedFiles(folder)) {
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly)) {
            db.rollback();
            return WorkspaceArchiveWriteFailed;
        }
        insert.bindValue(QStringLiteral(":filename"), name.toUtf8());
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
    // An empty name, a missing folder and a folder at the name itself are refused before any work
    // is done.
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
    // Closed so that SQLite can open it by name. SQLite takes the empty file as a new database,
    // and the file is removed when fresh is destroyed.
    fresh.close();
    // writeArchive has closed its connection when it returns, so the file is complete for the read
    // below.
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
    // readAll returns what it got when it fails half-way, so the length has to tell.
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

namespace {

// Counts 1024 * 1024 bytes as one: 1572864 bytes give "1.5 MB".
QString megabytes(qint64 bytes)
{
    return QCoreApplication::translate("WorkspaceArchive", "%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
}

// An entry's name as a message shows it: quoted, controls as '?', long names cut.
QString shownName(const QString &name)
{
    QString shown;
    for (const QChar c : name.left(80))
        shown += c.unicode() < 0x20 || c.unicode() == 0x7f ? QChar(QLatin1Char('?')) : c;
    // A name of 81 characters shows as its first 80 and an ellipsis.
    if (name.size() > 80)
        shown += QChar(0x2026);
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

// One read of an archive with SQLite's own interface: its time bounded and stopped on request
// through the progress handler, and its schema checked before a row is read.
class ArchiveReader
{
public:
    // The limits are copied, but the control is only pointed to and must outlive the reader. A
    // null control means no cancelling and no progress.
    ArchiveReader(const WorkspaceArchiveLimits &limits, WorkspaceArchiveControl *control)
        : m_limits(limits), m_control(control)
    {
    }
    ~ArchiveReader()
    {
        // SQLite may hand out a connection even when opening failed, and that one has to be closed
        // as well.
        if (m_db)
            sqlite3_close_v2(m_db);
    }

    // Opens the file read-only; false when SQLite cannot.
    bool openFile(const QString &path)
    {
        // Kept for the check in unpack that compares the entries' sum with the archive's own size.
        m_archiveSize = QFileInfo(path).size();
        const QByteArray name = QFile::encodeName(path);
        // Opened without SQLite's mutex, so the connection must be used by one thread at a time.
        if (sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            return false;
        prepareConnection();
        return true;
    }
    // Reads the bytes in place; they outlive the reader.
    bool openBytes(const QByteArray &bytes)
    {
        m_archiveSize = bytes.size();
        // An empty database in memory, whose content the call below replaces with the bytes.
        if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            return false;
        // The const can be dropped because of the read-only flag: SQLite does not write into the
        // buffer, and without a free-on-close flag it does not release it either.
        auto *data = reinterpret_cast<unsigned char *>(const_cast<char *>(bytes.constData()));
        if (sqlite3_deserialize(m_db, "main", data, bytes.size(), bytes.size(), SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
            return false;
        prepareConnection();
        return true;
    }

    WorkspaceArchiveOutcome unpack(const QString &folder);

private:
    void prepareConnection()
    {
        // Nothing of the file's schema runs as trusted code, and the schema cannot be written.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        // Allows values up to one byte over the entry bound; a longer one ends the step with
        // SQLITE_TOOBIG, which failedStep words as the same refusal. The limit is an int, so it is
        // capped at the largest one.
        sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, int(qMin<qint64>(m_limits.entrySize + 1, 0x7fffffff)));
        // Calls onProgress about every 1000 virtual machine instructions, so a single long
        // statement can be stopped too.
        sqlite3_progress_handler(m_db, 1000, &ArchiveReader::onProgress, this);
    }

    // Returning 1 makes SQLite break off the running statement. m_stop keeps the cause, as
    // SQLite's own error would not tell a cancel from the time bound.
    static int onProgress(void *self)
    {
        auto *reader = static_cast<ArchiveReader *>(self);
        if (reader->m_control && reader->m_control->cancelled.load()) {
            reader->m_stop = WorkspaceArchiveCancelled;
            return 1;
        }
        // The running call is added to the calls already finished. A bound of 5000 ms is
        // 5000000000 ns, more than a 32-bit int holds, hence the 64-bit product.
        const qint64 now = reader->m_step.isValid() ? reader->m_step.nsecsElapsed() : 0;
        if (reader->m_spent + now > qint64(reader->m_limits.readMilliseconds) * 1000000) {
            reader->m_stop = WorkspaceArchiveBeyondBounds;
            return 1;
        }
        return 0;
    }

    // A statement, its time counted toward the bound.
    class Statement
    {
    public:
        Statement(ArchiveReader *reader, const char *sql) : m_reader(reader)
        {
            // The first statement reads the schema, which counts as well.
            m_reader->m_step.start();
            // SQL without a statement in it gives SQLITE_OK and a null pointer, so both are asked
            // for.
            m_ok = sqlite3_prepare_v2(reader->m_db, sql, -1, &m_statement, nullptr) == SQLITE_OK && m_statement;
            m_reader->m_spent += m_reader->m_step.nsecsElapsed();
            // An invalid clock means that no call is running. Time spent between steps, such as on
            // writing files, is therefore not counted.
            m_reader->m_step.invalidate();
        }
        // Finalizing null does nothing, so a failed prepare needs no case of its own.
        ~Statement() { sqlite3_finalize(m_statement); }
        bool ok() const { return m_ok; }
        sqlite3_stmt *get() const { return m_statement; }
        // SQLITE_ROW, SQLITE_DONE or an error.
        int step()
        {
            m_reader->m_step.start();
            const int rc = sqlite3_step(m_statement);
            m_reader->m_spent += m_reader->m_step.nsecsElapsed();
            m_reader->m_step.invalidate();
            return rc;
        }
        QString text(int column) const
        {
            // The text is asked for before its length: this call converts the value to UTF-8, and
            // the byte count is then that of the converted text. SQL NULL gives a null string.
            const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
            return bytes ? exactUtf8(bytes, sqlite3_column_bytes(m_statement, column)) : QString();
        }

    private:
        ArchiveReader *m_reader;
        sqlite3_stmt *m_statement = nullptr;
        bool m_ok = false;
    };

    bool cancelled() const { return m_control && m_control->cancelled.load(); }
    // A noted stop wins over the caller's code: an import cancelled while its version is read is
    // told as cancelled, not as incompatible.
    WorkspaceArchiveOutcome stopped(int failed) const
    {
        WorkspaceArchiveOutcome outcome;
        outcome.result = m_stop != 0 ? m_stop : failed;
        if (outcome.result == WorkspaceArchiveBeyondBounds)
            outcome.reason = QCoreApplication::translate("WorkspaceArchive",
                                                         "reading it took longer than %1 seconds, the longest an "
                                                         "import may read")
                                 .arg(m_limits.readMilliseconds / 1000.0);
        return outcome;
    }
    static WorkspaceArchiveOutcome beyond(const QString &reason)
    {
        WorkspaceArchiveOutcome outcome;
        outcome.result = WorkspaceArchiveBeyondBounds;
        outcome.reason = reason;
        return outcome;
    }
    // Why the files table is read not at all, empty when it is a plain table.
    QString tableRefusal();
    QString entryTooLarge(const QString &name, qint64 size) const
    {
        // A null name comes from failedStep, where SQLite refused the value and neither its entry
        // nor its size is known.
        if (name.isNull())
            return QCoreApplication::translate("WorkspaceArchive", "one of its entries holds more than the %1 an entry "
                                                                   "may hold")
                .arg(megabytes(m_limits.entrySize));
        return QCoreApplication::translate("WorkspaceArchive", "its entry %1 holds %2, more than the %3 an entry may hold")
            .arg(shownName(name), megabytes(size), megabytes(m_limits.entrySize));
    }
    QString totalTooLarge() const
    {
        return QCoreApplication::translate("WorkspaceArchive",
                                           "its entries hold more than %1 together, the most an import may write")
            .arg(megabytes(m_limits.totalSize));
    }
    // A failed step: stopped, a value over SQLite's length bound, or damage.
    WorkspaceArchiveOutcome failedStep(int rc) const
    {
        // Without a stop, SQLITE_TOOBIG means a value over the length limit set in
        // prepareConnection. Other errors are told as a file that is no workspace archive.
        if (m_stop == 0 && rc == SQLITE_TOOBIG)
            return beyond(entryTooLarge(QString(), 0));
        return stopped(WorkspaceArchiveNotAWorkspace);
    }
    // SQL function wanted(name): whether the content of that row is read.
    static void wantedFunction(sqlite3_context *context, int, sqlite3_value **values)
    {
        auto *self = static_cast<ArchiveReader *>(sqlite3_user_data(context));
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
        const QString name = text ? exactUtf8(text, sqlite3_value_bytes(values[0])) : QString();
        // Found by the lower-case key, then compared exactly: with "a.chart" wanted, a row named
        // "A.chart" gives 0.
        const auto found = self->m_wanted.constFind(name.toLower());
        sqlite3_result_int(context, found != self->m_wanted.cend() && found.value() == name ? 1 : 0);
    }
    QHash<QString, QString> m_wanted; // by the name in lower case, the name as it is

    WorkspaceArchiveLimits m_limits;
    WorkspaceArchiveControl *m_control;
    sqlite3 *m_db = nullptr;
    qint64 m_archiveSize = 0;
    qint64 m_spent = 0; // nanoseconds inside SQLite

    // Runs only during a call into SQLite; onProgress reads it for the part not yet in m_spent.
    QElapsedTimer m_step;
    // The result code a stop asks for, 0 while there is none.
    int m_stop = 0;
};

// Gives an empty text for a plain table, "-" when there is no single readable table of that name,
// and otherwise words for the user. unpack turns "-" into the result for a file that is no
// workspace archive, and the words into a refusal beyond the bounds.
QString ArchiveReader::tableRefusal()
{
    // SQLite finds a table by its name in any case, so every spelling counts.
    Statement schema(this, "SELECT type, sql FROM sqlite_master WHERE name = 'files' COLLATE NOCASE "
                           "OR (type = 'trigger' AND tbl_name = 'files' COLLATE NOCASE)");
    if (!schema.ok())
        return QStringLiteral("-");
    int tables = 0;
    // Goes on to SQLITE_DONE; a code that is neither that nor a row is an error and must not pass
    // for the end of the list.
    for (int rc = schema.step(); rc != SQLITE_DONE; rc = schema.step()) {
        if (rc != SQLITE_ROW)
            return QStringLiteral("-");
        const QString type = schema.text(0);
        // Runs of white space become single spaces, so "CREATE   VIRTUAL" is found by the prefix
        // test as well.
        const QString sql = schema.text(1).simplified();
        if (type == QLatin1String("view"))
            return QCoreApplication::translate("WorkspaceArchive", "its table of files is a view, which is not read");
        if (type == QLatin1String("trigger"))
            return QCoreApplication::translate("WorkspaceArchive",
                                               "its table of files has triggers, which are not run");
        if (type == QLatin1String("table")) {
            if (sql.startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
                return QCoreApplication::translate("WorkspaceArchive",
                                                   "its table of files is a virtual table, which is not read");
            ++tables;
        }
    }
    // An index named "files" is a row of the schema too, but does not count as a table.
    if (tables != 1)
        return QStringLiteral("-");
    // Hidden columns are those of a virtual table or computed ones.
    Statement columns(this, "SELECT hidden FROM pragma_table_xinfo('files')");
    if (!columns.ok())
        return QStringLiteral("-");
    for (int rc = columns.step(); rc != SQLITE_DONE; rc = columns.step()) {
        if (rc != SQLITE_ROW)
            return QStringLiteral("-");
        if (sqlite3_column_int(columns.get(), 0) != 0)
            return QCoreApplication::translate("WorkspaceArchive",
                                               "its table of files has computed columns, which are not read");
    }
    return QString();
}

// Goes from the cheap checks to the costly read: version, id, schema, names and sizes, then
// contents. The last pass can still fail after files were written, so the callers pass the outcome
// through finished.
WorkspaceArchiveOutcome ArchiveReader::unpack(const QString &folder)
{
    WorkspaceArchiveOutcome outcome;
    // Not a database at all reads as version 0.
    int version = 0;
    {
        Statement query(this, "PRAGMA user_version");
        if (query.ok() && query.step() == SQLITE_ROW)
            version = sqlite3_column_int(query.get(), 0);
    }
    if (m_stop != 0)
        return stopped(WorkspaceArchiveIncompatible);
    // The version is judged before the id, so a file that is no database is told as incompatible
    // and not as something other than a workspace.
    if (version != 1)
        return stopped(WorkspaceArchiveIncompatible);
    int id = 0;
    {
        Statement query(this, "PRAGMA application_id");
        if (query.ok() && query.step() == SQLITE_ROW)
            id = sqlite3_column_int(query.get(), 0);
    }
    if (id != WorkspaceArchive::applicationId)
        return stopped(WorkspaceArchiveNotAWorkspace);
    const QString refusal = tableRefusal();
    // The time bound may end the schema check as well; stopped then puts its code in place of the
    // one given here.
    if (refusal == QLatin1String("-") || m_stop != 0)
        return stopped(WorkspaceArchiveNotAWorkspace);
    if (!refusal.isEmpty())
        return beyond(refusal);

    // Names and sizes first, so nothing is written of an archive beyond a bound.
    QSet<QString> seen;
    qint64 total = 0;
    {
        Statement sizes(this, "SELECT filename, length(content) FROM files");
        if (!sizes.ok())
            return stopped(WorkspaceArchiveNotAWorkspace);
        int count = 0;
        for (int rc = sizes.step(); rc != SQLITE_DONE; rc = sizes.step()) {
            if (rc != SQLITE_ROW)
                return failedStep(rc);
            // Counts refused names too, so an archive full of them also ends at the bound.
            if (++count > m_limits.entries)
                return beyond(QCoreApplication::translate("WorkspaceArchive",
                                                          "it holds more than %1 entries, the most an archive may "
                                                          "hold")
                                  .arg(m_limits.entries));
            const QString name = sizes.text(0);
            const qint64 size = sqlite3_column_int64(sizes.get(), 1);
            QString why = WorkspaceArchive::entryNameRefusal(name);
            // In lower case, since "A.chart" and "a.chart" would be one file where the file system
            // ignores case. The first row is kept and the second is listed as dropped.
            const QString key = name.toLower();
            if (why.isEmpty() && seen.contains(key))
                why = QCoreApplication::translate("WorkspaceArchive", "a second entry of that name");
            if (!why.isEmpty()) {
                // A dropped entry does not fail the import, and its size does not count toward the
                // total.
                outcome.dropped.append(QStringLiteral("%1 (%2)").arg(shownName(name), why));
                continue;
            }
            seen.insert(key);
            if (size > m_limits.entrySize)
                return beyond(entryTooLarge(name, size));
            // Compared after each row, so the sum ends at the first row that takes it past the
            // bound. NULL content counts as 0.
            total += qMax<qint64>(size, 0);
            if (total > m_limits.totalSize)
                return beyond(totalTooLarge());
            m_wanted.insert(key, name);
        }
    }
    // With a ratio of 10, an archive of 1 MB could hold at most 10 MB. SQLite stores contents
    // uncompressed, so a whole archive is normally larger than the sum of its entries.
    if (total > qint64(m_limits.ratio) * qMax<qint64>(m_archiveSize, 1))
        return beyond(QCoreApplication::translate("WorkspaceArchive",
                                                  "its entries hold %1 together, more than %2 times the archive's "
                                                  "own %3")
                          .arg(megabytes(total), QString::number(m_limits.ratio), megabytes(m_archiveSize)));

    // Then the contents, in one pass, of the entries wanted only; each is checked again as it
    // is read (a text's length counts characters, not bytes).
    if (sqlite3_create_function(m_db, "vantorel_wanted", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, this,
                                &ArchiveReader::wantedFunction, nullptr, nullptr)
        != SQLITE_OK)
        return stopped(WorkspaceArchiveNotAWorkspace);
    // The CASE leaves the content out for rows that are not wanted, so a large entry under a
    // refused name is not loaded.
    Statement contents(this, "SELECT filename, CASE WHEN vantorel_wanted(filename) THEN content END FROM files");
    if (!contents.ok())
        return stopped(WorkspaceArchiveNotAWorkspace);
    // Taken before the loop, as m_wanted loses each entry that is handled.
    const int wanted = m_wanted.size();
    qint64 written = 0;
    if (m_control && m_control->progress)
        m_control->progress(0, wanted);
    // Ends once as many files are written as were wanted, even if rows remain.
    for (int rc = contents.step(); rc != SQLITE_DONE && outcome.written.size() < wanted; rc = contents.step()) {
        if (rc != SQLITE_ROW)
            return failedStep(rc);
        const QString name = contents.text(0);
        const auto found = m_wanted.find(name.toLower());
        if (found == m_wanted.end() || found.value() != name)
            continue;
        // A name is used once: a second row with the same name no longer finds it and is passed
        // over.
        m_wanted.erase(found);
        if (m_control && m_control->beforeEntry)
            m_control->beforeEntry(outcome.written.size());
        // Asked here as well, since the progress handler does not run while files are written.
        if (cancelled()) {
            outcome.result = WorkspaceArchiveCancelled;
            return outcome;
        }
        const int size = sqlite3_column_bytes(contents.get(), 1);
        const auto *data = static_cast<const char *>(sqlite3_column_blob(contents.get(), 1));
        // Summed again from the bytes read, because the first pass counted a text in characters:
        // 10 characters of two bytes each count as 10 there and as 20 here.
        written += size;
        if (size > m_limits.entrySize)
            return beyond(entryTooLarge(name, size));
        if (written > m_limits.totalSize)
            return beyond(totalTooLarge());
        const QString path = folder + QLatin1Char('/') + name;
        // The pointer is null for SQL NULL and for an empty blob; both become an empty file.
        const FileWriteResult result = FileWriter::write(path, QByteArray(data ? data : "", size));
        if (!result.ok) {
            outcome.result = WorkspaceArchiveUnpackFailed;
            outcome.reason =
                QCoreApplication::translate("WorkspaceArchive", "%1: %2").arg(QDir::toNativeSeparators(path), result.reason);
            return outcome;
        }
        outcome.written.append(name);
        if (m_control && m_control->progress)
            m_control->progress(outcome.written.size(), wanted);
    }
    if (m_stop != 0)
        return stopped(WorkspaceArchiveBeyondBounds);
    return outcome;
}

// Takes back what a failed import wrote into the folder.
WorkspaceArchiveOutcome finished(WorkspaceArchiveOutcome outcome, const QString &folder, const QStringList &before)
{
    if (outcome.result == WorkspaceArchiveDone)
        return outcome;
    // Never the working folder: an empty folder name lists it.
    if (!folder.isEmpty()) {
        // Listed with the same filters as the names before the import, or a hidden file that was
        // there already would look new.
        const QStringList now = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : now) {
            // Only names that were not there before are removed; a file that an entry replaced
            // stays.
            if (!before.contains(name))
                ContainedFileRemoval::removeFile(folder + QLatin1Char('/') + name, folder);
        }
    }
    // The files of this list were just taken back, so a failed outcome names none as written.
    outcome.written.clear();
    return outcome;
}

} // namespace

WorkspaceArchiveOutcome unpackWorkspaceArchive(const QString &archive, const QString &folder,
                                               const WorkspaceArchiveLimits &limits, WorkspaceArchiveControl *control)
{
    WorkspaceArchiveOutcome outcome;
    // SQLite would create a missing file; there is nothing to import then.
    if (!QFileInfo(archive).isFile()) {
        outcome.result = WorkspaceArchiveCannotOpen;
        return outcome;
    }
    // Taken before the first write, as finished finds the new files by comparing with it.
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    ArchiveReader reader(limits, control);
    if (!reader.openFile(archive)) {
        outcome.result = WorkspaceArchiveCannotOpen;
        return outcome;
    }
    return finished(reader.unpack(folder), folder, before);
}

WorkspaceArchiveOutcome unpackWorkspaceArchiveBytes(const QByteArray &archive, const QString &folder,
                                                    const WorkspaceArchiveLimits &limits,
                                                    WorkspaceArchiveControl *control)
{
    WorkspaceArchiveOutcome outcome;
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    ArchiveReader reader(limits, control);
    if (archive.isEmpty() || !reader.openBytes(archive)) {
        // An empty file reads as a database of no tables, version 0.
        outcome.result = archive.isEmpty() ? WorkspaceArchiveIncompatible : WorkspaceArchiveCannotOpen;
        return outcome;
    }
    return finished(reader.unpack(folder), folder, before);
}

// A short form that passes on the code and the reason; a caller who wants the dropped names uses
// unpackWorkspaceArchive.
int importWorkspaceArchive(const QString &archive, const QString &folder, QString *reason)
{
    const WorkspaceArchiveOutcome outcome = unpackWorkspaceArchive(archive, folder);
    if (reason)
        *reason = outcome.reason;
    return outcome.result;
}

// Twelve names with ten shown give ten lines and then "and 2 more"; a list of ten or fewer gives
// just its own lines.
QString workspaceArchiveDroppedText(const QStringList &dropped, int shown)
{
    QStringList lines = dropped.mid(0, shown);
    if (dropped.size() > shown)
        lines.append(QCoreApplication::translate("WorkspaceArchive", "and %1 more").arg(dropped.size() - shown));
    return lines.join(QLatin1Char('\n'));
}

// For an import, first is the archive and second the folder; for an export, second is the archive.
// The code for success has no words of its own and falls to the default.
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
    case WorkspaceArchiveBeyondBounds:
        return QCoreApplication::translate("WorkspaceArchive", "Unable to import %1").arg(first);
    case WorkspaceArchiveCancelled:
        return QCoreApplication::translate("WorkspaceArchive", "The import of %1 was cancelled").arg(first);
    default:
        return QCoreApplication::translate("WorkspaceArchive", "Unknown error");
    }
}

namespace WorkspaceArchive {

bool isAcceptedEntryName(const QString &name)
{
    return entryNameRefusal(name).isEmpty();
}

// The first check that fails gives the reason, so the order decides which words the user sees. A
// name that passes is a single name with no folder part, and so lands directly in the target
// folder.
QString entryNameRefusal(const QString &name)
{
    const auto why = [](const char *text) { return QCoreApplication::translate("WorkspaceArchive", text); };
    if (name.isEmpty())
        return why("no name");
    // In "c:a.chart" the second character gives it away: Windows reads that as a path on drive c.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return why("a path, not a plain name");
    // Covers ".." and a bare ".chart" as well.
    if (name.startsWith(QLatin1Char('.')))
        return why("a hidden name");
    if (name.size() > 200)
        return why("a name longer than 200 characters");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || QStringLiteral(":*?\"<>|").contains(c))
            return why("a character no file name may hold");
    }
    // Names Windows reserves for devices, with any extension.
    static const QRegularExpression reserved(QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // "con.chart" is refused but "console.chart" is not, as only a dot or the end may follow the
    // device name.
    if (reserved.match(name).hasMatch())
        return why("a name Windows reserves");
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return why("a name that ends in a dot or a space");
    // Case does not matter here, so "A.CHART" and "Screenshot.PNG" are accepted.
    if (!name.endsWith(QStringLiteral(".chart"), Qt::CaseInsensitive)
        && name.compare(QStringLiteral("screenshot.png"), Qt::CaseInsensitive) != 0)
        return why("neither a chart nor the screenshot");
    return QString();
}

// Gives each name once, in the order first met over the charts sorted by name. A script study
// without a name is left out.
QStringList scriptStudies(const QString &folder)
{
    QStringList names;
    for (const QString &file : QDir(folder).entryList({QStringLiteral("*.chart")}, QDir::Files, QDir::Name)) {
        // A file Qt cannot read whole (a value in it may throw) attaches nothing: its read
        // sets it aside.
        if (!WorkspaceFolder::unreadable(folder + QLatin1Char('/') + file).isEmpty())
            continue;
        QSettings settings(folder + QLatin1Char('/') + file, QSettings::IniFormat);
        // Each study is a child group, so the type of a study "1" is read from indicators/1/type.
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

// Goes on after a chart that cannot be written, so the others still lose their script studies. The
// result is then false, with the reason of the first failure.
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
            // childGroups returns a list of its own, so removing a group does not disturb the
            // loop.
            for (const QString &study : settings.childGroups()) {
                // Removing the group's name takes every key below it too.
                if (settings.value(study + QStringLiteral("/type")).toString() == QLatin1String("js"))
                    settings.remove(study);
            }
            settings.endGroup();
        }
        // A chart whose studies were all script studies is still a chart: left without a key,
        // its file would be taken for an empty one and set aside at the read. It keeps the
        // symbol and interval the read takes from it, none as before.
        if (settings.allKeys().isEmpty()) {
            settings.setValue(QStringLiteral("chart/symbol"), QString());
            settings.setValue(QStringLiteral("chart/interval"), QString());
        }
        const FileWriteResult written = edit.commit();
        // ok is still true only at the first failure, so later ones do not overwrite its reason.
        if (!written.ok && ok && reason)
            *reason = written.reason;
        ok = written.ok && ok;
    }
    return ok;
}

} // namespace WorkspaceArchive
