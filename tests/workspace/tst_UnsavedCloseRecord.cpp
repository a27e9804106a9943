#include "common/FileSizeLimit.h"
#include "common/TestMain.h"

#include "workspace/UnsavedCloseRecord.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// The record a close that nobody answers leaves for the next start: made with its room at start,
// written into that room at the close, so a full disk does not silence it.
class tst_UnsavedCloseRecord : public QObject
{
    Q_OBJECT

private slots:
    void entriesComeBackInOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
        QTest::newRow("three") << 3;
    }
    void entriesComeBackInOrder()
    {
        QFETCH(int, count);
        QTemporaryDir dir;
        const UnsavedCloseRecord record(dir.filePath(QStringLiteral("unsaved-close")));
        QVERIFY(record.read().isEmpty());
        QVERIFY(record.prepare());
        QCOMPARE(QFileInfo(record.path()).size(), qint64(UnsavedCloseRecord::size));
        QVERIFY(record.read().isEmpty());
        for (int i = 1; i <= count; ++i) {
            // Tabs and line ends of a name or reason do not break the record.
            QVERIFY(record.add({QStringLiteral("Desk %1").arg(i), i % 2 ? QStringLiteral("/kept/Desk-%1").arg(i) : QString(),
                                QStringLiteral("the disk\tis full\n(%1)").arg(i)}));
        }
        const QVector<UnsavedCloseRecord::Entry> entries = record.read();
        QCOMPARE(entries.size(), count);
        for (int i = 1; i <= count; ++i) {
            QCOMPARE(entries.at(i - 1).workspace, QStringLiteral("Desk %1").arg(i));
            QCOMPARE(entries.at(i - 1).folder, i % 2 ? QStringLiteral("/kept/Desk-%1").arg(i) : QString());
            QCOMPARE(entries.at(i - 1).reason, QStringLiteral("the disk is full (%1)").arg(i));
        }
        QCOMPARE(QFileInfo(record.path()).size(), qint64(UnsavedCloseRecord::size));
        // The next start begins afresh.
        QVERIFY(record.prepare());
        QVERIFY(record.read().isEmpty());
    }

    // No file may grow past the record's room: the close still leaves its words in the room
    // made at start, however many (more than the room holds are cut).
    void writtenOnAFullDisk()
    {
        QTemporaryDir dir;
        const UnsavedCloseRecord record(dir.filePath(QStringLiteral("unsaved-close")));
        QVERIFY(record.prepare());
        bool added = true;
        {
            vantorel::test::FileSizeLimit full(UnsavedCloseRecord::size);
            QVERIFY(full.isActive());
            for (int i = 0; i < 100; ++i)
                added = record.add({QStringLiteral("Desk %1").arg(i), QString(), QString(100, QLatin1Char('x'))}) && added;
        }
        QVERIFY(added);
        QCOMPARE(QFileInfo(record.path()).size(), qint64(UnsavedCloseRecord::size));
        const QVector<UnsavedCloseRecord::Entry> entries = record.read();
        QVERIFY(entries.size() > 10);
        QCOMPARE(entries.first().workspace, QStringLiteral("Desk 0"));
    }
};

VANTOREL_TEST_CLASS(tst_UnsavedCloseRecord)
#include "tst_UnsavedCloseRecord.moc"
