#include "common/FileBytes.h"
#include "common/TestMain.h"

#include "shell/Folders.h"
#include "shell/RecoverableRemoval.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// The removal that can come back: by the trash or the profile's deleted folder, never from
// outside its folder, and the deleted folder kept for 30 days.
class tst_RecoverableRemoval : public QObject
{
    Q_OBJECT

private slots:
    void init() { QDir(RecoverableRemoval::deletedFolder()).removeRecursively(); }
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
