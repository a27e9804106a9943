/*
 * Runs the program's file writers (plain write, copy, move, picture, INI edit, byte-order mark
 * removal) through rows of injected faults, using one shared checker that gets the writer as a
 * lambda. Further tests cover what those rows don't: permissions, the wording of reasons, leftover
 * scratch files, failed fsync and modification times. The last test ties it all together by
 * comparing the writer table with the call sites a script finds in the source, and by searching
 * the test sources for each row name. The names given to addWriterFaultRows are therefore part of
 * the check.
 */
#include "common/FileBytes.h"
#include "common/FileSizeLimit.h"
#include "common/TestMain.h"
#include "common/WriterFaults.h"
#include "common/WriterTable.h"

#include "shell/CheckedMove.h"
#include "shell/FileWriter.h"
#include "shell/FolderCopy.h"
#include "shell/Folders.h"
#include "shell/ImageFileWriter.h"
#include "shell/IniEdit.h"
#include "shell/SettingsFileCheck.h"

#include <QDirIterator>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace vantorel::test;

namespace {

// Random pixels hardly compress, so the PNG stays about as large as its pixel data: 60 by 60 at
// three bytes each is roughly 10800 bytes, 8 by 8 only about 192. The fixed seed gives the same
// picture on every run.
QImage noise(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, random.generate());
    return image;
}

// Puts the bool and reason text of the picture writer into the result type that the fault
// checker's lambdas return. The error number is not filled in.
FileWriteResult imageWrite(const QImage &image, const QString &path)
{
    FileWriteResult result;
    result.ok = ImageFileWriter::write(image, path, "png", &result.reason);
    return result;
}

// Holds comments, a blank line and a section of the user's own, which are the parts a rewrite
// through plain QSettings would lose.
const QByteArray kUserIni = "# mine\n[dataFeed]\n; who\nusername=ann\n\n[own]\nx=1\n";

// Keeps the permission bits and drops the file type. Gives 0 when the file can't be examined,
// which equals none of the modes expected below.
mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

class tst_FileWriters : public QObject
{
    Q_OBJECT

private slots:
    // The row name is looked up as literal text by everyWriterOfTheSourceIsInTheTable, so it must
    // be spelled as in the writer table and passed as a plain string here.
    void file_data() { addWriterFaultRows("file"); }
    void file()
    {
        // The fault travels through the data table as an int and is cast back to WriterFault for
        // the checker.
        QFETCH(int, fault);
        checkWriterUnderFault(scratchDir(), "notes.txt", "the old text", WriterFault(fault), [](const QString &path) {
            return FileWriter::write(path, QByteArray(6000, 'n'));
        });
    }

    void newFile_data() { addWriterFaultRows("new file"); }
    void newFile()
    {
        QFETCH(int, fault);
        checkWriterUnderFault(scratchDir(), "new.txt", QByteArray(), WriterFault(fault), [](const QString &path) {
            return FileWriter::write(path, "a small new file");
        });
    }

    void fileCopy_data() { addWriterFaultRows("file copy"); }
    void fileCopy()
    {
        QFETCH(int, fault);
        // The original has a temporary folder of its own, apart from the one the copy is written
        // to, and must outlive the checker call because the lambda refers to it.
        QTemporaryDir source(scratchDir() + "/source-XXXXXX");
        writeBytes(source.filePath("original"), QByteArray(5000, 'c'));
        checkWriterUnderFault(scratchDir(), "copy", QByteArray(), WriterFault(fault), [&](const QString &path) {
            return FileWriter::copy(source.filePath("original"), path);
        }, WriterTraits{true, false, false});
    }

