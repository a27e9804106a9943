#include "common/TestMain.h"

#include "platform/crashhandler/ExceptionHandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

struct Recorded {
    QStringList arguments;
    bool dumpExists = false;
    int descriptors = -1;
};

Recorded readRecord(const QString &path)
{
    Recorded record;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return record;
    for (const QByteArray &line : file.readAll().split('\n')) {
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
    environment.insert(QStringLiteral("VANTOREL_RECORDER_OUT"), recordPath);
    // The sanitizers' own fault handlers would report the crash in place of ours.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       QStringLiteral("handle_segv=0:handle_abort=0:handle_sigfpe=0:handle_sigbus=0:handle_sigill=0:"
                                      "use_sigaltstack=0:detect_leaks=0"));
    helper.setProcessEnvironment(environment);
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(CRASH_HELPER), {mode, program, folder, kind});
    if (!helper.waitForFinished(60000))
        return -1;
    if (output)
        *output = helper.readAllStandardOutput();
    return helper.exitStatus() == QProcess::CrashExit ? helper.exitCode() : 0;
}

QStringList dumpsIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.dmp")}, QDir::Files);
}

} // namespace

class tst_CrashHandler : public QObject
{
    Q_OBJECT

private slots:
    void crashLeavesADumpAndRestarts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("signal");
        QTest::newRow("null write") << "segv" << int(SIGSEGV);
        QTest::newRow("abort") << "abort" << int(SIGABRT);
        QTest::newRow("stack overflow") << "stack" << int(SIGSEGV);
        QTest::newRow("worker thread") << "thread" << int(SIGSEGV);
        QTest::newRow("uncaught exception") << "exception" << int(SIGABRT);
        QTest::newRow("floating point") << "fpe" << int(SIGFPE);
    }

    void crashLeavesADumpAndRestarts()
    {
        QFETCH(QString, kind);
        QFETCH(int, signal);
        QTemporaryDir scratch;
        // Blanks in both paths: they travel as whole arguments.
        const QString folder = scratch.filePath(QStringLiteral("dump folder/with blanks"));
        const QString programFolder = scratch.filePath(QStringLiteral("program folder"));
        QVERIFY(QDir().mkpath(programFolder));
        const QString program = programFolder + QStringLiteral("/vantorel copy");
        QVERIFY(QFile::copy(QStringLiteral(CRASH_RECORDER), program));
        const QString record = scratch.filePath(QStringLiteral("record.txt"));

        QCOMPARE(runHelper(QStringLiteral("report"), program, folder, kind, record), signal);

        // The handler made the folder, for the user alone.
        QCOMPARE(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        QTRY_VERIFY(QFile::exists(record));
        const QStringList dumps = dumpsIn(folder);
        QCOMPARE(dumps.size(), 1);
        const QString dumpPath = folder + QLatin1Char('/') + dumps.first();
        const Recorded recorded = readRecord(record);
        QCOMPARE(recorded.arguments, (QStringList{"--minidump", dumpPath}));
        QVERIFY(recorded.dumpExists);
        QCOMPARE(recorded.descriptors, 0);

        QFile dump(dumpPath);
        QVERIFY(dump.open(QIODevice::ReadOnly));
        QCOMPARE(dump.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
        const QList<QByteArray> lines = dump.readAll().split('\n');
        QCOMPARE(lines.value(0), QByteArray(crashhandler::ExceptionHandler::dumpMagic));
        QVERIFY2(lines.value(1).startsWith("signal " + QByteArray::number(signal) + ' '), lines.value(1));
        QVERIFY(lines.value(3).startsWith("address 0x"));
        const int framesAt = 8;
        QVERIFY2(lines.value(framesAt).startsWith("frames "), lines.value(framesAt));
        const int frames = lines.value(framesAt).mid(7).toInt();
        QVERIFY(frames > 0);
        QVERIFY(lines.value(framesAt + 1).startsWith("0x"));
        QCOMPARE(lines.value(framesAt + frames + 1), QByteArray("maps"));
        QVERIFY(lines.size() > framesAt + frames + 3);
        // A file name of the dump id form.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.dmp$"))
                    .match(dumps.first())
                    .hasMatch());
    }

    void segvRecordsTheFaultAddress()
    {
        QTemporaryDir scratch;
        const QString folder = scratch.filePath(QStringLiteral("dumps"));
        const QString record = scratch.filePath(QStringLiteral("record.txt"));
        QByteArray output;
        QCOMPARE(runHelper(QStringLiteral("report"), QStringLiteral(CRASH_RECORDER), folder, QStringLiteral("segv"), record,
                           &output),
                 int(SIGSEGV));
        QVERIFY2(output.startsWith("fault 0x"), output);
        QTRY_VERIFY(QFile::exists(record));
        const QStringList dumps = dumpsIn(folder);
        QCOMPARE(dumps.size(), 1);
        QFile dump(folder + QLatin1Char('/') + dumps.first());
        QVERIFY(dump.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = dump.readAll().split('\n');
        QCOMPARE(lines.value(3), "address " + output.mid(6).trimmed());
    }

    void declinedByTheFilter()
    {
        QTemporaryDir scratch;
        const QString folder = scratch.filePath(QStringLiteral("dumps"));
        QVERIFY(QDir().mkpath(folder));
        const QString record = scratch.filePath(QStringLiteral("record.txt"));
        QCOMPARE(runHelper(QStringLiteral("filtered"), QStringLiteral(CRASH_RECORDER), folder, QStringLiteral("segv"), record),
                 int(SIGSEGV));
        // No dump: the handler stepped aside before writing one, and before calling back.
        QVERIFY(dumpsIn(folder).isEmpty());
        QVERIFY(!QFile::exists(record));
    }

    void missingFolderStillRestarts()
    {
        QTemporaryDir scratch;
        const QString folder = scratch.filePath(QStringLiteral("never made"));
        const QString record = scratch.filePath(QStringLiteral("record.txt"));
        QCOMPARE(runHelper(QStringLiteral("nofolder"), QStringLiteral(CRASH_RECORDER), folder, QStringLiteral("abort"), record),
                 int(SIGABRT));
        QTRY_VERIFY(QFile::exists(record));
        const Recorded recorded = readRecord(record);
        QCOMPARE(recorded.arguments.size(), 2);
        QCOMPARE(recorded.arguments.first(), QStringLiteral("--minidump"));
        QVERIFY(recorded.arguments.last().startsWith(folder + QLatin1Char('/')));
        QVERIFY(recorded.arguments.last().endsWith(QStringLiteral(".dmp")));
        QVERIFY(!recorded.dumpExists);
        QVERIFY(!QFileInfo::exists(folder));
    }
};

VANTOREL_TEST_CLASS(tst_CrashHandler)
#include "tst_CrashHandler.moc"
