#include "common/TestMain.h"

#include "SyntheticMinidump.h"
#include "telemetry/CrashReportSender.h"
#include "telemetry/MinidumpFileCheck.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(MinidumpFileCheck::Verdict)

namespace {

constexpr qint64 limit = 64 * 1024;
// Where the one thread's record starts.
constexpr int threadRecord = SyntheticMinidump::threadListRva + 4;

} // namespace

class tst_MinidumpFileCheck : public QObject
{
    Q_OBJECT

private slots:
    void verdicts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<MinidumpFileCheck::Verdict>("verdict");
        const QByteArray whole = SyntheticMinidump().bytes;
        auto changed = [](int at, quint32 value) {
            SyntheticMinidump dump;
            dump.setWord(at, value);
            return dump.bytes;
        };
        QTest::newRow("whole") << whole << MinidumpFileCheck::Valid;
        QTest::newRow("empty") << QByteArray() << MinidumpFileCheck::Empty;
        QTest::newRow("too large") << SyntheticMinidump(int(limit)).bytes << MinidumpFileCheck::TooLarge;
        QTest::newRow("a text dump") << QByteArray("VANTOREL CRASH DUMP 1\nsignal 11 SIGSEGV\n") << MinidumpFileCheck::NotAMinidump;
        QTest::newRow("a few bytes") << QByteArray("MD") << MinidumpFileCheck::NotAMinidump;
        QTest::newRow("signature only") << QByteArray("MDMP") << MinidumpFileCheck::Truncated;
        QTest::newRow("header cut") << whole.left(20) << MinidumpFileCheck::Truncated;
        QTest::newRow("header only") << whole.left(32) << MinidumpFileCheck::Truncated;
        QTest::newRow("directory cut") << whole.left(40) << MinidumpFileCheck::Truncated;
        QTest::newRow("stack cut") << whole.left(SyntheticMinidump::stackRva + 100) << MinidumpFileCheck::Truncated;
        QTest::newRow("last stream cut") << whole.left(whole.size() - 1) << MinidumpFileCheck::Truncated;
        QTest::newRow("other version") << changed(4, 0xa794) << MinidumpFileCheck::NotAMinidump;
        QTest::newRow("implementation bits in the version") << changed(4, 0x1234a793) << MinidumpFileCheck::Valid;
        QTest::newRow("no streams") << changed(8, 0) << MinidumpFileCheck::NotAMinidump;
        QTest::newRow("absurd stream count") << changed(8, 0xffffffff) << MinidumpFileCheck::NotAMinidump;
        QTest::newRow("directory past the end") << changed(12, 0xfffffff0) << MinidumpFileCheck::Truncated;
        QTest::newRow("stream past the end") << changed(32 + 12 + 4, 0x7fffffff) << MinidumpFileCheck::Truncated;
        QTest::newRow("stream wraps around") << changed(32 + 12 + 8, 0xffffffff) << MinidumpFileCheck::Truncated;
        QTest::newRow("stack past the end") << changed(threadRecord + 32, 1 << 20) << MinidumpFileCheck::Truncated;
        QTest::newRow("context past the end") << changed(threadRecord + 44, 1 << 20) << MinidumpFileCheck::Truncated;
        QTest::newRow("thread count against its size") << changed(SyntheticMinidump::threadListRva, 1000)
                                                       << MinidumpFileCheck::NotAMinidump;
        QTest::newRow("no thread list") << changed(32, 9) << MinidumpFileCheck::NoThreads;
        QTest::newRow("no threads") << [] {
            SyntheticMinidump dump;
            dump.setWord(SyntheticMinidump::threadListRva, 0);
            dump.setWord(32 + 4, 4);
            return dump.bytes;
        }() << MinidumpFileCheck::NoThreads;
        QTest::newRow("padded thread list") << [] {
            SyntheticMinidump dump;
            // The count padded to eight bytes: the thread moves four bytes on.
            dump.bytes.insert(SyntheticMinidump::threadListRva + 4, QByteArray(4, '\0'));
            dump.setWord(32 + 4, SyntheticMinidump::threadListSize + 4);
            const int moved = SyntheticMinidump::threadListRva + 8;
            dump.setWord(moved + 36, SyntheticMinidump::stackRva + 4);
            dump.setWord(moved + 44, SyntheticMinidump::contextRva + 4);
            dump.setWord(32 + 12 + 8, quint32(dump.systemInfoRva + 4));
            return dump.bytes;
        }() << MinidumpFileCheck::Valid;
    }

    void verdicts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(MinidumpFileCheck::Verdict, verdict);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("crash.dmp"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
        file.close();
        QCOMPARE(MinidumpFileCheck::check(path, limit), verdict);
        QCOMPARE(MinidumpFileCheck::describe(verdict, limit).isEmpty(), verdict == MinidumpFileCheck::Valid);
        // The same bytes held in memory get the same verdict.
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QCOMPARE(MinidumpFileCheck::check(&buffer, limit), verdict);
    }

    // The limit is the largest size that may be sent, itself included.
    void theSizeLimitIsInclusive_data()
    {
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<MinidumpFileCheck::Verdict>("verdict");
        for (const qint64 maximum : {limit, CrashReportSender::maximumDumpSize}) {
            const QByteArray name = QByteArray::number(maximum);
            QTest::newRow(name + " less one") << maximum << maximum - 1 << MinidumpFileCheck::Valid;
            QTest::newRow(name + " exactly") << maximum << maximum << MinidumpFileCheck::Valid;
            QTest::newRow(name + " and one") << maximum << maximum + 1 << MinidumpFileCheck::TooLarge;
        }
    }

    void theSizeLimitIsInclusive()
    {
        QFETCH(qint64, maximum);
        QFETCH(qint64, size);
        QFETCH(MinidumpFileCheck::Verdict, verdict);
        // A whole dump of that size: its thread's stack takes up what the other parts leave.
        const SyntheticMinidump dump(int(size - SyntheticMinidump::stackRva - SyntheticMinidump::systemInfoSize));
        QCOMPARE(qint64(dump.bytes.size()), size);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("crash.dmp"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(dump.bytes), size);
        file.close();
        QCOMPARE(MinidumpFileCheck::check(path, maximum), verdict);
        QByteArray bytes = dump.bytes;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QCOMPARE(MinidumpFileCheck::check(&buffer, maximum), verdict);
    }

    void notAPlainFile()
    {
        QTemporaryDir folder;
        QCOMPARE(MinidumpFileCheck::check(folder.filePath(QStringLiteral("none.dmp")), limit), MinidumpFileCheck::Missing);
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("folder.dmp"))));
        QCOMPARE(MinidumpFileCheck::check(folder.filePath(QStringLiteral("folder.dmp")), limit), MinidumpFileCheck::NotAFile);
        QFile dump(folder.filePath(QStringLiteral("real.dmp")));
        QVERIFY(dump.open(QIODevice::WriteOnly));
        dump.write(SyntheticMinidump().bytes);
        dump.close();
        QVERIFY(QFile::link(dump.fileName(), folder.filePath(QStringLiteral("link.dmp"))));
        QCOMPARE(MinidumpFileCheck::check(folder.filePath(QStringLiteral("link.dmp")), limit), MinidumpFileCheck::NotAFile);
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("gone")), folder.filePath(QStringLiteral("dangling.dmp"))));
        QCOMPARE(MinidumpFileCheck::check(folder.filePath(QStringLiteral("dangling.dmp")), limit), MinidumpFileCheck::NotAFile);
        QCOMPARE(MinidumpFileCheck::check(dump.fileName(), limit), MinidumpFileCheck::Valid);
    }

    void theLimitIsShownToTheUser()
    {
        QVERIFY(MinidumpFileCheck::describe(MinidumpFileCheck::TooLarge, 16 * 1024 * 1024).contains(QLatin1String("16")));
    }
};

VANTOREL_TEST_CLASS(tst_MinidumpFileCheck)
#include "tst_MinidumpFileCheck.moc"
