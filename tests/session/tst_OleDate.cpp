/*
 * Checks the conversions between OLE dates, which count days from 30 December 1899 in a double,
 * and QDateTime. Two pairs of functions are covered: oleDateToQDateTime and qDateTimeToOleDate
 * take 0 as an ordinary date, while oleDateToDateTime and dateTimeToOleDate use it for a null one.
 */
#include "common/ScopedTimeZone.h"
#include "common/TestMain.h"

#include "session/OleDate.h"

#include <QTest>

#include <cmath>
#include <ctime>
#include <limits>

using namespace haverlund::brokerconnect;

class tst_OleDate : public QObject
{
    Q_OBJECT

private slots:
    void knownValues_data()
    {
        QTest::addColumn<double>("ole");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("epoch+1") << 1.0 << QDateTime(QDate(1899, 12, 31), QTime(0, 0), Qt::UTC);
        QTest::newRow("unix epoch") << 25569.0 << QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
        // The whole part counts 46000 days up to 9 December 2025, and .5 adds half a day.
        QTest::newRow("noon") << 46000.5 << QDateTime(QDate(2025, 12, 9), QTime(12, 0), Qt::UTC);
        // The fraction runs forward from midnight even below zero: -1 is 29 December 1899 and .25
        // adds six hours. Plain arithmetic would give 18:00 on the 28th.
        QTest::newRow("negative") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC);
    }

    void knownValues()
    {
        QFETCH(double, ole);
        QFETCH(QDateTime, expected);
        QCOMPARE(oleDateToQDateTime(ole, Qt::UTC), expected);
        QCOMPARE(qDateTimeToOleDate(expected), ole);
    }

    void absentDates_data()
    {
        QTest::addColumn<double>("ole");
        // The same number qDateTimeToOleDate() gives for an invalid date, so no date survives a
        // round trip.
        QTest::newRow("sentinel") << 949998.0;
        QTest::newRow("above sentinel") << 1e9;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
        QTest::newRow("far past") << -1e9;
    }

    void absentDates()
    {
        QFETCH(double, ole);
        QVERIFY(!oleDateToQDateTime(ole, Qt::UTC).isValid());
        QVERIFY(!oleDateToDateTime(ole, Qt::LocalTime).isValid());
    }

    void invalidDateTimeIsSentinel()
    {
        QCOMPARE(qDateTimeToOleDate(QDateTime()), 949998.0);
        // There is no 30 February, so this value is invalid although it was built from parts.
        QCOMPARE(qDateTimeToOleDate(QDateTime(QDate(2020, 2, 30), QTime(1, 0))), 949998.0);
    }

    void zeroIsNull()
    {
        QVERIFY(oleDateToDateTime(0.0, Qt::LocalTime).isNull());
        QCOMPARE(dateTimeToOleDate(QDateTime()), 0.0);
        // The field-for-field conversion does not treat 0 specially.
        QCOMPARE(oleDateToQDateTime(0.0, Qt::UTC), QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC));
    }

    void millisecondsSurvive()
    {
        const QDateTime utc(QDate(2026, 12, 14), QTime(8, 20, 31, 457), Qt::UTC);
        const double ole = dateTimeToOleDate(utc);
        // A double near 46000 resolves less than a microsecond; the milliseconds would be lost by
        // truncating instead of rounding.
        QCOMPARE(oleDateToDateTime(ole, Qt::UTC), utc);
        QCOMPARE(oleDateToQDateTime(ole, Qt::UTC).time().msec(), 457);
    }

    void utcReadAsLocalTime()
    {
        // 23:30 UTC on the last day of a month, read in a zone east of UTC, is the next month.
        const vantorel::test::ScopedTimeZone berlin("Europe/Berlin");
        const double ole = qDateTimeToOleDate(QDateTime(QDate(2026, 1, 31), QTime(23, 30), Qt::UTC));
        const QDateTime local = oleDateToDateTime(ole, Qt::LocalTime);
        QCOMPARE(local.timeSpec(), Qt::LocalTime);
        QCOMPARE(local.date(), QDate(2026, 2, 1));
        QCOMPARE(local.time(), QTime(0, 30));
    }
};

VANTOREL_TEST_CLASS(tst_OleDate)
#include "tst_OleDate.moc"
