/*
 * Checks the functions that turn times, numbers, strings, errors and stream chunks into the bytes
 * a web client receives. Table-driven slots take their rows from the slot of the same name ending
 * in _data, which Qt Test runs first, and compare whole byte arrays, so spacing and letter case
 * count too. Two further slots draw random values from fixed seeds and compare the result with a
 * second implementation: Qt's calendar for times, the portable conversion for numbers. The slots
 * share no state and can run alone or in any order.
 */
#include "common/TestMain.h"

#include "webapi/WebQueryFormat.h"

#include <QDateTime>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <random>

using namespace hvapi::web;

class tst_WebQueryFormat : public QObject
{
    Q_OBJECT

private slots:
    void formatTime_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("iso") << Q_INT64_C(1551675967089) << int(IsoDateTime) << QByteArray("2019-03-04T05:06:07.089Z");
        QTest::newRow("iso epoch") << Q_INT64_C(0) << int(IsoDateTime) << QByteArray("1970-01-01T00:00:00.000Z");
        // One millisecond before the epoch must borrow from the previous day. Division that rounds
        // towards zero would give day 0 and a negative time of day.
        QTest::newRow("iso before epoch") << Q_INT64_C(-1) << int(IsoDateTime) << QByteArray("1969-12-31T23:59:59.999Z");
        QTest::newRow("iso leap day") << Q_INT64_C(951782400000) << int(IsoDateTime) << QByteArray("2000-02-29T00:00:00.000Z");
        // The UNIX form keeps milliseconds; it is not divided down to seconds.
        QTest::newRow("unix") << Q_INT64_C(3600000) << int(UnixDateTime) << QByteArray("3600000");
        QTest::newRow("unix negative") << Q_INT64_C(-5) << int(UnixDateTime) << QByteArray("-5");
    }

    void formatTime()
    {
        QFETCH(qint64, msecs);
        QFETCH(int, format);
        QFETCH(QByteArray, expected);
        // Qualified because the slot of the same name hides the free function inside this class.
        QCOMPARE(hvapi::web::formatTime(msecs, format), expected);
    }

    // The hand-written calendar must agree with Qt's over centuries, on both sides of the epoch.
    void isoTimeMatchesQt()
    {
        std::mt19937_64 rng(11);
        // From the start of 1900 to the start of 2200 in UTC, so the draw spans 1900 and 2100,
        // which are not leap years, and 2000, which is.
        std::uniform_int_distribution<qint64> span(Q_INT64_C(-2208988800000), Q_INT64_C(7258118400000));
        for (int i = 0; i < 20000; ++i) {
            const qint64 ms = span(rng);
            const QByteArray expected =
                QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toLatin1();
            QCOMPARE(hvapi::web::formatTime(ms, IsoDateTime), expected);
        }
    }

    void formatNumber_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("expected");
        // Six significant digits would write 123457 and lose the cents.
        QTest::newRow("large price") << 123456.78 << QByteArray("123456.78");
        QTest::newRow("fx price") << 1.12346 << QByteArray("1.12346");
        QTest::newRow("many digits") << 1.1234567 << QByteArray("1.1234567");
        // Still written out in full, where printf's %g would already switch to 1e-05; the next row
        // does take the exponent form, with two exponent digits.
        QTest::newRow("small") << 0.00001 << QByteArray("0.00001");
        QTest::newRow("tiny") << 1e-8 << QByteArray("1e-08");
        QTest::newRow("integer volume") << 100000.0 << QByteArray("100000");
        QTest::newRow("huge") << 1e22 << QByteArray("1e+22");
        QTest::newRow("negative") << -0.5 << QByteArray("-0.5");
        QTest::newRow("zero") << 0.0 << QByteArray("0");
        // The sign of a negative zero must be dropped, or the text would be -0.
        QTest::newRow("minus zero") << -0.0 << QByteArray("0");
        // The sum is not the double nearest 0.3, so it takes all 17 digits to read back as the
        // same value.
        QTest::newRow("sum noise kept") << (0.1 + 0.2) << QByteArray("0.30000000000000004");
        // JSON has no literal for NaN or infinity, so both become null.
        QTest::newRow("nan") << std::nan("") << QByteArray("null");
        QTest::newRow("infinity") << HUGE_VAL << QByteArray("null");
    }

    void formatNumber()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, expected);
        QCOMPARE(hvapi::web::formatNumber(value), expected);
        QCOMPARE(formatNumberPortable(value), expected);
    }

    // Whatever path is compiled in writes what Qt's portable conversion writes, and the text
    // reads back as the same double.
    void numberPathsAgreeAndRoundTrip()
    {
        std::mt19937_64 rng(5);
        std::uniform_real_distribution<double> mantissa(1.0, 10.0);
        // Together with the mantissa this gives magnitudes from 1e-12 to just under 1e26, which
        // reaches both the plain and the exponent form.
        std::uniform_int_distribution<int> exponent(-12, 25);
        std::uniform_int_distribution<int> digits(0, 6);
        for (int i = 0; i < 50000; ++i) {
            double value = mantissa(rng) * std::pow(10.0, exponent(rng));
            // Every third value is rounded to at most six decimals to resemble a price: with two
            // digits 1234.5678 becomes 1234.57. Very small values round to 0, and the negation
            // below can then make -0.0, which still compares equal to the 0 read back.
            if (i % 3 == 0) {
                const double scale = std::pow(10.0, digits(rng));
                value = std::round(value * scale) / scale;
            }
            if (i % 7 == 0)
                value = -value;
            const QByteArray fast = hvapi::web::formatNumber(value);
            QCOMPARE(fast, formatNumberPortable(value));
            QCOMPARE(std::strtod(fast.constData(), nullptr), value);
        }
    }

    // Plain decimals without an exponent or padding. The row for ten matters if trailing zeros are
    // stripped: that must stop at the decimal point, or 10 would turn into 1.
    void formatDecimal_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("pip") << 0.0001 << QByteArray("0.0001");
        QTest::newRow("yen pip") << 0.01 << QByteArray("0.01");
        QTest::newRow("tick") << 0.00001 << QByteArray("0.00001");
        QTest::newRow("one") << 1.0 << QByteArray("1");
        QTest::newRow("ten") << 10.0 << QByteArray("10");
        QTest::newRow("half") << 0.5 << QByteArray("0.5");
        QTest::newRow("quarter") << 0.25 << QByteArray("0.25");
        QTest::newRow("unknown") << 0.0 << QByteArray("0");
    }

    void formatDecimal()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, expected);
        QCOMPARE(hvapi::web::formatDecimal(value), expected);
    }

    void jsonString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("plain") << QStringLiteral("EUR/USD") << QByteArray("\"EUR/USD\"");
        QTest::newRow("quote and backslash") << QStringLiteral("a\"b\\c") << QByteArray("\"a\\\"b\\\\c\"");
        QTest::newRow("controls") << QStringLiteral("a\nb\tc\x01") << QByteArray("\"a\\nb\\tc\\u0001\"");
        QTest::newRow("utf8") << QStringLiteral("Öl €") << QByteArray("\"\xc3\x96l \xe2\x82\xac\"");
        QTest::newRow("empty") << QString() << QByteArray("\"\"");
        QTest::newRow("long plain") << QString(300, QLatin1Char('a')) << "\"" + QByteArray(300, 'a') + "\"";
        // The only character to escape comes after 200 plain ones, so a writer that copies plain
        // runs in bulk must still find it.
        QTest::newRow("long, escape at the end") << QString(200, QLatin1Char('b')) + QLatin1Char('"')
                                                 << "\"" + QByteArray(200, 'b') + "\\\"\"";
        // JSON demands escapes only below 0x20, besides quote and backslash, so 0x7f passes
        // unchanged.
        QTest::newRow("delete kept") << QStringLiteral("a\x7f") << QByteArray("\"a\x7f\"");
    }

    void jsonString()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QByteArray out;
        appendJsonString(out, text);
        QCOMPARE(out, expected);
    }

    // Pins the layout byte for byte: four spaces of indent, a space on each side of the colon, no
    // final newline. The second case shows that the message is escaped.
    void errorBody()
    {
        QCOMPARE(errorJson(38, QStringLiteral("No matching handler for the request is found")),
                 QByteArray("{\n    \"code\" : 38,\n    \"message\" : \"No matching handler for the request is found\"\n}"));
        QCOMPARE(errorJson(6, QStringLiteral("say \"no\"")),
                 QByteArray("{\n    \"code\" : 6,\n    \"message\" : \"say \\\"no\\\"\"\n}"));
    }

    void chunkFraming()
    {
        const QByteArray object = "{\"heartbeat\":{\"time\":\"12345\"}}";
        QCOMPARE(object.size(), 30);
        // The length is in hex and counts a line break added after the object: 30 + 2 = 32 = 0x20.
        // The second \r\n is the chunk's own terminator and isn't counted.
        QCOMPARE(chunk(object), "20\r\n" + object + "\r\n\r\n");
        const QByteArray big(300, 'x');
        // 300 + 2 = 302 = 0x12e, which also fixes lower-case hex digits.
        QCOMPARE(chunk(big).left(5), QByteArray("12e\r\n"));
        QCOMPARE(lastChunk(), QByteArray("0\r\n\r\n"));
    }
};

VANTOREL_TEST_CLASS(tst_WebQueryFormat)
#include "tst_WebQueryFormat.moc"