    // A move across file systems (here by CheckedMove's stand-in, with ample room) copies
    // through the writer: the row's fault fails the copy, and the original stays whole.
    void checkedMove_data() { addWriterFaultRows("checked move"); }
    // A move uses up its original, so two are prepared: the lambda's first call takes "first" and
    // a later one takes "second". Whatever the fault, a successful move must have gone by way of a
    // copy and removed the original, and a failed one must leave all its bytes.
    void checkedMove()
    {
        QFETCH(int, fault);
        QTemporaryDir source(scratchDir() + "/source-XXXXXX");
        const QByteArray bytes(5000, 'm');
        writeBytes(source.filePath("first"), bytes);
        writeBytes(source.filePath("second"), bytes);
        int calls = 0;
        checkWriterUnderFault(scratchDir(), "moved", QByteArray(), WriterFault(fault), [&](const QString &path) {
            const QString original = source.filePath(calls++ == 0 ? "first" : "second");
            const QString folder = QFileInfo(path).absolutePath();
            // Makes the target folder count as another file system for this one move. It is reset
            // before anything is checked, so the setting does not reach other tests.
            CheckedMove::setOtherFileSystemForTest(folder);
            const CheckedMove::Result moved = CheckedMove::move(original, source.path(), path, folder);
            CheckedMove::setOtherFileSystemForTest(QString());
            if (moved.ok()) {
                // QVERIFY and QCOMPARE contain a bare return, which does not compile in a lambda
                // that returns a FileWriteResult. The inner lambda returns nothing, so the macro
                // fits; a failure is still recorded, and the outer lambda carries on to its
                // result.
                [&] { QVERIFY(moved.copied && !QFileInfo::exists(original)); }();
            } else {
                [&] { QCOMPARE(bytesOf(original), bytes); }();
            }
            FileWriteResult result;
            result.ok = moved.ok();
            result.reason = moved.reason;
            return result;
        }, WriterTraits{true, false, false});
    }

    void picture_data() { addWriterFaultRows("picture"); }
    void picture()
    {
        QFETCH(int, fault);
        // The old content is no real PNG; it only serves as bytes to be replaced.
        checkWriterUnderFault(scratchDir(), "plot.png", "an older picture", WriterFault(fault),
                              [](const QString &path) { return imageWrite(noise(60), path); });
    }

    void userIniFile_data() { addWriterFaultRows("user INI file"); }
    void userIniFile()
    {
        QFETCH(int, fault);
        checkWriterUnderFault(scratchDir(), "config.ini", kUserIni, WriterFault(fault), [](const QString &path) {
            // The edits go through settings(), and commit() does the writing and reports the
            // result. One key starts a new group and the other joins the existing [dataFeed],
            // while the 3000-byte value makes the file much larger than before.
            IniEdit edit(path);
            edit.settings()->setValue("window/geometry", QByteArray(3000, 'g'));
            edit.settings()->setValue("dataFeed/autologin", true);
            return edit.commit();
        });
    }

    void byteOrderMark_data() { addWriterFaultRows("settings file without its byte-order mark"); }
    void byteOrderMark()
    {
        QFETCH(int, fault);
        // The three bytes in front are the UTF-8 byte-order mark. The long run of semicolons is a
        // single INI comment line, which adds size without adding a setting.
        checkWriterUnderFault(scratchDir(), "config.ini", "\xef\xbb\xbf" + kUserIni + QByteArray(3000, ';') + "\n",
                              WriterFault(fault), [](const QString &path) {
                                  FileWriteResult result;
                                  result.ok = SettingsFileCheck::dropByteOrderMark(path, &result.reason);
                                  return result;
                              });
    }

    // A picture smaller than Qt's write buffer: only a checked flush (or a write beside that is
    // read back) sees the full disk.
    void aSmallPictureOnAFullDiskFails()
    {
        QTemporaryDir dir(scratchDir() + "/small-XXXXXX");
        const QString path = dir.filePath("small.png");
        writeBytes(path, "old");
        QString error;
        // Starts as true, so the check below passes only if the writer really reported a failure.
        bool written = true;
        {
            // The limit lasts only for this block, so the checks and the clean-up after it can
            // write again. If it were not in force the write would succeed and the test would
            // prove nothing, hence the check that it is active.
            FileSizeLimit limit(0);
            QVERIFY(limit.isActive());
            written = ImageFileWriter::write(noise(8), path, "png", &error);
        }
        QVERIFY(!written);
        QVERIFY2(error.contains("full"), qPrintable(error));
        QCOMPARE(bytesOf(path), QByteArray("old"));
        // No half-written file may stay beside the old picture.
        QCOMPARE(entriesOf(dir.path()), QStringList{"small.png"});
    }

