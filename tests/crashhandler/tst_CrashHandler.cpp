/*
 * Makes a helper process crash on purpose and checks what it leaves behind: the signal it died of,
 * the one .dmp file in the folder, and the record written by a small program started in place of
 * the real one. runHelper causes the crash and hands the record's path on through the environment,
 * readRecord and dumpsIn collect the results, and walk puts the dump through the stackwalk tool.
 * The restarted program runs on its own, so a test waits for its record before it lists the
 * folder. The last test needs no crash: it builds handlers in the test process itself.
 */
#include "common/TestMain.h"

#include "telemetry/CrashExceptionHandler.h"
#include "telemetry/CrashReportSender.h"
#include "telemetry/MinidumpFileCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>

namespace {

// The defaults are those of a record that could not be read. descriptors starts at -1 and not 0,
// so a missing line can't pass for "no descriptor was inherited".
struct Recorded {
    QStringList arguments;
    bool dumpExists = false;
    int descriptors = -1;
};

// Takes the recorder's file apart by the word each line starts with; other lines, such as "argc
// 3", are passed over. A file that can't be opened gives the defaults.
Recorded readRecord(const QString &path)
{
    Recorded record;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return record;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Only the prefix is cut off, so an argument with blanks stays whole: "arg /tmp/dump
        // folder/x.dmp" gives "/tmp/dump folder/x.dmp". "dump missing -1" leaves dumpExists false,
        // and "descriptors 0" gives 0 from its thirteenth character on.
        if (line.startsWith("arg "))
            record.arguments << QString::fromLocal8Bit(line.mid(4));
        else if (line.startsWith("dump "))
            record.dumpExists = line.startsWith("dump exists");
        else if (line.startsWith("descriptors "))
            record.descriptors = line.mid(12).toInt();
    }
    return record;
}

// Runs the helper, which crashes, and returns the signal it died of (0 when it exited).
// output receives what the helper printed.
int runHelper(const QString &mode, const QString &program, const QString &folder, const QString &kind,
              const QString &recordPath, QByteArray *output = nullptr)
{
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Read by the recorder, not by the helper: it has to pass through the crashed process into the
    // one started from it.
    environment.insert(QStringLiteral("VANTOREL_RECORDER_OUT"), recordPath);
    // The sanitizers' own fault handlers would report the crash in place of ours.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       QStringLiteral("handle_segv=0:handle_abort=0:handle_sigfpe=0:handle_sigbus=0:handle_sigill=0:"
                                      "use_sigaltstack=0:detect_leaks=0"));
    helper.setProcessEnvironment(environment);
    // The helper's error output goes straight to the test's own, so what is read below is standard
    // output alone, where the fault address is printed.
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(CRASH_HELPER), {mode, program, folder, kind});
    // Reached when the helper could not be started or ran for more than 60 seconds. No signal has
    // the number -1, so the caller's comparison fails.
    if (!helper.waitForFinished(60000))
        return -1;
    if (output)
        *output = helper.readAllStandardOutput();
    // On Unix, QProcess gives the signal number as the exit code of a process that crashed. A
    // helper that exits by itself gives 0 whatever its own code was, so its 2 or 3 for a bad start
    // shows up as "no signal".
    return helper.exitStatus() == QProcess::CrashExit ? helper.exitCode() : 0;
}

// Gives bare file names, so callers put the folder in front themselves. A folder that does not
// exist gives an empty list.
QStringList dumpsIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.dmp")}, QDir::Files);
}

// What Breakpad's reader makes of a dump, from its machine-readable output.
struct Walked {
    // Set only once a "Crash" line with at least four fields was found, so it stays false when the
    // reader fails, hangs or prints something else.
    bool read = false;
    QString reason;
    QString address;
    int crashedThread = -1;
    QString crashedModule; // the module of the crashed thread's innermost frame
    QByteArray output;
};

