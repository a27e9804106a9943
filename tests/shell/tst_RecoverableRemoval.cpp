#include "common/FileBytes.h"
#include "common/SecondDisk.h"
#include "common/TestMain.h"

#include "shell/Folders.h"
#include "shell/RecoverableRemoval.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrl>

#include <unistd.h>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vantorel::test;

namespace {

// What a removal takes: a script of 2,301 bytes, a folder of scripts (one in a sub-folder, one a
// link) or a watch list of 18,000 bytes, made at `path`.
void makeEntry(const QString &kind, const QString &path)
{
    const auto text = [](int size, char seed) {
        QByteArray bytes(size, ' ');
        for (int i = 0; i < size; ++i)
            bytes[i] = char('a' + (seed + i * 7 + i / 61) % 26);
        return bytes;
    };
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path + "/older"));
        writeBytes(path + "/s1.js", text(2301, 1));
        writeBytes(path + "/s2.js", text(2301, 2));
        writeBytes(path + "/older/s3.js", text(2301, 3));
        QVERIFY(QFile::link("s1.js", path + "/latest.js"));
    } else {
        writeBytes(path, kind == QLatin1String("script") ? text(2301, 4) : text(18000, 5));
    }
}

// Everything of a file or folder: each entry's bytes, a link's target, a folder's mark.
QMap<QString, QByteArray> contentOf(const QString &path)
{
    QMap<QString, QByteArray> content;
    const QFileInfo top(path);
    if (!top.exists() && !top.isSymLink())
        return content;
    if (!top.isDir()) {
        content.insert(QString(), bytesOf(path));
        return content;
    }
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = entry.mid(path.size() + 1);
        if (info.isSymLink()) {
            // The link as written, not where it leads from here.
            QByteArray target(4096, '\0');
            const ssize_t length = ::readlink(QFile::encodeName(entry).constData(), target.data(), size_t(target.size()));
            content.insert(name, "link to " + target.left(int(qMax<ssize_t>(length, 0))));
        }
        else if (info.isDir())
            content.insert(name, "folder");
        else
            content.insert(name, bytesOf(entry));
    }
    return content;
}

QStringList entriesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QString trashFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
}

} // namespace