    void permissions()
    {
        QTemporaryDir dir(scratchDir() + "/modes-XXXXXX");
        // The mask can only be read by setting it, so it is set to some value and put back at
        // once.
        const mode_t mask = ::umask(022);
        ::umask(mask);
        // A new file gets the user's usual permissions, a key only the owner's.
        QVERIFY(FileWriter::write(dir.filePath("usual"), "x").ok);
        // With the common mask 022 this is 0644.
        QCOMPARE(modeOf(dir.filePath("usual")), mode_t(0666 & ~mask));
        QVERIFY(FileWriter::write(dir.filePath("key"), "x", FileWriter::OwnerOnly).ok);
        QCOMPARE(modeOf(dir.filePath("key")), mode_t(0600));
        // An existing file keeps its own.
        QVERIFY(QFile::setPermissions(dir.filePath("usual"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                 | QFileDevice::ReadGroup));
        QVERIFY(FileWriter::write(dir.filePath("usual"), "y").ok);
        // 0640 is not what a new file gets under the common mask 022, so a writer that swaps in a
        // fresh file without carrying the mode over is caught here.
        QCOMPARE(modeOf(dir.filePath("usual")), mode_t(0640));
        QCOMPARE(bytesOf(dir.filePath("usual")), QByteArray("y"));
    }

    // Replacing a file by renaming another over it needs write permission on the folder only, so
    // the read-only mode has to be looked at for the write to be refused.
    void aReadOnlyFileIsLeftAsItIs()
    {
        QTemporaryDir dir(scratchDir() + "/read-only-XXXXXX");
        const QString path = dir.filePath("fixed.ini");
        writeBytes(path, "old");
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        const FileWriteResult result = FileWriter::write(path, "new");
        QVERIFY(!result.ok);
        QCOMPARE(result.reason, QDir::toNativeSeparators(path) + " is read-only");
        QCOMPARE(bytesOf(path), QByteArray("old"));
        QCOMPARE(entriesOf(dir.path()), QStringList{"fixed.ini"});
    }

    // Trouble with the disk or the folder names the parent, /a/b, while trouble with the file
    // itself names the whole path, /a/b/c. Error 0 stands for a write that fell short without the
    // system giving a cause.
    void reasonsAreWords_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no space") << ENOSPC << "the disk holding /a/b is full";
        QTest::newRow("quota") << EDQUOT << "the disk holding /a/b is full";
        QTest::newRow("file too large") << EFBIG << "the disk holding /a/b is full";
        QTest::newRow("folder gone") << ENOENT << "the folder /a/b is gone";
        QTest::newRow("read-only disk") << EROFS << "the disk holding /a/b is read-only";
        QTest::newRow("a folder") << EISDIR << "/a/b/c is a folder";
        QTest::newRow("no error number") << 0 << "/a/b/c could not be written whole";
    }
    void reasonsAreWords()
    {
        QFETCH(int, error);
        QFETCH(QString, reason);
        QCOMPARE(FileWriter::reasonFor(error, "/a/b/c"), reason);
        // EPROTO has no row above; a number like that must still give a meaningful text.
        QVERIFY(!FileWriter::reasonFor(EPROTO, "/a/b/c").contains("Unknown error"));
    }

    // What a kill left of the writer's scratch files goes at the next start; only files of its
    // own names, never a user's file, a link or a folder of such a name.
    void scratchFilesLeftByAKillAreRemoved()
    {
        QTemporaryDir dir(scratchDir() + "/scratch-XXXXXX");
        writeBytes(dir.filePath(".config.ini.writing"), "half");
        writeBytes(dir.filePath(".alarms.ini.writing-k3x9z"), "half");
        // Kept because it lacks the leading dot.
        writeBytes(dir.filePath("notes.writing"), "the user's");
        // Has the dot and ".writing-", but what follows the dash is words with spaces, unlike the
        // short "k3x9z" of the file that goes.
        writeBytes(dir.filePath(".plan.writing-notes and more"), "the user's");
        writeBytes(dir.filePath("elsewhere"), "kept");
        QVERIFY(QFile::link(dir.filePath("elsewhere"), dir.filePath(".link.writing")));
        QVERIFY(QDir().mkpath(dir.filePath(".folder.writing")));
        // The count covers the first two files only. The link stays along with its target, and so
        // does the folder.
        QCOMPARE(FileWriter::removeScratchFiles(dir.path()), 2);
        QCOMPARE(entriesOf(dir.path()), QStringList({".folder.writing", ".link.writing", ".plan.writing-notes and more",
                                                     "elsewhere", "notes.writing"}));
        QCOMPARE(bytesOf(dir.filePath("elsewhere")), QByteArray("kept"));
    }

