/*
 * Checks how candle-period codes are parsed and how a date is mapped to the candle, trading month,
 * trading year or weekend that contains it. Data functions supply rows of input and expected
 * result, and the matching test function runs once for each row. Dates go in as OLE doubles and
 * results are compared as text to the millisecond, so that tiny rounding differences in the
 * doubles do not matter. The remaining tests walk through consecutive days, check month and year
 * limits and pass unusable arguments.
 */
#include "common/TestMain.h"
#include "OleTestUtil.h"
#include "platform/brokerconnect/QuotesMgr.h"

#include <QtTest>

// All dates here are New York time; the trading day starts at 17:00 (offset -7).
class CandlePeriodTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data, so renaming one means
    // renaming the other.
    void parsePeriod_data();
    void parsePeriod();
    void getCandle_data();
    void getCandle();
    void candleEndStartsTheNext();
    void isNonTrading_data();
    void isNonTrading();
    void tradingMonthAndYear();
    void refusesBadInput();
};

void CandlePeriodTest::parsePeriod_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("size");
    QTest::newRow("t1") << QByteArray("t1") << true << int(UnitTick) << 1;
    QTest::newRow("m1") << QByteArray("m1") << true << int(UnitMinute) << 1;
    QTest::newRow("m15") << QByteArray("m15") << true << int(UnitMinute) << 15;
    QTest::newRow("H4") << QByteArray("H4") << true << int(UnitHour) << 4;
    QTest::newRow("D1") << QByteArray("D1") << true << int(UnitDay) << 1;
    QTest::newRow("W1") << QByteArray("W1") << true << int(UnitWeek) << 1;
    // Case matters: small m is minutes, capital M is months.
    QTest::newRow("M1 is a month") << QByteArray("M1") << true << int(UnitMonth) << 1;
    QTest::newRow("Y1") << QByteArray("Y1") << true << int(UnitYear) << 1;
    // In the refused rows the unit and size columns are fillers, as parsePeriod() compares them
    // just for accepted codes.
    QTest::newRow("empty") << QByteArray("") << false << 0 << 0;
    QTest::newRow("no size") << QByteArray("m") << false << 0 << 0;
    QTest::newRow("zero") << QByteArray("m0") << false << 0 << 0;
    QTest::newRow("negative") << QByteArray("m-1") << false << 0 << 0;
    QTest::newRow("trailing text") << QByteArray("m1x") << false << 0 << 0;
    QTest::newRow("unknown unit") << QByteArray("x5") << false << 0 << 0;
    QTest::newRow("seconds") << QByteArray("s5") << false << 0 << 0;
    // Eleven digits, more than a 32-bit int can hold; the code must be refused rather than wrapped
    // to some other size.
    QTest::newRow("huge") << QByteArray("m99999999999") << false << 0 << 0;
}

void CandlePeriodTest::parsePeriod()
{
    QFETCH(QByteArray, code);
    QFETCH(bool, ok);
    BCTimeFrameUnit unit = UnitYear;
    // A size no row expects, so a parser that accepts a code without writing the size fails the
    // comparison.
    int size = -5;
    QCOMPARE(quotesmgr::CandlePeriod::parsePeriod(code.constData(), unit, size), ok);
    if (ok) {
        QTEST(int(unit), "unit");
        QTEST(size, "size");
    }
}