// The removal that can come back: by the trash or the profile's deleted folder, never from
// outside its folder, and the deleted folder kept for 30 days.
class tst_RecoverableRemoval : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QDir(RecoverableRemoval::deletedFolder()).removeRecursively();
        QDir(trashFolder()).removeRecursively();
    }
    void cleanup() { RecoverableRemoval::setTrashEnabled(true); }

    void refusesWhatLiesOutsideItsFolder_data()
    {
        QTest::addColumn<bool>("trash");
        QTest::newRow("trash") << true;
        QTest::newRow("deleted folder") << false;
    }
    void refusesWhatLiesOutsideItsFolder()
    {
        QFETCH(bool, trash);
        RecoverableRemoval::setTrashEnabled(trash);
        QTemporaryDir dir;
        QDir().mkpath(dir.path() + "/lists");
        writeBytes(dir.path() + "/mine.txt", "mine");
        QString error;
        QVERIFY(!RecoverableRemoval::remove(dir.path() + "/mine.txt", dir.path() + "/lists", &error).isValid());
        QVERIFY(!error.isEmpty());
        QVERIFY(!RecoverableRemoval::remove(dir.path() + "/lists/../mine.txt", dir.path() + "/lists").isValid());
        QVERIFY(!RecoverableRemoval::remove(QString(), dir.path() + "/lists").isValid());
        QVERIFY(!RecoverableRemoval::remove(dir.path() + "/lists/none", dir.path() + "/lists").isValid());
        QCOMPARE(bytesOf(dir.path() + "/mine.txt"), QByteArray("mine"));
    }

    // Undo never puts a removed file over one made since under its name.
    void undoLeavesANewFileOfItsNameAlone_data() { refusesWhatLiesOutsideItsFolder_data(); }
    void undoLeavesANewFileOfItsNameAlone()
    {
        QFETCH(bool, trash);
        RecoverableRemoval::setTrashEnabled(trash);
        QTemporaryDir dir;
        writeBytes(dir.path() + "/a.js", "old");
        QString error;
        const RecoverableRemoval::Removed removed = RecoverableRemoval::remove(dir.path() + "/a.js", dir.path(), &error);
        QVERIFY2(removed.isValid(), qPrintable(error));
        QCOMPARE(removed.inTrash, trash);
        QCOMPARE(bytesOf(removed.keptAt), QByteArray("old"));
        writeBytes(dir.path() + "/a.js", "new");
        QVERIFY(!RecoverableRemoval::undo(removed, &error));
        QVERIFY(error.contains("exists again"));
        QCOMPARE(bytesOf(dir.path() + "/a.js"), QByteArray("new"));
        QCOMPARE(bytesOf(removed.keptAt), QByteArray("old"));
        QVERIFY(QFile::remove(dir.path() + "/a.js"));
        QVERIFY(RecoverableRemoval::undo(removed, &error));
        QCOMPARE(bytesOf(dir.path() + "/a.js"), QByteArray("old"));
    }

    // A removal to a trash on a second file system with 0, 4 KiB, 20 KiB and ample room: the
    // script, folder or watch list is whole in the trash, in the deleted folder or still in its
    // place, the words say which and why, and nothing is left half: no cut copy, no note of the
    // trash without its file. Undo brings it back whole.
    void aRemovalToAnotherDiskIsWholeWhereItIsSaidToBe_data()
    {
        QTest::addColumn<int>("disk");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("room");
        QTest::addColumn<bool>("deletedBlocked");
        QTest::addColumn<QString>("expected");
        const struct {
            const char *kind;
            qint64 room;
            bool blocked;
            const char *mounted;   // where it goes on a tmpfs, whose pages are 4 KiB, one the note's
            const char *simulated; // where it goes when the room counts bytes
        } rows[] = {
            {"script", 0, false, "deleted", "deleted"},
            {"script", 4096, false, "deleted", "trash"},
            {"script", -1, false, "trash", "trash"},
            {"script", 0, true, "in place", "in place"},
            {"folder", 0, false, "deleted", "deleted"},
            {"folder", 4096, false, "deleted", "deleted"},
            {"folder", -1, false, "trash", "trash"},
            {"folder", 4096, true, "in place", "in place"},
            {"watch list", 0, false, "deleted", "deleted"},
            {"watch list", 4096, false, "deleted", "deleted"},
            {"watch list", 20480, false, "deleted", "trash"},
            {"watch list", -1, false, "trash", "trash"},
            {"watch list", 20480, true, "in place", "trash"},
        };
        for (const SecondDisk::Kind disk : {SecondDisk::Mounted, SecondDisk::Simulated}) {
            for (const auto &row : rows) {
                const QString room = row.room < 0 ? QStringLiteral("ample room") : QStringLiteral("%1 bytes").arg(row.room);
                QTest::addRow("%s, %s, %s%s", disk == SecondDisk::Mounted ? "tmpfs" : "simulated", row.kind,
                              qPrintable(room), row.blocked ? ", no deleted folder" : "")
                    << int(disk) << row.kind << row.room << row.blocked
                    << (disk == SecondDisk::Mounted ? row.mounted : row.simulated);
            }
        }
    }
    void aRemovalToAnotherDiskIsWholeWhereItIsSaidToBe()
    {
        QFETCH(int, disk);
        QFETCH(QString, kind);
        QFETCH(qint64, room);
        QFETCH(bool, deletedBlocked);
        QFETCH(QString, expected);

        QTemporaryDir profile(scratchDir() + "/profile-XXXXXX");
        const QString name = kind == "script" ? "mine.js" : kind == "folder" ? "old scripts" : "majors";
        const QString path = profile.path() + '/' + name;
        makeEntry(kind, path);
        const QMap<QString, QByteArray> before = contentOf(path);
        QVERIFY(!before.isEmpty());

        QVERIFY(QDir().mkpath(trashFolder()));
        SecondDisk second(SecondDisk::Kind(disk), trashFolder(), room);
        if (!second.isReady())
            QSKIP(qPrintable(second.whyNot()));
        const QString deleted = RecoverableRemoval::deletedFolder();
        if (deletedBlocked) {
            QVERIFY(QDir(deleted).removeRecursively());
            writeBytes(deleted, "a file of the user's where the deleted folder would be");
        }
        const auto unblock = qScopeGuard([&] {
            if (deletedBlocked)
                QFile::remove(deleted);
        });

        QString error;
        const RecoverableRemoval::Removed removed = RecoverableRemoval::remove(path, profile.path(), &error);
        const QString said = removed.isValid() ? RecoverableRemoval::describe(removed) : error;
        // Nothing half anywhere: the trash holds a note for each file and a file for each note.
        QStringList notes = entriesIn(trashFolder() + "/info");
        for (QString &note : notes)
            note.chop(QStringLiteral(".trashinfo").size());
        QCOMPARE(notes, entriesIn(trashFolder() + "/files"));
        if (expected == "trash") {
            QVERIFY2(removed.isValid() && removed.inTrash, qPrintable(said));
            QCOMPARE(said, QStringLiteral("\"%1\" was moved to the trash.").arg(name));
            QVERIFY(removed.keptAt.startsWith(trashFolder() + "/files/"));
            QCOMPARE(contentOf(removed.keptAt), before);
            QVERIFY(bytesOf(removed.trashInfo).contains("Path=" + QUrl::toPercentEncoding(path, "/")));
            QVERIFY(entriesIn(deleted).isEmpty());
        } else {
            QCOMPARE(entriesIn(trashFolder() + "/files"), QStringList());
        }
        if (expected == "deleted") {
            QVERIFY2(removed.isValid() && !removed.inTrash, qPrintable(error));
            QVERIFY(removed.keptAt.startsWith(deleted + '/'));
            QCOMPARE(contentOf(removed.keptAt), before);
            QVERIFY2(said.startsWith(QStringLiteral("\"%1\" was moved to %2/").arg(name, QDir::toNativeSeparators(deleted))),
                     qPrintable(said));
            QVERIFY2(said.contains(QStringLiteral("The trash could not take it: the disk holding ")) && said.contains("is full"),
                     qPrintable(said));
        }
        if (expected == "in place") {
            QVERIFY(!removed.isValid());
            QCOMPARE(contentOf(path), before);
            QVERIFY2(error.startsWith(QStringLiteral("it stays where it was: the trash could not take it (the disk holding "))
                         && error.contains("is full") && error.contains(QDir::toNativeSeparators(deleted)),
                     qPrintable(error));
            return;
        }
        QVERIFY(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink());

        // Undo: back whole, and the trash or the deleted folder empty again.
        QVERIFY2(RecoverableRemoval::undo(removed, &error), qPrintable(error));
        QCOMPARE(contentOf(path), before);
        QCOMPARE(entriesIn(trashFolder() + "/files"), QStringList());
        QCOMPARE(entriesIn(trashFolder() + "/info"), QStringList());
        QCOMPARE(entriesIn(deleted), QStringList());
    }

    // Undo from a trash (or deleted folder) on another file system onto a full disk: the file
    // stays whole where it is kept, with its note, nothing is left at its name, and the words say
    // why; once there is room, Undo brings it back whole.
    void undoOntoAFullDiskLeavesItWhereItIsKept_data()
    {
        QTest::addColumn<int>("disk");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("trash");
        for (const SecondDisk::Kind disk : {SecondDisk::Mounted, SecondDisk::Simulated}) {
            for (const char *kind : {"script", "folder", "watch list"}) {
                for (const bool trash : {true, false})
                    QTest::addRow("%s, %s, %s", disk == SecondDisk::Mounted ? "tmpfs" : "simulated", kind,
                                  trash ? "trash" : "deleted folder")
                        << int(disk) << QString(kind) << trash;
            }
        }
    }
    void undoOntoAFullDiskLeavesItWhereItIsKept()
    {
        QFETCH(int, disk);
        QFETCH(QString, kind);
        QFETCH(bool, trash);
        RecoverableRemoval::setTrashEnabled(trash);

        // The folder the user's files are in is the second disk; the trash and the deleted
        // folder are on the first.
        const QString folder = scratchDir() + "/full-profile";
        SecondDisk second(SecondDisk::Kind(disk), folder, -1);
        if (!second.isReady())
            QSKIP(qPrintable(second.whyNot()));
        const auto clear = qScopeGuard([&] { QDir(folder).removeRecursively(); });
        const QString name = kind == "script" ? "mine.js" : kind == "folder" ? "old scripts" : "majors";
        const QString path = folder + '/' + name;
        makeEntry(kind, path);
        const QMap<QString, QByteArray> before = contentOf(path);

        QString error;
        const RecoverableRemoval::Removed removed = RecoverableRemoval::remove(path, folder, &error);
        QVERIFY2(removed.isValid(), qPrintable(error));
        QCOMPARE(removed.inTrash, trash);
        QCOMPARE(contentOf(removed.keptAt), before);
        QVERIFY(!QFileInfo::exists(path));

        QVERIFY(second.setRoom(0));
        QVERIFY(!RecoverableRemoval::undo(removed, &error));
        QVERIFY2(error.startsWith(QStringLiteral("the disk holding ")) && error.contains(" is full; it is still in ")
                     && error.endsWith(trash ? QStringLiteral("the trash")
                                             : QDir::toNativeSeparators(QFileInfo(removed.keptAt).absolutePath())),
                 qPrintable(error));
        QVERIFY(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink());
        QCOMPARE(entriesIn(folder).filter(QRegularExpression("^(?!\\.filler$)")), QStringList());
        QCOMPARE(contentOf(removed.keptAt), before);
        if (trash)
            QVERIFY(QFileInfo::exists(removed.trashInfo));

        QVERIFY(second.setRoom(-1));
        QVERIFY2(RecoverableRemoval::undo(removed, &error), qPrintable(error));
        QCOMPARE(contentOf(path), before);
        QVERIFY(!QFileInfo::exists(removed.keptAt));
        if (trash)
            QVERIFY(!QFileInfo::exists(removed.trashInfo));
        else
            QCOMPARE(entriesIn(RecoverableRemoval::deletedFolder()), QStringList());
    }

    // A start removes from the deleted folder what it has kept for more than 30 days, and
    // nothing else.
    void pruneTakesWhatIsOlderThanThirtyDays()
    {
        RecoverableRemoval::setTrashEnabled(false);
        QTemporaryDir dir;
        for (const char *name : {"a.js", "b.js", "c.js"})
            writeBytes(dir.path() + '/' + name, name);
        const RecoverableRemoval::Removed a = RecoverableRemoval::remove(dir.path() + "/a.js", dir.path());
        const RecoverableRemoval::Removed b = RecoverableRemoval::remove(dir.path() + "/b.js", dir.path());
        const RecoverableRemoval::Removed c = RecoverableRemoval::remove(dir.path() + "/c.js", dir.path());
        QVERIFY(a.isValid() && b.isValid() && c.isValid());
        const QString deleted = RecoverableRemoval::deletedFolder();
        // Made 31 and 29 days ago, as their folders' names say.
        const auto age = [&deleted](const RecoverableRemoval::Removed &removed, int days) {
            const QString holder = QFileInfo(removed.keptAt).absolutePath();
            const QString older = deleted + '/'
                                  + QDateTime::currentDateTime().addDays(-days).toString("yyyyMMdd-HHmmss-zzz");
            QVERIFY(QDir().rename(holder, older));
        };
        age(a, 31);
        age(b, 29);
        QDir().mkpath(deleted + "/notes of mine");
        RecoverableRemoval::pruneDeleted();
        QStringList left = QDir(deleted).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(left.size(), 3);
        QVERIFY(left.contains("notes of mine"));
        QVERIFY(QFileInfo::exists(c.keptAt));
        RecoverableRemoval::pruneDeleted(QDateTime::currentDateTime().addDays(31));
        QCOMPARE(QDir(deleted).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"notes of mine"});
    }
};

VANTOREL_TEST_CLASS(tst_RecoverableRemoval)
#include "tst_RecoverableRemoval.moc"
