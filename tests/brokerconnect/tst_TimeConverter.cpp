/*
 * Checks conversion between UTC and New York time against fixed instants, a 30-year sweep,
 * unusable input and parallel calls. Each data function fills rows that QtTest feeds one by one to
 * the test function of the same name. Instants travel as OLE dates, doubles that count days, so an
 * hour is 1/24. The fixed rows sit close to the daylight saving changes, where a wrong rule shows
 * up as a shift of one hour.
 */
#include "common/TestMain.h"
#include "OleTestUtil.h"
#include "platform/brokerconnect/IBCTimeConverter.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

class TimeConverterTest : public QObject
{
    Q_OBJECT

private slots:
    void utcToNewYork_data();
    void utcToNewYork();
    void newYorkToUtc_data();
    void newYorkToUtc();
    void roundTripAcrossYears();
    void unchangedForBadInput();
    void concurrentCalls();
};

void TimeConverterTest::utcToNewYork_data()
{
    QTest::addColumn<double>("utc");
    QTest::addColumn<QString>("expected");
    QTest::newRow("winter") << oleOf(2021, 1, 15, 12, 0) << "2021-01-15 07:00:00.000";
    QTest::newRow("summer") << oleOf(2021, 7, 1, 12, 0) << "2021-07-01 08:00:00.000";
    // 2024: daylight saving from 10 March 07:00 UTC to 3 November 06:00 UTC.
    QTest::newRow("spring before") << oleOf(2024, 3, 10, 6, 59) << "2024-03-10 01:59:00.000";
    // The local clock jumps: 06:59 UTC is still five hours behind and reads 01:59, and a minute
    // later the offset is four hours, so 07:00 reads 03:00.
    QTest::newRow("spring at") << oleOf(2024, 3, 10, 7, 0) << "2024-03-10 03:00:00.000";
    QTest::newRow("autumn before") << oleOf(2024, 11, 3, 5, 59) << "2024-11-03 01:59:00.000";
    // One minute after the row above, the local clock has gone back from 01:59 to 01:00, because
    // the offset grew from four to five hours.
    QTest::newRow("autumn at") << oleOf(2024, 11, 3, 6, 0) << "2024-11-03 01:00:00.000";
    // Before 2007 the change came on the first Sunday of April and the last of October.
    QTest::newRow("2006 april") << oleOf(2006, 4, 2, 7, 0) << "2006-04-02 03:00:00.000";
    // 12 March 2006 is the second Sunday of March, the change day under the rules from 2007 on.
    // Applied to 2006, they would give 08:00 here instead of 07:00.
    QTest::newRow("2006 march") << oleOf(2006, 3, 12, 12, 0) << "2006-03-12 07:00:00.000";
    QTest::newRow("2006 october") << oleOf(2006, 10, 29, 6, 0) << "2006-10-29 01:00:00.000";
    // Five hours back from 03:00 crosses midnight, so day, month and year all have to roll over.
    QTest::newRow("new year") << oleOf(2025, 1, 1, 3, 0) << "2024-12-31 22:00:00.000";
}

void TimeConverterTest::utcToNewYork()
{
    QFETCH(double, utc);
    QFETCH(QString, expected);
    BCPtr<IBCTimeConverter> converter(createBCTimeConverter());
    QCOMPARE(oleText(converter->convert(utc, IBCTimeConverter::UTC, IBCTimeConverter::EST)), expected);
}

void TimeConverterTest::newYorkToUtc_data()
{
    QTest::addColumn<double>("local");
    QTest::addColumn<QString>("expected");
    QTest::newRow("winter") << oleOf(2021, 1, 15, 7, 0) << "2021-01-15 12:00:00.000";
    QTest::newRow("summer") << oleOf(2021, 7, 1, 8, 0) << "2021-07-01 12:00:00.000";
    QTest::newRow("spring after") << oleOf(2024, 3, 10, 3, 30) << "2024-03-10 07:30:00.000";
    QTest::newRow("spring before") << oleOf(2024, 3, 10, 1, 30) << "2024-03-10 06:30:00.000";
    // The repeated autumn hour reads as daylight time.
    QTest::newRow("autumn repeated") << oleOf(2024, 11, 3, 1, 30) << "2024-11-03 05:30:00.000";
    // 02:30 occurs once that day, after the change, so it takes the five-hour offset: 02:30
    // becomes 07:30 UTC.
    QTest::newRow("autumn after") << oleOf(2024, 11, 3, 2, 30) << "2024-11-03 07:30:00.000";
    QTest::newRow("trading day start") << oleOf(2024, 6, 11, 17, 0) << "2024-06-11 21:00:00.000";
}