void CandlePeriodTest::getCandle_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<double>("date");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    // Wednesday 12 June 2024.
    QTest::newRow("m1") << QByteArray("m1") << oleOf(2024, 6, 12, 10, 37, 25) << "2024-06-12 10:37:00.000"
                        << "2024-06-12 10:38:00.000";
    // Minutes are cut down to a multiple of the size: 37 becomes 30, and the end is 15 minutes
    // later.
    QTest::newRow("m15") << QByteArray("m15") << oleOf(2024, 6, 12, 10, 37) << "2024-06-12 10:30:00.000"
                         << "2024-06-12 10:45:00.000";
    QTest::newRow("H1") << QByteArray("H1") << oleOf(2024, 6, 12, 10, 30) << "2024-06-12 10:00:00.000"
                        << "2024-06-12 11:00:00.000";
    // Hours count from the trading-day start: 17, 21, 1, 5, 9, 13.
    QTest::newRow("H4") << QByteArray("H4") << oleOf(2024, 6, 12, 10, 30) << "2024-06-12 09:00:00.000"
                        << "2024-06-12 13:00:00.000";
    // Eight-hour candles start at 17, 1 and 9 o'clock, so 23:00 lies in one that crosses midnight
    // and ends on the next date.
    QTest::newRow("H8 evening") << QByteArray("H8") << oleOf(2024, 6, 12, 23, 0) << "2024-06-12 17:00:00.000"
                                << "2024-06-13 01:00:00.000";
    // 10:00 is before 17:00, so the trading day that contains it began the evening before.
    QTest::newRow("D1 morning") << QByteArray("D1") << oleOf(2024, 6, 12, 10, 0) << "2024-06-11 17:00:00.000"
                                << "2024-06-12 17:00:00.000";
    // The start belongs to the candle and the end does not: exactly 17:00 already opens the new
    // day.
    QTest::newRow("D1 at the start") << QByteArray("D1") << oleOf(2024, 6, 12, 17, 0) << "2024-06-12 17:00:00.000"
                                     << "2024-06-13 17:00:00.000";
    // Weeks run from Sunday 17:00 to Sunday 17:00; 9 June 2024 is the Sunday before this
    // Wednesday.
    QTest::newRow("W1") << QByteArray("W1") << oleOf(2024, 6, 12, 10, 0) << "2024-06-09 17:00:00.000"
                        << "2024-06-16 17:00:00.000";
    QTest::newRow("W1 sunday evening") << QByteArray("W1") << oleOf(2024, 6, 16, 18, 0)
                                       << "2024-06-16 17:00:00.000" << "2024-06-23 17:00:00.000";
    // The month begins seven hours before the calendar does: June opens at 17:00 on 31 May and
    // closes at 17:00 on 30 June.
    QTest::newRow("M1") << QByteArray("M1") << oleOf(2024, 6, 12, 10, 0) << "2024-05-31 17:00:00.000"
                        << "2024-06-30 17:00:00.000";
    // 18:00 on 30 June plus seven hours is 01:00 on 1 July, so this already belongs to July.
    QTest::newRow("M1 last evening") << QByteArray("M1") << oleOf(2024, 6, 30, 18, 0) << "2024-06-30 17:00:00.000"
                                     << "2024-07-31 17:00:00.000";
    // The end depends on the length of the month; in a leap year February closes on the 29th.
    QTest::newRow("M1 february leap") << QByteArray("M1") << oleOf(2024, 2, 10) << "2024-01-31 17:00:00.000"
                                      << "2024-02-29 17:00:00.000";
    // Seven hours later it is 01:00 on 1 January 2025, so the candle is that of 2025.
    QTest::newRow("Y1 new year eve") << QByteArray("Y1") << oleOf(2024, 12, 31, 18, 0) << "2024-12-31 17:00:00.000"
                                     << "2025-12-31 17:00:00.000";
}

void CandlePeriodTest::getCandle()
{
    QFETCH(QByteArray, code);
    QFETCH(double, date);
    BCTimeFrameUnit unit;
    int size = 0;
    QVERIFY(quotesmgr::CandlePeriod::parsePeriod(code.constData(), unit, size));
    DATE start = 0, end = 0;
    // The -7 is the trading-day offset in hours from midnight: midnight minus seven hours is 17:00
    // of the previous date.
    QVERIFY(quotesmgr::CandlePeriod::getCandle(date, unit, size, -7, 0, start, end));
    QTEST(oleText(start), "start");
    QTEST(oleText(end), "end");
}