// Goes over the output twice, because the crashed thread's number must be known before its frames
// can be picked out. From "Crash|SIGSEGV /SEGV_MAPERR|0x0|0" come the reason, the address "0x0"
// and thread 0; then "0|0|crash_helper|..." gives the module.
Walked walk(const QString &dumpPath)
{
    Walked walked;
    QProcess reader;
    reader.start(QStringLiteral(MINIDUMP_STACKWALK), {QStringLiteral("-m"), dumpPath});
    if (!reader.waitForFinished(60000) || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return walked;
    walked.output = reader.readAllStandardOutput();
    const QList<QByteArray> lines = walked.output.split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split('|');
        if (fields.value(0) == "Crash" && fields.size() >= 4) {
            walked.read = true;
            walked.reason = QString::fromLatin1(fields.at(1));
            walked.address = QString::fromLatin1(fields.at(2));
            walked.crashedThread = fields.at(3).toInt();
        }
    }
    // The prefix is thread, then frame 0: "2|0|" for thread 2. Without a crash line it is "-1|0|",
    // which fits no thread, and the module stays empty.
    const QByteArray innermost = QByteArray::number(walked.crashedThread) + "|0|";
    for (const QByteArray &line : lines) {
        if (line.startsWith(innermost))
            walked.crashedModule = QString::fromLatin1(line.split('|').value(2));
    }
    return walked;
}

// The number of threads in a minidump's thread list; -1 without one.
int threadCount(const QByteArray &dump)
{
    // Reads a little-endian 32-bit value, or -1 when its four bytes are not all inside the file.
    // As -1 is itself outside, a bad offset carries through nested calls and comes out as -1.
    auto word = [&dump](qint64 at) -> qint64 {
        return at >= 0 && at + 4 <= dump.size() ? qFromLittleEndian<quint32>(dump.constData() + at) : -1;
    };
    const qint64 streams = word(8);
    const qint64 directory = word(12);
    // Directory entries take 12 bytes: type, size, offset of the data. Type 3 is the thread list,
    // which begins with its count. With the directory at 32, the second entry starts at 44 and its
    // offset field at 52. A stream count of -1 skips the loop.
    for (qint64 i = 0; i < streams; ++i) {
        if (word(directory + i * 12) == 3)
            return int(word(word(directory + i * 12 + 8)));
    }
    return -1;
}

// The build supplies the path; an empty one means there is no reader, and callers then skip the
// checks that need it.
bool haveReader()
{
    return QByteArray(MINIDUMP_STACKWALK).size() > 0;
}

} // namespace

// Each test works in a temporary folder of its own, so a count of one dump can only mean the crash
// that test caused.
class tst_CrashHandler : public QObject
{
    Q_OBJECT

private slots:
    // A skip in initTestCase skips all the tests of the class, so none of them has to ask again.
    void initTestCase()
    {
        if (!CrashExceptionHandler::isSupported())
            QSKIP("This build has no crash handler");
    }