void TimeConverterTest::newYorkToUtc()
{
    QFETCH(double, local);
    QFETCH(QString, expected);
    BCPtr<IBCTimeConverter> converter(createBCTimeConverter());
    QCOMPARE(oleText(converter->convert(local, IBCTimeConverter::EST, IBCTimeConverter::UTC)), expected);
}

void TimeConverterTest::roundTripAcrossYears()
{
    BCPtr<IBCTimeConverter> converter(createBCTimeConverter());
    // Every 7 hours over 30 years: UTC -> New York -> UTC gives the instant back.
    for (double t = oleOf(1995, 1, 1); t < oleOf(2025, 1, 1); t += 7.0 / 24.0 + 0.000123) {
        const double est = converter->convert(t, IBCTimeConverter::UTC, IBCTimeConverter::EST);
        const double back = converter->convert(est, IBCTimeConverter::EST, IBCTimeConverter::UTC);
        // The difference is in days, and multiplying by 86400000 makes it milliseconds, so
        // rounding below one millisecond still counts as a match.
        if (std::fabs(back - t) * 86400000.0 >= 1.0) {
            // Only the repeated autumn hour (01:00-02:00 twice) cannot come back: it reads
            // as daylight time, one hour earlier.
            SYSTEMTIME st{};
            QVERIFY(CBCDateUtils::OleTimeToWindowsTime(est, &st));
            QVERIFY2(st.wHour == 1 && st.wDayOfWeek == 0 && (st.wMonth == 10 || st.wMonth == 11),
                     qPrintable(oleText(t)));
            // For example, 06:30 UTC on 3 November 2024 gives 01:30 local, which reads back as
            // 05:30 UTC, so t - back is one hour.
            QVERIFY(std::fabs((t - back) * 24.0 - 1.0) < 1e-6);
        }
        const double hours = (t - est) * 24.0;
        QVERIFY2(std::fabs(hours - 4.0) < 1e-6 || std::fabs(hours - 5.0) < 1e-6, qPrintable(oleText(t)));
    }
}

void TimeConverterTest::unchangedForBadInput()
{
    BCPtr<IBCTimeConverter> converter(createBCTimeConverter());
    const double nan = std::nan("");
    // NaN never compares equal to itself, so the check needs isnan().
    QVERIFY(std::isnan(converter->convert(nan, IBCTimeConverter::UTC, IBCTimeConverter::EST)));
    QCOMPARE(converter->convert(45000.5, IBCTimeConverter::UTC, static_cast<IBCTimeConverter::TimeZone>(17)),
             45000.5);
    QCOMPARE(converter->convert(45000.5, IBCTimeConverter::EST, IBCTimeConverter::EST), 45000.5);
}

void TimeConverterTest::concurrentCalls()
{
    BCPtr<IBCTimeConverter> converter(createBCTimeConverter());
    const double summer = oleOf(2024, 7, 1, 12, 0);
    // Taken before the threads start, this gives the workers one reference value, which they
    // compare exactly, without tolerance.
    const double expected = converter->convert(summer, IBCTimeConverter::UTC, IBCTimeConverter::EST);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
                if (converter->convert(summer, IBCTimeConverter::UTC, IBCTimeConverter::EST) != expected)
                    ++wrong;
        });
    for (auto &t : threads)
        t.join();
    QCOMPARE(wrong.load(), 0);
}

VANTOREL_TEST_CLASS(TimeConverterTest)
#include "tst_TimeConverter.moc"
