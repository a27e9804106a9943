/*
 * Checks the formatting, appending and random-byte functions of the signalsafe namespace against
 * Qt's own conversions and fixed texts.
 */
#include "common/TestMain.h"

#include "platform/crashhandler/SignalSafe.h"

#include <QTest>

#include <climits>

namespace ss = crashhandler::signalsafe;

class tst_SignalSafe : public QObject
{
    Q_OBJECT

private slots:
    void formatDecimal_data()
    {
        QTest::addColumn<qlonglong>("value");
        QTest::newRow("zero") << qlonglong(0);
        QTest::newRow("negative") << qlonglong(-42);
        QTest::newRow("signal") << qlonglong(11);
        QTest::newRow("largest") << qlonglong(LLONG_MAX);
        // The smallest value has no positive counterpart in its type, so it can't be formatted by
        // simply negating it.
        QTest::newRow("smallest") << qlonglong(LLONG_MIN);
    }

    void formatDecimal()
    {
        QFETCH(qlonglong, value);
        char buffer[32];
        const std::size_t n = ss::formatDecimal(buffer, value);
        QCOMPARE(QByteArray(buffer), QByteArray::number(value));
        // The returned length leaves out the closing NUL: 3 for "-42".
        QCOMPARE(int(n), QByteArray::number(value).size());
    }

    void formatHex_data()
    {
        QTest::addColumn<quint64>("value");
        QTest::newRow("zero") << quint64(0);
        QTest::newRow("address") << quint64(0x7ffdeadbeef0ULL);
        QTest::newRow("all ones") << quint64(UINTPTR_MAX);
    }

    void formatHex()
    {
        QFETCH(quint64, value);
        char buffer[32];
        ss::formatHex(buffer, std::uintptr_t(value));
        QCOMPARE(QByteArray(buffer), "0x" + QByteArray::number(value, 16));
    }

    void appendStopsAtTheCapacity()
    {
        char buffer[8] = "ab";
        // "ab" and "cdefg" make 7 characters, and the NUL takes the eighth byte, so this just
        // fits. One more character is refused and the text stays as it was.
        QVERIFY(ss::append(buffer, sizeof buffer, "cdefg"));
        QCOMPARE(QByteArray(buffer), QByteArray("abcdefg"));
        QVERIFY(!ss::append(buffer, sizeof buffer, "h"));
        QCOMPARE(QByteArray(buffer), QByteArray("abcdefg"));
        QCOMPARE(int(ss::length(buffer)), 7);
        // A null text counts as empty.
        QCOMPARE(int(ss::length(nullptr)), 0);
    }

    void randomBytesVary()
    {
        unsigned char first[16] = {};
        unsigned char second[16] = {};
        QVERIFY(ss::randomBytes(first, sizeof first));
        QVERIFY(ss::randomBytes(second, sizeof second));
        // Two equal draws of 16 bytes are possible but have a chance of 1 in 2^128.
        QVERIFY(QByteArray(reinterpret_cast<char *>(first), 16) != QByteArray(reinterpret_cast<char *>(second), 16));
    }
};

VANTOREL_TEST_CLASS(tst_SignalSafe)
#include "tst_SignalSafe.moc"