void CandlePeriodTest::candleEndStartsTheNext()
{
    // Walking day by day from a period's end lands exactly on the next period's start.
    DATE start = 0, end = 0;
    // The first candle runs from 19 to 20 December at 17:00. Forty steps carry the walk to 28
    // January 2024, across several weekends and the turn of the year.
    DATE t = oleOf(2023, 12, 20, 3, 0);
    for (int i = 0; i < 40; ++i) {
        QVERIFY(quotesmgr::CandlePeriod::getCandle(t, UnitDay, 1, -7, 0, start, end));
        DATE nextStart = 0, nextEnd = 0;
        // Feeds the end back in as a date. Were it a rounding error too early, it would fall into
        // the same candle again and nextStart would be a day behind.
        QVERIFY(quotesmgr::CandlePeriod::getCandle(end, UnitDay, 1, -7, 0, nextStart, nextEnd));
        QCOMPARE(oleText(nextStart), oleText(end));
        t = end;
    }
}

void CandlePeriodTest::isNonTrading_data()
{
    QTest::addColumn<double>("date");
    QTest::addColumn<bool>("nonTrading");
    QTest::addColumn<QString>("end");
    QTest::newRow("friday before close") << oleOf(2024, 6, 14, 16, 59) << false << "";
    // The weekend includes its first moment, Friday 17:00, and excludes its last, Sunday 17:00, as
    // the Sunday rows show. The reported end is the reopening time.
    QTest::newRow("friday close") << oleOf(2024, 6, 14, 17, 0) << true << "2024-06-16 17:00:00.000";
    QTest::newRow("saturday") << oleOf(2024, 6, 15, 12, 0) << true << "2024-06-16 17:00:00.000";
    QTest::newRow("sunday before open") << oleOf(2024, 6, 16, 16, 59) << true << "2024-06-16 17:00:00.000";
    QTest::newRow("sunday open") << oleOf(2024, 6, 16, 17, 0) << false << "";
    QTest::newRow("wednesday") << oleOf(2024, 6, 12, 3, 0) << false << "";
}

void CandlePeriodTest::isNonTrading()
{
    QFETCH(double, date);
    QFETCH(bool, nonTrading);
    DATE end = -1;
    QCOMPARE(quotesmgr::CandlePeriod::isNonTrading(date, -7, end), nonTrading);
    // For trading time the end is not compared, so those rows leave the column empty.
    if (nonTrading)
        QTEST(oleText(end), "end");
}

void CandlePeriodTest::tradingMonthAndYear()
{
    DATE start = 0, end = 0;
    // 20:00 on 31 March plus seven hours is 03:00 on 1 April, so the expected month is April,
    // opening that same evening.
    QVERIFY(quotesmgr::CandlePeriod::getTradingMonth(oleOf(2024, 3, 31, 20, 0), -7, start, end));
    QCOMPARE(oleText(start), QStringLiteral("2024-03-31 17:00:00.000"));
    QCOMPARE(oleText(end), QStringLiteral("2024-04-30 17:00:00.000"));
    QVERIFY(quotesmgr::CandlePeriod::getTradingYear(oleOf(2024, 6, 1), -7, start, end));
    QCOMPARE(oleText(start), QStringLiteral("2023-12-31 17:00:00.000"));
    QCOMPARE(oleText(end), QStringLiteral("2024-12-31 17:00:00.000"));
}

void CandlePeriodTest::refusesBadInput()
{
    DATE start = 0, end = 0;
    QVERIFY(!quotesmgr::CandlePeriod::getCandle(std::nan(""), UnitDay, 1, -7, 0, start, end));
    // 45000.0 is an ordinary date in March 2023, so here the zero size, and below the unit outside
    // the enumeration, must be the reason for refusal.
    QVERIFY(!quotesmgr::CandlePeriod::getCandle(45000.0, UnitDay, 0, -7, 0, start, end));
    QVERIFY(!quotesmgr::CandlePeriod::getCandle(45000.0, static_cast<BCTimeFrameUnit>(42), 1, -7, 0, start, end));
    BCTimeFrameUnit unit = UnitDay;
    int size = 0;
    QVERIFY(!quotesmgr::CandlePeriod::parsePeriod(nullptr, unit, size));
}

VANTOREL_TEST_CLASS(CandlePeriodTest)
#include "tst_CandlePeriod.moc"