    // A write whose fsync fails is no write: the old file stays, and the reason is given.
    void aFailedFsyncFailsTheWrite()
    {
        QTemporaryDir dir(scratchDir() + "/fsync-XXXXXX");
        writeBytes(dir.filePath("config.ini"), "[old]\nkey=1\n");
        // This switch outlives the test, so it is turned off before the first check: a failing
        // check returns from the function and would leave fsync broken for the tests that follow.
        FileOperationHook::setFsyncFails(true);
        const FileWriteResult result = FileWriter::write(dir.filePath("config.ini"), "[new]\nkey=2\n");
        FileOperationHook::setFsyncFails(false);
        QVERIFY(!result.ok);
        QCOMPARE(result.error, EIO);
        QVERIFY2(result.reason.contains("failed to write"), qPrintable(result.reason));
        QCOMPARE(bytesOf(dir.filePath("config.ini")), QByteArray("[old]\nkey=1\n"));
        QCOMPARE(entriesOf(dir.path()), QStringList({"config.ini"}));
        // The same write goes through once fsync works, so the failure left nothing behind that
        // blocks the next attempt.
        QVERIFY(FileWriter::write(dir.filePath("config.ini"), "[new]\nkey=2\n").ok);
    }

    // Qt's settings reader tells a changed file by its size and modification time; a rewrite
    // within one tick of the file system's clock must still be seen. The old file's time is put
    // where the clock stands, just ahead of it, and far off either way.
    void aRewriteTakesATimeAfterTheOldFile_data()
    {
        QTest::addColumn<qint64>("offset"); // of the old file's time from now, in milliseconds
        QTest::addColumn<bool>("later");
        QTest::newRow("now") << qint64(0) << true;
        QTest::newRow("a tick ahead") << qint64(40) << true;
        QTest::newRow("a second ahead") << qint64(1000) << true;
        QTest::newRow("an hour ago") << qint64(-3600 * 1000) << true;
        // A time this far ahead is not carried further; the new file takes one near the clock,
        // which is then earlier than the old.
        QTest::newRow("a day ahead, not carried on") << qint64(24 * 3600 * 1000) << false;
    }
    void aRewriteTakesATimeAfterTheOldFile()
    {
        QFETCH(qint64, offset);
        QFETCH(bool, later);
        QTemporaryDir dir(scratchDir() + "/time-XXXXXX");
        const QString path = dir.filePath("chart.ini");
        writeBytes(path, "[a]\nv=1\n");
        const QDateTime old = QDateTime::currentDateTimeUtc().addMSecs(offset);
        {
            // ReadWrite opens the file without emptying it, and setFileTime needs an open file.
            // The block closes it before the time is read back.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        // Makes sure the file system kept the time to the millisecond, as the comparison below
        // relies on it.
        QCOMPARE(QFileInfo(path).lastModified().toMSecsSinceEpoch(), old.toMSecsSinceEpoch());
        QVERIFY(FileWriter::write(path, "[a]\nv=2\n").ok);
        QCOMPARE(bytesOf(path), QByteArray("[a]\nv=2\n"));
        const qint64 now = QFileInfo(path).lastModified().toMSecsSinceEpoch();
        // For "a second ahead" a plain write would be stamped about 1000 ms before the old time
        // and fail here, so the writer has to move the new time past the old one itself.
        QVERIFY2((now > old.toMSecsSinceEpoch()) == later,
                 qPrintable(QStringLiteral("old %1, new %2").arg(old.toMSecsSinceEpoch()).arg(now)));
        // The bound of an hour tells a time near the clock from the old one, which is a day away.
        if (!later)
            QVERIFY(qAbs(now - QDateTime::currentMSecsSinceEpoch()) < 3600 * 1000);
    }

    // A file read through Qt, rewritten at the same size and read again at once, many times over:
    // each read gives what was written last.
    void aSettingsFileRewrittenAtOnceReadsAnew()
    {
        QTemporaryDir dir(scratchDir() + "/reread-XXXXXX");
        const QString path = dir.filePath("pane.chart");
        // i % 10 is always one digit, so the size never changes, and neighbouring rounds always
        // differ (9 is followed by 0). A stale read would therefore show the digit of the round
        // before.
        for (int i = 0; i < 50; ++i) {
            QVERIFY(FileWriter::write(path, "[a]\nv=" + QByteArray::number(i % 10) + "\n").ok);
            const QSettings settings(path, QSettings::IniFormat);
            QCOMPARE(settings.value("a/v").toInt(), i % 10);
        }
    }

    void theConfigFileIsMadeOnlyWhenMissing()
    {
        QTemporaryDir dir(scratchDir() + "/data-XXXXXX");
        initDataDir(dir.path());
        const QString path = configFile();
        QVERIFY(QFileInfo(path).isFile());
        // No name may begin with a dot, so making the config file leaves no scratch file behind.
        QCOMPARE(entriesOf(dir.path()).filter(QRegularExpression("^\\.")), QStringList());
        writeBytes(path, kUserIni);
        // The second start finds a file that is already there and must leave every byte of it
        // alone, comments included.
        initDataDir(dir.path());
        QCOMPARE(configFile(), path);
        QCOMPARE(bytesOf(path), kUserIni);
        // initDataDir decides what configFile() answers from then on, so the temporary folder must
        // not stay set after it is deleted.
        initDataDir(QString());
    }

    // The table covers every writer in the source: each call site that the source check finds
    // is in the table, and each row of the table is run by some test.
    void everyWriterOfTheSourceIsInTheTable()
    {
        const QString root = QStringLiteral(VANTOREL_SOURCE_DIR);
        QProcess check;
        // Needs python3 on the path. If it can't be started, waitForFinished returns false and the
        // test fails there.
        check.start("python3", {root + "/scripts/check-writers", "--list"});
        QVERIFY(check.waitForFinished(120000));
        QCOMPARE(check.exitCode(), 0);
        QMap<QString, int> found;
        for (const QByteArray &line : check.readAllStandardOutput().split('\n')) {
            // Each line of output ends in a colon and a position, so cutting at the last colon
            // leaves the file: "a.cpp:12" and "a.cpp:40" add up to 2 for a.cpp.
            if (!line.isEmpty())
                ++found[QString::fromUtf8(line.left(line.lastIndexOf(':')))];
        }
        QVERIFY(!found.isEmpty());
        QMap<QString, int> listed;
        // Assigns and does not add, so the table needs one entry per source file that carries its
        // full number of calls.
        for (const WriterEntry &entry : writerTable())
            listed[entry.source] = entry.callSites;
        // A file the table lacks reads as 0 and fails as well. The second loop goes the other way
        // and catches entries whose file no longer calls a writer.
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            QVERIFY2(listed.value(it.key()) == it.value(),
                     qPrintable(QString("%1 calls the writer %2 times; the table of writers lists %3")
                                    .arg(it.key())
                                    .arg(it.value())
                                    .arg(listed.value(it.key()))));
        for (auto it = listed.cbegin(); it != listed.cend(); ++it)
            QVERIFY2(found.contains(it.key()), qPrintable(it.key() + " is in the table but writes nothing"));

        QString tests;
        // Joins the text of all test sources, this one included, so a row may be run by a test in
        // another file.
        QDirIterator files(root + "/tests", {"*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            tests += QString::fromUtf8(bytesOf(files.next()));
        for (const WriterEntry &entry : writerTable()) {
            for (const char *row : entry.rows) {
                const QString name = QString::fromUtf8(row);
                // A row counts as run if its name is passed literally to addWriterFaultRows, as
                // "picture" is above, or if it is the name of a test function without arguments. A
                // name built at run time would not be found.
                QVERIFY2(tests.contains("addWriterFaultRows(\"" + name + "\")") || tests.contains("void " + name + "()"),
                         qPrintable(QString("no test runs the row \"%1\" of %2").arg(name, entry.source)));
            }
        }
    }
};

VANTOREL_TEST_CLASS(tst_FileWriters)
#include "tst_FileWriters.moc"
