/*
 * Tests copyFolderContents() against real directories. Each test builds a source tree in its own
 * QTemporaryDir, runs the copy once, then checks the boolean result and what lies on disk. No
 * state passes between tests, because each temporary directory goes when its slot returns.
 */
#include "common/TestMain.h"

#include "shell/FolderCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Parent folders are made on the way. QVERIFY returns from this helper alone, so after a failed
// open the calling test still runs on.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty, so a missing copy fails any comparison with
// non-empty bytes.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_FolderCopy : public QObject
{
    Q_OBJECT

private slots:
    void copiesEverythingIntoAnEmptyFolder()
    {
        QTemporaryDir dir;
        write(dir.filePath("src/a.chart"), "a");
        write(dir.filePath("src/.hidden"), "h");
        write(dir.filePath("src/backup/old.chart"), "old");
        QVERIFY(QDir().mkpath(dir.filePath("src/empty")));
        QVERIFY(QDir().mkpath(dir.filePath("dst")));
        QVERIFY(copyFolderContents(dir.filePath("src"), dir.filePath("dst")));
        QCOMPARE(read(dir.filePath("dst/a.chart")), QByteArray("a"));
        QCOMPARE(read(dir.filePath("dst/.hidden")), QByteArray("h"));
        QCOMPARE(read(dir.filePath("dst/backup/old.chart")), QByteArray("old"));
        QVERIFY(QFileInfo(dir.filePath("dst/empty")).isDir());
    }

    void neverReplacesWhatTheTargetHolds()
    {
        QTemporaryDir dir;
        write(dir.filePath("src/a.js"), "new");
        write(dir.filePath("src/kept/b.js"), "new");
        write(dir.filePath("src/deep/er/c.js"), "c");
        write(dir.filePath("dst/a.js"), "mine");
        QVERIFY(QDir().mkpath(dir.filePath("dst/kept")));
        QVERIFY(copyFolderContents(dir.filePath("src"), dir.filePath("dst")));
        QCOMPARE(read(dir.filePath("dst/a.js")), QByteArray("mine"));
        // A sub-folder that is there already is passed over with its content.
        QVERIFY(!QFile::exists(dir.filePath("dst/kept/b.js")));
        QCOMPARE(read(dir.filePath("dst/deep/er/c.js")), QByteArray("c"));
    }

    void aLinkLoopEnds()
    {
        QTemporaryDir dir;
        write(dir.filePath("src/a.js"), "a");
        // The link lies inside the folder it points to, so a walk that followed it would meet
        // src/loop/loop and so on.
        QVERIFY(QFile::link(dir.filePath("src"), dir.filePath("src/loop")));
        QVERIFY(QDir().mkpath(dir.filePath("dst")));
        QVERIFY(copyFolderContents(dir.filePath("src"), dir.filePath("dst")));
        QCOMPARE(read(dir.filePath("dst/a.js")), QByteArray("a"));
        QVERIFY(!QFileInfo::exists(dir.filePath("dst/loop")));
    }

    void aTargetThatCannotBeWrittenFails()
    {
        QTemporaryDir dir;
        write(dir.filePath("src/a.js"), "a");
        // Neither the target nor its parent "missing" exists.
        QVERIFY(!copyFolderContents(dir.filePath("src"), dir.filePath("missing/folder")));
    }
};

VANTOREL_TEST_CLASS(tst_FolderCopy)
#include "tst_FolderCopy.moc"
