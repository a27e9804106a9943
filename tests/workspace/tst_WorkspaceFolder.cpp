/*
 * Exercises saving a workspace folder and reading it back, against real files in a temporary
 * folder that each test makes for itself. A test hands save() a picture and a list of panes, each
 * a kind with a writer callback, then looks at the names, bytes and tags on disk. Writers that
 * fail, leave nothing or leave an empty file show that a failed save changes neither the folder
 * nor its backup. The remaining tests feed raw bytes to unreadable(), unreadableText() and
 * keepAsideIfUnreadable(), mostly cuts and variations of one sample chart.
 */
#include "common/FileSizeLimit.h"
#include "common/FileBytes.h"
#include "common/TestMain.h"

#include "workspace/WorkspaceFolder.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QSemaphore>
#include <QRandomGenerator>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace WorkspaceFolder;

namespace {

// A pane writer as the documents have them: an INI file named by the ordinal, holding a tag
// that tells the test which document it was.
Pane pane(Kind kind, const QString &tag, const QString &stem = QString())
{
    // The captures are copies, because the writer runs later, inside save(), when the arguments of
    // pane() are gone. The file must go into the folder that is passed in, which need not be the
    // workspace folder itself. Ordinal "001" with stem "eurusd-H1" and kind Chart gives
    // 001eurusd-H1.chart.
    return {kind, [kind, tag, stem](const QString &folder, const QString &ordinal, QString *) {
                QSettings settings(QStringLiteral("%1/%2%3.%4").arg(folder, ordinal, stem, suffix(kind)),
                                   QSettings::IniFormat);
                settings.setValue(QStringLiteral("test/tag"), tag);
                // QSettings holds values back until it syncs, so status() tells of a failed write
                // only after this call.
                settings.sync();
                return settings.status() == QSettings::NoError;
            }};
}

// A writer that fails as a full disk makes it fail.
Pane failingPane(Kind kind)
{
    // The text set here has to come out of save() unchanged; failedWriteKeepsThePreviousState
    // compares it word for word. The pointer is written through without a check, so save() must
    // hand the writer a valid one.
    return {kind, [](const QString &, const QString &, QString *error) {
                *error = QStringLiteral("disk full");
                return false;
            }};
}

// A writer that reports success but leaves nothing behind (the void writers of some documents).
Pane silentPane(Kind kind)
{
    // No error text is set either, so save() has to look for the file itself and find its own
    // words for the failure.
    return {kind, [](const QString &, const QString &, QString *) { return true; }};
}

// Twice as wide as high and larger than the screenshot's bounds, so a saved screenshot comes out
// at half size, 600 x 300.
QImage image()
{
    QImage picture(1200, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    return picture;
}

// A missing file or key gives an empty string, so comparing the result with a tag also proves that
// the file is there.
QString tagOf(const QString &path)
{
    return QSettings(path, QSettings::IniFormat).value(QStringLiteral("test/tag")).toString();
}

// Hidden names are listed too, so a staging folder left behind would break the exact comparisons
// in the tests. Sorting by name makes those comparisons independent of the file system's order.
QStringList names(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// A chart file as a save writes it (one study, no drawings).
const QByteArray kChartFile =
    "[General]\n"
    "splitterSizes=@ByteArray(\\0\\0\\0\\xff\\0\\0\\0\\x1\\0\\0\\0\\x2\\0\\0\\x1\\xa4\\0\\0\\0x\\x1"
    "\\xff\\xff\\xff\\xff\\x1\\0\\0\\0\\x2\\0)\n"
    "toolbar=false\n"
    "\n"
    "[behavior]\n"
    "trackRight=true\n"
    "\n"
    "[chart]\n"
    "barWidth=5\n"
    "bidAskSide=0\n"
    "chartType=1\n"
    "dataFeed=Haverlund\n"
    "interval=H1\n"
    "intervalLink=0\n"
    "priceScale\\font=\"DejaVu Sans,9,-1,5,50,0,0,0,0,0\"\n"
    "shift=false\n"
    "showWeekendData=0\n"
    "stackStudies=false\n"
    "symbol=EUR/USD\n"
    "symbolLink=1\n"
    "timeScale\\font=\"DejaVu Sans,9,-1,5,50,0,0,0,0,0\"\n"
    "\n"
    "[display]\n"
    "countdown=0\n"
    "dataTips=true\n"
    "grid=true\n"
    "legend=false\n"
    "sessionBreak=0\n"
    "style=2\n"
    "watermark=false\n"
    "\n"
    "[indicators]\n"
    "000\\displayDigits=2\n"
    "000\\levels=30 70\n"
    "000\\name=RSI\n"
    "000\\parameters\\period=14\n"
    "000\\pens\\000\\color=#0000ff\n"
    "000\\pens\\000\\width=1\n"
    "000\\priceSource=0\n"
    "000\\type=b\n"
    "000\\yMax=100\n"
    "000\\yMin=0\n"
    "\n"
    "[margins]\n"
    "right=5\n"
    "\n"
    "[plot]\n"
    "autoScale=true\n"
    "displayDigits=5\n"
    "leftPos=1765000800\n"
    "lower=1.0812\n"
    "upper=1.0934\n"
    "\n"
    "[scaling]\n"
    "type=0\n"
    "\n"
    "[window]\n"
    "pos=@Point(12 40)\n"
    "size=@Size(640 480)\n";

// The file cut just after the first `count` bytes of `text` in it.
QByteArray cutAfter(const char *text, int count)
{
    // The count runs from the start of the text and may go past its end: "@ByteArray(" is 11
    // bytes, so a count of 30 cuts 19 bytes into the value. Text that is not found gives a null
    // array, which the tests using these rows reject, so a changed sample cannot quietly empty a
    // row.
    const int at = kChartFile.indexOf(text);
    return at < 0 ? QByteArray() : kChartFile.left(at + count);
}

// A stored list that claims 2^31 - 1 elements: Qt reserves room for all of them.
const QByteArray kHugeList = "@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)";

} // namespace

// Each slot is a test of its own; a slot ending in _data supplies the rows for the slot of the
// same name. No state is kept between them.
class tst_WorkspaceFolder : public QObject
{
    Q_OBJECT

private slots:
    void ordinals_data()
    {
        QTest::addColumn<int>("ordinal");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << "001";
        QTest::newRow("42") << 42 << "042";
        QTest::newRow("999") << 999 << "999";
        // Three digits are the least width, not the greatest: a fourth digit is kept.
        QTest::newRow("1000 is not truncated") << 1000 << "1000";
    }
    void ordinals()
    {
        QFETCH(int, ordinal);
        QFETCH(QString, text);
        QCOMPARE(ordinalText(ordinal), text);
    }

    // Ordinals follow the order of the list given to save(), while paneFiles() groups by kind and
    // keeps ordinal order within a kind. The second chart has ordinal 003 and yet is read before
    // the watch list, which has 002.
    void savesInCreationOrderAndReadsInKindOrder()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        QString error;
        QVERIFY2(save(folder, image(),
                      {pane(Chart, "first chart", "eurusd-H1"), pane(WatchList, "list"),
                       pane(Chart, "second chart", "eurusd-H1"), pane(Ticket, "ticket")},
                      &error),
                 qPrintable(error));
        // The backup folder is there after the very first save, although there was nothing to
        // rotate into it.
        QCOMPARE(names(folder), (QStringList{"001eurusd-H1.chart", "002.watchlist", "003eurusd-H1.chart",
                                             "004.ticket", "backup", "screenshot.png"}));
        const QImage shot(folder + "/screenshot.png");
        // The picture of 1200 x 600 is bound by its width: 600 / 1200 is one half, so the height
        // becomes 300, well under 450.
        QCOMPARE(shot.size(), QSize(600, 300));

        const QVector<PaneFile> files = paneFiles(folder);
        QCOMPARE(files.size(), 4);
        QCOMPARE(files.at(0).kind, Chart);
        // Both charts share the stem, so the tag is what tells which document each file came from.
        QCOMPARE(tagOf(files.at(0).path), QStringLiteral("first chart"));
        QCOMPARE(tagOf(files.at(1).path), QStringLiteral("second chart"));
        QCOMPARE(files.at(2).kind, WatchList);
        QCOMPARE(files.at(3).kind, Ticket);
    }

    void secondSaveRotatesTheFirstIntoBackup()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        QVERIFY(save(folder, image(), {pane(Chart, "old", "eurusd-m5"), pane(WatchList, "old list")}));
        // A file that is neither a pane nor the screenshot: the later saves must leave it in place
        // and not carry it into the backup.
        QFile other(folder + "/notes.txt");
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        QVERIFY(save(folder, image(), {pane(Ticket, "new ticket")}));
        // The new save has one pane fewer and another kind, so an old chart or watch list that was
        // not moved away would show up here.
        QCOMPARE(names(folder), (QStringList{"001.ticket", "backup", "notes.txt", "screenshot.png"}));
        QCOMPARE(names(folder + "/backup"),
                 (QStringList{"001eurusd-m5.chart", "002.watchlist", "screenshot.png"}));
        QCOMPARE(tagOf(folder + "/backup/001eurusd-m5.chart"), QStringLiteral("old"));
        // One generation of backup only.
        QVERIFY(save(folder, image(), {}));
        // A save without panes still rotates. The ticket and its screenshot replace the older
        // chart and watch list in the backup, and the folder keeps a new screenshot but no pane.
        QCOMPARE(names(folder + "/backup"), (QStringList{"001.ticket", "screenshot.png"}));
        QCOMPARE(names(folder), (QStringList{"backup", "notes.txt", "screenshot.png"}));
    }

