/*
 * Checks the conversion between OLE dates, which count days in a double, and SYSTEMTIME fields, in
 * both directions. Known dates, a long round trip, dates before the epoch and invalid input are
 * covered in turn. Where text is compared, the helpers oleText and oleOf do the formatting and
 * building.
 */
#include "common/TestMain.h"
#include "OleTestUtil.h"

#include <QtTest>

class DateUtilsTest : public QObject
{
    Q_OBJECT

private slots:
    void knownDates_data();
    void knownDates();
    void roundTrip();
    void negativeDates();
    void refusesInvalid_data();
    void refusesInvalid();
};

void DateUtilsTest::knownDates_data()
{
    QTest::addColumn<double>("ole");
    QTest::addColumn<QString>("text");
    // SYSTEMTIME numbers the days from Sunday = 0, so 6 is Saturday and 4 is Thursday.
    QTest::addColumn<int>("dayOfWeek");
    QTest::newRow("epoch") << 0.0 << "1899-12-30 00:00:00.000" << 6;
    QTest::newRow("unix epoch") << 25569.0 << "1970-01-01 00:00:00.000" << 4;
    // One second is 1/86400 = 0.0000115740740... days, so this value falls some 0.006 ms short. It
    // must be rounded to the nearest millisecond; cutting off would give 00:00:00.999.
    QTest::newRow("one second after") << 25569.000011574 << "1970-01-01 00:00:01.000" << 4;
    QTest::newRow("noon 2000") << 36526.5 << "2000-01-01 12:00:00.000" << 6;
    QTest::newRow("leap day") << 45351.75 << "2024-02-29 18:00:00.000" << 4;
}

void DateUtilsTest::knownDates()
{
    QFETCH(double, ole);
    SYSTEMTIME st{};
    QVERIFY(CBCDateUtils::OleTimeToWindowsTime(ole, &st));
    QTEST(oleText(ole), "text");
    QTEST(int(st.wDayOfWeek), "dayOfWeek");
}

void DateUtilsTest::roundTrip()
{
    // Every 1 h 0 min 0.123 s over several years survives OLE -> SYSTEMTIME -> OLE to the ms.
    for (double t = 36000.0; t < 47000.0; t += (3600.123) / 86400.0) {
        SYSTEMTIME st{};
        QVERIFY(CBCDateUtils::OleTimeToWindowsTime(t, &st));
        DATE back = 0;
        QVERIFY(CBCDateUtils::WindowsTimeToOleTime(&st, &back));
        // SYSTEMTIME holds whole milliseconds, so rounding may move the date by up to half of one;
        // the 1e-6 allows for floating-point noise.
        QVERIFY2(std::fabs(back - t) * 86400000.0 <= 0.5 + 1e-6, qPrintable(oleText(t)));
    }
}

void DateUtilsTest::negativeDates()
{
    // Before the epoch the day counts backwards and the time of day forwards.
    QCOMPARE(oleText(-1.25), QStringLiteral("1899-12-29 06:00:00.000"));
    // The whole part -1 gives 29 December and the fraction .25 gives 06:00. Simply adding them, -1
    // + 0.25 = -0.75, would mean 18:00 on 30 December.
    QCOMPARE(oleOf(1899, 12, 29, 6, 0), -1.25);
}

void DateUtilsTest::refusesInvalid_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("hour");
    QTest::newRow("month 13") << 2024 << 13 << 1 << 0;
    QTest::newRow("month 0") << 2024 << 0 << 1 << 0;
    QTest::newRow("31 april") << 2024 << 4 << 31 << 0;
    QTest::newRow("29 feb 2023") << 2023 << 2 << 29 << 0;
    QTest::newRow("hour 24") << 2024 << 1 << 1 << 24;
    QTest::newRow("year 99") << 99 << 1 << 1 << 0;
}

void DateUtilsTest::refusesInvalid()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, hour);
    SYSTEMTIME st{};
    st.wYear = WORD(year);
    st.wMonth = WORD(month);
    st.wDay = WORD(day);
    st.wHour = WORD(hour);
    DATE out = 123.0;
    QVERIFY(!CBCDateUtils::WindowsTimeToOleTime(&st, &out));
    QVERIFY(!CBCDateUtils::WindowsTimeToOleTime(nullptr, &out));
    SYSTEMTIME back{};
    QVERIFY(!CBCDateUtils::OleTimeToWindowsTime(std::nan(""), &back));
    // A billion days lies millions of years ahead, far beyond the four-digit years that OLE dates
    // cover.
    QVERIFY(!CBCDateUtils::OleTimeToWindowsTime(1e9, &back));
    QVERIFY(!CBCDateUtils::OleTimeToWindowsTime(45000.0, nullptr));
}

VANTOREL_TEST_CLASS(DateUtilsTest)
#include "tst_DateUtils.moc"