    void crashLeavesAMinidumpAndRestarts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("onMainThread");
        QTest::addColumn<QString>("module");
        const QString helper = QStringLiteral("crash_helper");
        const QString libc = QStringLiteral("libc.so.6");
        // Nothing is mapped at address 0, hence MAPERR; the next row's page is mapped but closed
        // to access, hence ACCERR.
        QTest::newRow("null write") << "null" << int(SIGSEGV) << "SIGSEGV /SEGV_MAPERR" << true << helper;
        QTest::newRow("page without access") << "noaccess" << int(SIGSEGV) << "SIGSEGV /SEGV_ACCERR" << true << helper;
        QTest::newRow("abort") << "abort" << int(SIGABRT) << "SIGABRT" << true << libc;
        // The reason is compared as a prefix, and this one stops after "SEGV_": either code is
        // accepted for a stack that ran out.
        QTest::newRow("stack overflow") << "stack" << int(SIGSEGV) << "SIGSEGV /SEGV_" << true << helper;
        QTest::newRow("worker thread") << "thread" << int(SIGSEGV) << "SIGSEGV /SEGV_ACCERR" << false << helper;
        // An exception nobody catches ends in std::terminate, which aborts, so it looks like the
        // abort row: SIGABRT with the innermost frame in libc. The next row is in libc too, as the
        // helper raises the signal by a call and not by a division.
        QTest::newRow("uncaught exception") << "exception" << int(SIGABRT) << "SIGABRT" << true << libc;
        QTest::newRow("floating point") << "fpe" << int(SIGFPE) << "SIGFPE" << true << libc;
    }

    void crashLeavesAMinidumpAndRestarts()
    {
        QFETCH(QString, kind);
        QFETCH(int, signal);
        QFETCH(QString, reason);
        QFETCH(bool, onMainThread);
        QFETCH(QString, module);
        QTemporaryDir scratch;
        // Blanks in both paths: they travel as whole arguments.
        const QString folder = scratch.filePath(QStringLiteral("dump folder/with blanks"));
        const QString programFolder = scratch.filePath(QStringLiteral("program folder"));
        // Only the program's folder is made here. The dump folder, two levels deep, is left to the
        // handler, or the permission check below would say nothing about it.
        QVERIFY(QDir().mkpath(programFolder));
        const QString program = programFolder + QStringLiteral("/vantorel copy");
        QVERIFY(QFile::copy(QStringLiteral(CRASH_RECORDER), program));
        const QString record = scratch.filePath(QStringLiteral("record.txt"));

        // Writing a dump and starting the program must not swallow the crash: the helper still has
        // to die of the signal that hit it.
        QCOMPARE(runHelper(QStringLiteral("report"), program, folder, kind, record), signal);

        // The handler made the folder, for the user alone.
        QCOMPARE(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        QTRY_VERIFY(QFile::exists(record));
        const QStringList dumps = dumpsIn(folder);
        QCOMPARE(dumps.size(), 1);
        const QString dumpPath = folder + QLatin1Char('/') + dumps.first();
        const Recorded recorded = readRecord(record);
        // The path must match character for character, blanks included, with nothing added before
        // or after it.
        QCOMPARE(recorded.arguments, (QStringList{"--minidump", dumpPath}));
        QVERIFY(recorded.dumpExists);
        // The helper opens /dev/null before it crashes; had that descriptor been passed on, the
        // count would be at least 1.
        QCOMPARE(recorded.descriptors, 0);
        // Breakpad's dump id names the file.
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{8}-[0-9a-f]{8}\\.dmp$"))
                     .match(dumps.first())
                     .hasMatch(),
                 qPrintable(dumps.first()));

        QFile dump(dumpPath);
        QVERIFY(dump.open(QIODevice::ReadOnly));
        QCOMPARE(dump.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
        QCOMPARE(dump.read(4), QByteArray("MDMP"));
        QCOMPARE(MinidumpFileCheck::check(dumpPath, CrashReportSender::maximumDumpSize), MinidumpFileCheck::Valid);

        // All checks up to here run without a reader; only the look inside the dump depends on it.
        if (!haveReader())
            QSKIP("No minidump reader for this machine");
        const Walked walked = walk(dumpPath);
        QVERIFY2(walked.read, walked.output.constData());
        QVERIFY2(walked.reason.startsWith(reason), qPrintable(walked.reason));
        // The reader numbers threads from 0, and the main thread comes first. A worker may have
        // any higher number.
        if (onMainThread)
            QCOMPARE(walked.crashedThread, 0);
        else
            QVERIFY2(walked.crashedThread > 0, walked.output.constData());
        QCOMPARE(walked.crashedModule, module);
    }

    void theReaderSeesTheFaultAddress_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("null write") << "null";
        QTest::newRow("page without access") << "noaccess";
    }

    void theReaderSeesTheFaultAddress()
    {
        QFETCH(QString, kind);
        if (!haveReader())
            QSKIP("No minidump reader for this machine");
        QTemporaryDir scratch;
        const QString folder = scratch.filePath(QStringLiteral("dumps"));
        const QString record = scratch.filePath(QStringLiteral("record.txt"));
        QByteArray output;
        QCOMPARE(runHelper(QStringLiteral("report"), QStringLiteral(CRASH_RECORDER), folder, kind, record, &output),
                 int(SIGSEGV));
        QTRY_VERIFY(QFile::exists(record));
        const QStringList dumps = dumpsIn(folder);
        QCOMPARE(dumps.size(), 1);
        const Walked walked = walk(folder + QLatin1Char('/') + dumps.first());
        QVERIFY2(walked.read, walked.output.constData());
        bool ok = false;
        const quint64 address = walked.address.toULongLong(&ok, 16);
        QVERIFY2(ok, qPrintable(walked.address));
        // The helper prints "fault 0x7f0000001010" for a page at 0x7f0000001000, since it writes
        // four ints, 16 bytes, into it. mid(6) drops "fault ", and base 16 accepts the "0x". For
        // "null" nothing is printed and ok keeps its value from above.
        const quint64 expected = kind == QLatin1String("null") ? 0 : output.mid(6).trimmed().toULongLong(&ok, 16);
        QVERIFY2(ok, output.constData());
        QCOMPARE(address, expected);
    }

    // Threads beyond what a dump of the size limit holds at full stack: the writer keeps the
    // dump within the limit, whole, so that it can still be sent.
    void manyThreadsLeaveADumpWithinTheLimit()
    {
        QTemporaryDir scratch;
        const QString folder = scratch.filePath(QStringLiteral("dumps"));
        const QString record = scratch.filePath(QStringLiteral("record.txt"));
        QCOMPARE(runHelper(QStringLiteral("report"), QStringLiteral(CRASH_RECORDER), folder, QStringLiteral("threads"),
                           record),
                 int(SIGSEGV));
        QTRY_VERIFY(QFile::exists(record));
        const QStringList dumps = dumpsIn(folder);
        QCOMPARE(dumps.size(), 1);
        const QString dumpPath = folder + QLatin1Char('/') + dumps.first();
        QFile dump(dumpPath);
        QVERIFY(dump.open(QIODevice::ReadOnly));
        const QByteArray bytes = dump.readAll();
        // Every thread is there, and their stacks as a dump takes them (32 KiB) pass the limit.
        const int threads = threadCount(bytes);
        // The helper's 600 waiting threads and its main thread make at least 601.
        QVERIFY2(threads > 600, qPrintable(QString::number(threads)));
        // 601 stacks of 32 KiB come to 19,693,568 bytes. Should the limit be raised above that,
        // this line fails, as the size check after it would then prove nothing.
        QVERIFY(qint64(threads) * 32 * 1024 > CrashReportSender::maximumDumpSize);
        QVERIFY2(bytes.size() <= CrashReportSender::maximumDumpSize, qPrintable(QString::number(bytes.size())));
        QCOMPARE(MinidumpFileCheck::check(dumpPath, CrashReportSender::maximumDumpSize), MinidumpFileCheck::Valid);

        if (!haveReader())
            QSKIP("No minidump reader for this machine");
        const Walked walked = walk(dumpPath);
        QVERIFY2(walked.read, walked.output.constData());
        QVERIFY2(walked.reason.startsWith(QStringLiteral("SIGSEGV")), qPrintable(walked.reason));
        QCOMPARE(walked.crashedThread, 0);
        QCOMPARE(walked.crashedModule, QStringLiteral("crash_helper"));
    }

    void missingFolderStillRestarts()
    {
        QTemporaryDir scratch;
        const QString folder = scratch.filePath(QStringLiteral("never made"));
        const QString record = scratch.filePath(QStringLiteral("record.txt"));
        // In this mode nobody makes the folder, so no dump can be written, yet the callback still
        // has to start the program.
        QCOMPARE(runHelper(QStringLiteral("nofolder"), QStringLiteral(CRASH_RECORDER), folder, QStringLiteral("abort"), record),
                 int(SIGABRT));
        QTRY_VERIFY(QFile::exists(record));
        const Recorded recorded = readRecord(record);
        QCOMPARE(recorded.arguments.size(), 2);
        QCOMPARE(recorded.arguments.first(), QStringLiteral("--minidump"));
        // The program is told where the dump would have been. The name in between is chosen during
        // the crash, so only both ends of the path can be compared.
        QVERIFY(recorded.arguments.last().startsWith(folder + QLatin1Char('/')));
        QVERIFY(recorded.arguments.last().endsWith(QStringLiteral(".dmp")));
        QVERIFY(!recorded.dumpExists);
        QVERIFY(!QFileInfo::exists(folder));
    }

    // A dump cut short anywhere (a full disk, a writer killed midway) is not offered.
    void cutDumpsAreRefused()
    {
        QTemporaryDir scratch;
        const QString folder = scratch.filePath(QStringLiteral("dumps"));
        const QString record = scratch.filePath(QStringLiteral("record.txt"));
        QCOMPARE(runHelper(QStringLiteral("report"), QStringLiteral(CRASH_RECORDER), folder, QStringLiteral("abort"), record),
                 int(SIGABRT));
        QTRY_VERIFY(QFile::exists(record));
        const QStringList dumps = dumpsIn(folder);
        QCOMPARE(dumps.size(), 1);
        QFile whole(folder + QLatin1Char('/') + dumps.first());
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        // One of the cuts below is 4096 bytes short of the whole; the dump must be longer than
        // that for the size to stay positive.
        QVERIFY(bytes.size() > 4096);

        const QString cutPath = folder + QStringLiteral("/cut.dmp");
        // The sizes fall on both sides of the 4-byte signature and of the 32-byte header, then
        // further and further into the data. A dump of 100,000 bytes is also cut to 25,000,
        // 50,000, 95,904 and 99,999.
        for (int size : {3, 4, 31, 32, 40, 200, bytes.size() / 4, bytes.size() / 2, bytes.size() - 4096,
                         bytes.size() - 1}) {
            QFile cut(cutPath);
            QVERIFY(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(cut.write(bytes.left(size)), qint64(size));
            cut.close();
            const MinidumpFileCheck::Verdict verdict = MinidumpFileCheck::check(cutPath, CrashReportSender::maximumDumpSize);
            // How much is left decides which of the two verdicts comes; either one is a refusal.
            QVERIFY2(verdict == MinidumpFileCheck::Truncated || verdict == MinidumpFileCheck::NotAMinidump,
                     qPrintable(QStringLiteral("%1 of %2 bytes: %3").arg(size).arg(bytes.size()).arg(verdict)));
            // The sender has to come to the same result as the direct check, and give a text for
            // it.
            CrashReportSender sender(QStringLiteral("Vantorel"), QStringLiteral("3.8.12"), QStringLiteral("0123"), cutPath,
                                     nullptr);
            sender.setDumpFolder(folder);
            QVERIFY(!sender.isComplete());
            QVERIFY(!sender.problem().isEmpty());
        }
    }

    void installsIntoItsFolder()
    {
        QTemporaryDir scratch;
        // Neither "a" nor "b" exists yet, so the handler has to make both levels.
        const QString folder = scratch.filePath(QStringLiteral("a/b"));
        {
            CrashExceptionHandler handler(QStringLiteral("/bin/true"), folder);
            QVERIFY(handler.isInstalled());
            QCOMPARE(handler.dumpFolder(), folder);
            QVERIFY(QFileInfo(folder).isDir());
            QCOMPARE(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup |
                                                        QFileDevice::WriteOther | QFileDevice::WriteGroup),
                     QFileDevice::Permissions());
        }
        // The first handler ended with its block, so the empty folder is all that can keep this
        // one from installing.
        CrashExceptionHandler nowhere(QStringLiteral("/bin/true"), QString());
        QVERIFY(!nowhere.isInstalled());
    }
};

VANTOREL_TEST_CLASS(tst_CrashHandler)
#include "tst_CrashHandler.moc"