    void failedWriteKeepsThePreviousState_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("writer reports failure") << false;
        QTest::newRow("writer leaves no file") << true;
    }
    void failedWriteKeepsThePreviousState()
    {
        QFETCH(bool, silent);
        QTemporaryDir dir;
        const QString folder = dir.path();
        // Two good saves give the folder and its backup different contents, so a failed save that
        // rotated too early would show as a wrong generation in one of them.
        QVERIFY(save(folder, image(), {pane(Chart, "generation 1", "eurusd-H1")}));
        QVERIFY(save(folder, image(), {pane(Chart, "generation 2", "eurusd-H1")}));
        // Two failed saves in a row: neither the folder nor its backup changes.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QString error;
            // The first pane is written without trouble and the second one fails, so the failure
            // comes when part of the new state is already on disk.
            QVERIFY(!save(folder, image(),
                          {pane(Chart, "lost", "gbpusd-m1"), silent ? silentPane(WatchList) : failingPane(WatchList)},
                          &error));
            QVERIFY(!error.isEmpty());
            // A silent writer gives no text of its own, so for that row it is enough that save()
            // says something.
            if (!silent)
                QCOMPARE(error, QStringLiteral("disk full"));
            QCOMPARE(tagOf(folder + "/001eurusd-H1.chart"), QStringLiteral("generation 2"));
            QCOMPARE(tagOf(folder + "/backup/001eurusd-H1.chart"), QStringLiteral("generation 1"));
            QVERIFY(!QFile::exists(folder + "/001gbpusd-m1.chart"));
            // Nothing of the failed save stays, not even its empty staging folder.
            QVERIFY(!QFileInfo::exists(folder + "/.tmp"));
        }
        // The next good save clears what the failed one left in staging.
        QVERIFY(save(folder, image(), {pane(Chart, "generation 3", "eurusd-H1")}));
        QCOMPARE(names(folder), (QStringList{"001eurusd-H1.chart", "backup", "screenshot.png"}));
        // Generation 2 went straight into the backup, so the failed saves in between did not count
        // as generations.
        QCOMPARE(tagOf(folder + "/backup/001eurusd-H1.chart"), QStringLiteral("generation 2"));
    }

    // The disk fills while the screenshot is written: the save fails and the folder and its
    // backup are as they were.
    // The screenshot fits 600 x 450 whatever the window's size, in its colours, and is made
    // without Qt's thread pool: with every thread of it held, a save still ends.
    void screenshotFitsWithoutThePool_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("shot");
        // The scale is the smaller of 600 / width and 450 / height, and the result is cut to whole
        // pixels. Here 600 / 1920 is 0.3125, and 1080 times that is 337.5, so 337.
        QTest::newRow("wide, large") << QSize(1920, 1080) << QSize(600, 337);
        // Here the height decides: 450 / 3000 is 0.15, which makes the width 150.
        QTest::newRow("tall, large") << QSize(1000, 3000) << QSize(150, 450);
        QTest::newRow("small, made larger") << QSize(300, 200) << QSize(600, 400);
        // The scale 600 / 5000 is 0.12 and leaves 0.36 of a pixel in height; a side never goes
        // down to 0, since that would leave no picture to write.
        QTest::newRow("a strip") << QSize(5000, 3) << QSize(600, 1);
        QTest::newRow("exactly the size") << QSize(600, 450) << QSize(600, 450);
    }
    void screenshotFitsWithoutThePool()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, shot);
        QImage area(window, QImage::Format_RGB32);
        area.fill(qRgb(200, 30, 40));
        // The global pool is filled with as many jobs as it has threads, and each of them blocks
        // on the semaphore, which starts with nothing to acquire. Work that the save handed to
        // this pool would then have to wait.
        QThreadPool *pool = QThreadPool::globalInstance();
        QSemaphore hold;
        QAtomicInt started = 0;
        const int threads = pool->maxThreadCount();
        for (int i = 0; i < threads; ++i)
            pool->start([&] {
                started.fetchAndAddOrdered(1);
                hold.acquire();
            });
        // Queued jobs are not enough: until each one has started, a free thread could still serve
        // the save and hide a wait.
        QTRY_COMPARE(started.loadAcquire(), threads);
        // Were the save to wait on the pool, this lets it go on, and the test fail, in the end.
        std::atomic<bool> done{false};
        std::atomic<bool> released{false};
        // Looks 600 times at intervals of 100 ms, so it steps in after about a minute. It sets the
        // released flag before freeing the jobs, which is how the test learns that the save was
        // stuck.
        std::thread watchdog([&] {
            for (int i = 0; i < 600 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!done) {
                released = true;
                hold.release(threads);
            }
        });
        QTemporaryDir dir;
        QString error;
        const bool saved = save(dir.path(), area, {}, &error);
        // Set before the join; otherwise the join would sit out the watchdog's full minute.
        done = true;
        watchdog.join();
        // After the join the flag cannot change any more, so the permits are given out once,
        // either by the watchdog or here.
        if (!released)
            hold.release(threads);
        // The jobs refer to the semaphore and the counter on this stack, so they must have ended
        // before the function returns. The checks follow this line because a failed QVERIFY
        // returns at once.
        pool->waitForDone();
        QVERIFY2(saved, qPrintable(error));
        QVERIFY2(!released, "the screenshot waited on Qt's thread pool");
        const QImage written(dir.filePath("screenshot.png"));
        QCOMPARE(written.size(), shot);
        // The middle shows that the colour survives scaling and writing, the corner that the
        // picture reaches the edge without a border. For the strip one pixel high, 1 / 2 is 0,
        // still inside the picture.
        QCOMPARE(written.pixel(shot.width() / 2, shot.height() / 2), qRgb(200, 30, 40));
        QCOMPARE(written.pixel(0, 0), qRgb(200, 30, 40));
    }

    void aScreenshotCutShortStopsTheSave()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        QVERIFY(save(folder, image(), {pane(Chart, "generation 1", "eurusd-H1")}));
        QVERIFY(save(folder, image(), {pane(Chart, "generation 2", "eurusd-H1")}));
        const QByteArray shot = bytesOf(folder + "/screenshot.png");
        // Random pixels hardly compress, so the picture's file is large and the size limit set
        // below stays far above what the small chart file needs. The seed is fixed, so each run
        // has the same picture.
        QImage noise(1200, 600, QImage::Format_RGB32);
        QRandomGenerator random(3);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, random.generate());
        QString error;
        bool saved = true;
        {
            // Room for all but the end of the picture: only the last write fails.
            QTemporaryDir measure;
            // An unlimited save of the same picture measures the file first; this has to happen
            // before the limit exists.
            QVERIFY(save(measure.path(), noise, {}));
            // The limit lasts to the end of this block, so it covers the one save under test and
            // none of the checks after it.
            vantorel::test::FileSizeLimit limit(QFileInfo(measure.filePath("screenshot.png")).size() - 100);
            QVERIFY(limit.isActive());
            saved = save(folder, noise, {pane(Chart, "lost", "eurusd-H1")}, &error);
        }
        QVERIFY(!saved);
        // The chart could be written, so the message must name the screenshot as the file that
        // failed.
        QVERIFY2(error.contains(QStringLiteral("screenshot.png")), qPrintable(error));
        QCOMPARE(bytesOf(folder + "/screenshot.png"), shot);
        QVERIFY(!QFileInfo::exists(folder + "/.tmp"));
        QCOMPARE(tagOf(folder + "/001eurusd-H1.chart"), QStringLiteral("generation 2"));
        QCOMPARE(tagOf(folder + "/backup/001eurusd-H1.chart"), QStringLiteral("generation 1"));
    }

    void unreadablePaneFileStopsTheSave()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        QVERIFY(save(folder, image(), {pane(Ticket, "good")}));
        // Reports success and does leave a file, but one of zero bytes. A check that the file
        // exists would pass, so save() has to look at its content before it replaces the good
        // ticket.
        Pane broken{Ticket, [](const QString &f, const QString &ordinal, QString *) {
                        QFile file(f + "/" + ordinal + ".ticket");
                        return file.open(QIODevice::WriteOnly) && file.write("") == 0;
                    }};
        QVERIFY(!save(folder, image(), {broken}));
        QCOMPARE(tagOf(folder + "/001.ticket"), QStringLiteral("good"));
    }

    void missingFolderIsReported()
    {
        QTemporaryDir dir;
        QString error;
        // A missing workspace folder is an error and is not created on the way; the message has to
        // name the path.
        QVERIFY(!save(dir.path() + "/absent", image(), {pane(Chart, "x")}, &error));
        QVERIFY(error.contains("absent"));
        QVERIFY(!QFile::exists(dir.path() + "/absent"));
    }

    // What Qt reads whole is no reason to set a file aside: older saves and hand edits.
    void readablePaneFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("as a save writes it") << kChartFile << "EUR/USD";
        // Without its last byte the file ends in a whole value that merely lacks the newline.
        QTest::newRow("last line not ended") << kChartFile.chopped(1) << "EUR/USD";
        // A count of 0 cuts just before the group's name, so the file ends with the blank line
        // above it.
        QTest::newRow("shorter: ends at a line's end") << cutAfter("[display]", 0) << "EUR/USD";
        QTest::newRow("symbol and interval only") << QByteArray("[chart]\nsymbol=USD/CHF\ninterval=m15\n") << "USD/CHF";
        QTest::newRow("older save without window, plot and drawings")
            << QByteArray("[chart]\nsymbol=AUD/USD\ninterval=D1\nchartType=2\n\n[display]\ngrid=1\n") << "AUD/USD";
        QTest::newRow("by hand: CRLF, comments, blanks, last line not ended")
            << QByteArray("; mine\r\n\r\n[chart]\r\n  symbol = GBP/USD \r\ninterval=H4\r\n"
                          "; note \"quoted\r\nbarWidth=3")
            << "GBP/USD";
        QTest::newRow("by hand: a quoted value over two lines, last")
            << QByteArray("[chart]\nsymbol=EUR/GBP\nnote=\"first\nsecond\"") << "EUR/GBP";
        QTest::newRow("by hand: an ended typed value last")
            << QByteArray("[chart]\nsymbol=EUR/JPY\n[window]\nsize=@Size(640 480)") << "EUR/JPY";
        // The value reads "a \"b" in the file: the quote after the backslash belongs to the text
        // and the last one ends the value.
        QTest::newRow("by hand: an ended value holding an escaped quote, last")
            << QByteArray("[chart]\nsymbol=EUR/CHF\nnote=\"a \\\"b\"") << "EUR/CHF";
        // Two backslashes make one escaped backslash, so the quote after them does end the value.
        // Looking just at the character before the quote would take this file for a cut one.
        QTest::newRow("by hand: an ended value ending in an escaped backslash, last")
            << QByteArray("[chart]\nsymbol=CHF/JPY\nnote=\"a \\\\\"") << "CHF/JPY";
        // The single byte C9 is no complete UTF-8 sequence; without a byte-order mark it has to be
        // read as the one character U+00C9.
        QTest::newRow("text beyond ASCII") << QByteArray("[chart]\nsymbol=\xc9\n") << QString(QChar(0xc9));
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf[chart]\r\nsymbol=NZD/USD\r\ninterval=H1\r\n")
                                        << "NZD/USD";
        QTest::newRow("byte-order mark, UTF-8 text")
            << QByteArray("\xef\xbb\xbf[chart]\nsymbol=\xd0\x97\xd0\x9e\xd0\x9b\xd0\x9e\xd0\xa2\xd0\x9e\ninterval=H1\n")
            << QString::fromUtf8("\xd0\x97\xd0\x9e\xd0\x9b\xd0\x9e\xd0\xa2\xd0\x9e");
    }
    void readablePaneFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, symbol);
        // Catches a row whose cutAfter() did not find its text.
        QVERIFY(!bytes.isEmpty());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("001eurusd-H1.chart"));
        writeBytes(path, bytes);
        // Files with a byte-order mark are not held to the checks before keepAsideIfUnreadable(),
        // nor to unchanged bytes after it. They must keep their name, though, and be readable once
        // that call is done.
        const bool marked = bytes.startsWith("\xef\xbb\xbf");
        if (!marked) {
            QCOMPARE(unreadable(path), QString());
            QCOMPARE(unreadableText(bytes), QString());
        }
        QCOMPARE(keepAsideIfUnreadable(path), QString());
        QCOMPARE(names(dir.path()), QStringList{QStringLiteral("001eurusd-H1.chart")});
        if (!marked)
            QCOMPARE(bytesOf(path), bytes);
        QCOMPARE(unreadable(path), QString());
        // Qt itself reads the file in the end, so a file that passes the checks also yields its
        // symbol.
        QCOMPARE(QSettings(path, QSettings::IniFormat).value(QStringLiteral("chart/symbol")).toString(), symbol);
    }

    // Empty, binary, not INI, a value that cannot be built, or cut in the middle of a value:
    // kept aside under a name no save or read takes up, byte for byte.
    void unreadablePaneFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // Empty but not null, which the test tells apart from a cutAfter() that found nothing.
        QTest::newRow("no bytes") << QByteArray("") << "empty";
        QTest::newRow("blank lines and a comment") << QByteArray("\n\r\n; nothing here\n") << "empty";
        QTest::newRow("groups without keys") << QByteArray("[chart]\n\n[window]\n") << "empty";
        QTest::newRow("zeros, as a crash leaves them") << QByteArray(4096, '\0') << "binary";
        QTest::newRow("the file and then zeros") << kChartFile + QByteArray(512, '\0') << "binary";
        // The length is given because the bytes contain zeros, at which a plain C string would
        // end.
        QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x02\x80", 20) << "binary";
        QTest::newRow("bytes that are no text") << QByteArray("\xde\xad\xbe\xef\x01\x02\xfe\xff\x7f\x80") << "INI form";
        // Leaves "symbol" as the last line, a key without an equals sign.
        QTest::newRow("cut inside a key") << cutAfter("symbolLink=", 6) << "INI form";
        QTest::newRow("cut inside a group name") << cutAfter("[window]", 4) << "INI form";
        // The text is 11 bytes long, so 14 keeps "size=@Size(640" and loses the second number and
        // the bracket.
        QTest::newRow("cut inside the last typed value") << cutAfter("size=@Size(", 14) << "middle of a value";
        QTest::newRow("cut inside the splitter state") << cutAfter("@ByteArray(", 30) << "middle of a value";
        QTest::newRow("cut inside a quoted font") << cutAfter("priceScale\\font=\"", 22) << "middle of a value";
        QTest::newRow("cut after an escaped quote") << kChartFile + "note=\"a \\\"b" << "middle of a value";
        QTest::newRow("cut just after an escaped quote") << kChartFile + "note=\"a \\\"" << "middle of a value";
        // In the file this is a pair of backslashes, then a backslash with a quote, then b. The
        // pair stands for itself, the quote is escaped, and so the value is still open at the end.
        QTest::newRow("cut after an escaped backslash and quote") << kChartFile + "note=\"a \\\\\\\"b"
                                                                   << "middle of a value";
        QTest::newRow("cut after an escaped quote, second of a list") << kChartFile + "note=x, \"a \\\"b"
                                                                      << "middle of a value";
        // A chart of more drawings than a start can read in time: refused whole, not cut.
        QTest::newRow("more lines than a document opens")
            << kChartFile + "[drawings]\n" + QByteArray("000\\rtti=15\n").repeated(maximumDocumentLines) << "more than 300000 lines";
        // The line has proper INI form; the trouble lies in building its value, hence a reason of
        // its own.
        QTest::newRow("a list of 2^31 elements")
            << QByteArray("[chart]\nsymbol=EUR/USD\n[indicators]\n000\\name=" + kHugeList + "\n") << "cannot be built";
    }
    void unreadablePaneFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        // Asks for null and not for empty, since the row without bytes is a valid one.
        QVERIFY(!bytes.isNull());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("001eurusd-H1.chart"));
        writeBytes(path, bytes);
        const QString why = unreadable(path);
        QVERIFY2(why.contains(reason), qPrintable(why));
        QCOMPARE(bytesOf(path), bytes);
        // The check of the bytes themselves, which the file's check runs: the same reason.
        QCOMPARE(unreadableText(bytes, path), why);
        // The same words with and without the path: the reason does not depend on the file's name.
        QCOMPARE(unreadableText(bytes), why);

        const QString notice = keepAsideIfUnreadable(path);
        QVERIFY(!QFile::exists(path));
        const QStringList aside = names(dir.path());
        QCOMPARE(aside.size(), 1);
        QVERIFY(aside.first().startsWith(QStringLiteral("001eurusd-H1.chart.")));
        QCOMPARE(bytesOf(dir.filePath(aside.first())), bytes);
        // The notice has to give the old name, the new name and the reason, so that the user can
        // find the file again.
        QVERIFY2(notice.contains(QStringLiteral("001eurusd-H1.chart")) && notice.contains(aside.first())
                     && notice.contains(why),
                 qPrintable(notice));
        // Neither read nor moved by a save: a save keeps it where it is.
        QVERIFY(paneFiles(dir.path()).isEmpty());
        // Two saves, because the second one rotates the first into the backup; a file set aside
        // that counted as a pane would be moved by then. The original name is free again and is
        // taken by the new chart.
        QVERIFY(save(dir.path(), image(), {pane(Chart, "fresh", "eurusd-H1")}));
        QVERIFY(save(dir.path(), image(), {pane(Chart, "fresher", "eurusd-H1")}));
        QCOMPARE(bytesOf(dir.filePath(aside.first())), bytes);
        QCOMPARE(tagOf(path), QStringLiteral("fresher"));
    }

    void otherFilesAreNotRead()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("backup");
        // The files are all empty, so paneFiles() picks them by name without judging their
        // content. The name ending in .bak, the text file and the chart inside the backup folder
        // drop out, and the chart comes before the ticket in spite of its place in this list.
        for (const char *name : {"a.txt", "backup/001x-H1.chart", "b.CHART.bak", "002.ticket", "001.chart"}) {
            QFile file(dir.path() + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QVector<PaneFile> files = paneFiles(dir.path());
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.at(0).kind, Chart);
        QCOMPARE(files.at(1).kind, Ticket);
    }
};

// The class has Q_OBJECT inside a source file, so the moc output has to be included after the
// class, as the next line does.
VANTOREL_TEST_CLASS(tst_WorkspaceFolder)
#include "tst_WorkspaceFolder.moc"
