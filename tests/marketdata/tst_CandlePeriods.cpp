/*
 * Checks the period functions against hand-computed UTC instants, then uses those functions as the
 * standard for PeriodCursor. The fixed cases cover second-based codes, the New York trading day,
 * the weekend break, boundary lists and OLE date conversion. The last test walks one cursor
 * through a pseudo-random series of times and compares each answer with the functions. Times are
 * milliseconds since the epoch unless a QDateTime is being tested.
 */
#include "common/TestMain.h"

#include "marketdata/CandlePeriods.h"
#include "marketdata/PeriodCursor.h"

#include <QRandomGenerator>
#include <QTest>

namespace {
qint64 utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toUTC().toMSecsSinceEpoch();
}
// Text without a zone is parsed as local time. Setting the spec relabels the same clock reading as
// UTC without shifting it, so the result does not depend on the machine's time zone.
QDateTime utcDateTime(const char *text)
{
    QDateTime d = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
    d.setTimeSpec(Qt::UTC);
    return d;
}
} // namespace

class tst_CandlePeriods : public QObject
{
    Q_OBJECT

private slots:
    // Starts are multiples of the length: 37.250 s in s15 falls in 30 to 45, and a time exactly on
    // a start belongs to the period it opens. A zero, negative or non-numeric length is refused,
    // and the zero bounds in those rows are placeholders.
    void seconds_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::newRow("s15") << "s15" << utc("2024-03-05T10:00:37.250Z") << true << utc("2024-03-05T10:00:30.000Z")
                             << utc("2024-03-05T10:00:45.000Z");
        QTest::newRow("s1") << "s1" << utc("2024-03-05T10:00:37.999Z") << true << utc("2024-03-05T10:00:37.000Z")
                            << utc("2024-03-05T10:00:38.000Z");
        QTest::newRow("s30 on start") << "s30" << utc("2024-03-05T10:00:30.000Z") << true
                                      << utc("2024-03-05T10:00:30.000Z") << utc("2024-03-05T10:01:00.000Z");
        QTest::newRow("s0") << "s0" << utc("2024-03-05T10:00:30.000Z") << false << qint64(0) << qint64(0);
        QTest::newRow("sx") << "sx" << utc("2024-03-05T10:00:30.000Z") << false << qint64(0) << qint64(0);
        QTest::newRow("s-5") << "s-5" << utc("2024-03-05T10:00:30.000Z") << false << qint64(0) << qint64(0);
    }

    void seconds()
    {
        QFETCH(QString, code);
        QFETCH(qint64, time);
        QFETCH(bool, ok);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        qint64 s = 0, e = 0;
        QCOMPARE(periodBoundsAt(time, s, e, code), ok);
        // The bounds are compared only for accepted codes; for a refused code just the return
        // value counts.
        if (ok) {
            QCOMPARE(s, start);
            QCOMPARE(e, end);
        }
    }

    void tradingDay()
    {
        // 07:00 New York (winter): the trading day began at 17:00 New York the day before.
        qint64 start = 0, end = 0;
        QVERIFY(periodBoundsAt(utc("2024-01-10T12:00:00.000Z"), start, end, QStringLiteral("D1")));
        QCOMPARE(start, utc("2024-01-09T22:00:00.000Z"));
        QCOMPARE(end, utc("2024-01-10T22:00:00.000Z"));
        // Summer time moves the day start to 21:00 UTC.
        QVERIFY(periodBoundsAt(utc("2024-07-10T12:00:00.000Z"), start, end, QStringLiteral("D1")));
        QCOMPARE(start, utc("2024-07-09T21:00:00.000Z"));
        // Hours follow the clock instead of the trading day's start: 12:34:56 gives 12:00 to
        // 13:00.
        QVERIFY(periodBoundsAt(utc("2024-07-10T12:34:56.000Z"), start, end, QStringLiteral("H1")));
        QCOMPARE(start, utc("2024-07-10T12:00:00.000Z"));
        QCOMPARE(end, utc("2024-07-10T13:00:00.000Z"));
    }

    void weekendBreak()
    {
        qint64 end = 0;
        // Saturday noon lies in the break, which ends Sunday 17:00 New York.
        QVERIFY(isNonTradingTime(utc("2024-01-13T12:00:00.000Z"), -7, end));
        QCOMPARE(end, utc("2024-01-14T22:00:00.000Z"));
        // Wednesday noon, the opposite case: the function must not report trading time as a break.
        QVERIFY(!isNonTradingTime(utc("2024-01-10T12:00:00.000Z"), -7, end));
    }

    void startAndEnd()
    {
        const QDateTime onStart = utcDateTime("2024-03-05T10:05:00.000");
        // On a boundary the end is the next boundary, 10:10, and not the time itself, while the
        // start is the time itself.
        QCOMPARE(periodEnd(onStart, QStringLiteral("m5")), utcDateTime("2024-03-05T10:10:00.000"));
        QCOMPARE(periodStart(onStart, QStringLiteral("m5")), onStart);
        QVERIFY(!periodStart(QDateTime(), QStringLiteral("m5")).isValid());
        const QDateTime t = utcDateTime("2024-03-05T10:07:00.000");
        // An unknown code returns the time unchanged, whereas an invalid time stays invalid.
        QCOMPARE(periodStart(t, QStringLiteral("x9")), t);
        // The result keeps the time spec of the input.
        const QDateTime offset = t.toOffsetFromUtc(3600);
        // QDateTime equality compares instants and ignores the offset, so the offset needs its own
        // check: 11:07 at +01:00 becomes 11:05 at +01:00, which is 10:05 UTC.
        QCOMPARE(periodStart(offset, QStringLiteral("m5")).offsetFromUtc(), 3600);
        QCOMPARE(periodStart(offset, QStringLiteral("m5")), utcDateTime("2024-03-05T10:05:00.000"));
    }

    void boundaries()
    {
        const qint64 t = utc("2024-01-10T12:00:00.000Z");
        QVERIFY(dailyPeriodBoundaries(t, t).isEmpty());
        // One hour inside a single trading day still yields two boundaries, because the list
        // reaches out to the start and end that enclose the range.
        const QList<double> day = dailyPeriodBoundaries(t, t + 3600000);
        QCOMPARE(day.size(), 2);
        QCOMPARE(qint64(day.at(0)), utc("2024-01-09T22:00:00.000Z"));
        QCOMPARE(qint64(day.at(1)), utc("2024-01-10T22:00:00.000Z"));
        const QList<double> days = dailyPeriodBoundaries(t, t + 2 * 86400000);
        // Noon on the 10th to noon on the 12th is enclosed by 22:00 on the 9th, 10th, 11th and
        // 12th.
        QCOMPARE(days.size(), 4);
        const QList<double> months = periodBoundariesA(t, utc("2024-03-10T12:00:00.000Z"), -7);
        QVERIFY(months.size() >= 3);
        for (int i = 1; i < months.size(); ++i)
            QVERIFY(months.at(i) > months.at(i - 1));
        QVERIFY(periodBoundariesB(t, t, -7).isEmpty());
    }

    void oleDates()
    {
        // Day 25569 of the OLE count is 1970-01-01, and the fraction is the part of a day: 0.5 is
        // 43200000 ms.
        QCOMPARE(msToOleDate(0), 25569.0);
        QCOMPARE(oleDateToMs(25569.5), qint64(43200000));
        const qint64 t = utc("2024-03-05T10:00:37.250Z");
        // The value passes through a double of days, so the way back must still restore the exact
        // millisecond.
        QCOMPARE(oleDateToMs(msToOleDate(t)), t);
    }

    // The cursor must answer exactly like the period functions, in order and out of order,
    // across daylight-saving changes and weekends.
    void cursorMatchesFunctions_data()
    {
        QTest::addColumn<QString>("code");
        // m7 does not divide an hour evenly, so it tests a length whose starts cannot repeat at
        // the same minutes each hour.
        for (const char *code : {"s5", "m1", "m5", "m15", "m30", "H1", "H2", "H3", "H4", "H6", "H8", "H12", "D1",
                                 "W1", "M1", "m7"})
            QTest::newRow(code) << QString::fromLatin1(code);
    }

    void cursorMatchesFunctions()
    {
        QFETCH(QString, code);
        // The fixed seed repeats the same walk on each run, so a reported instant can be
        // reproduced.
        QRandomGenerator rng(42);
        // One cursor serves the whole walk, so an answer that wrongly depends on the previous call
        // shows up as a mismatch.
        PeriodCursor cursor(code);
        QVERIFY(cursor.isValid());
        qint64 t = utc("2023-02-20T00:00:00.000Z");
        const qint64 last = utc("2024-12-01T00:00:00.000Z");
        int checked = 0;
        while (t < last) {
            // Mostly ascending small steps, sometimes a jump back.
            const quint32 r = rng.bounded(1000);
            // About 5 steps in 1000 go back by up to a day. The others advance by up to roughly 67
            // minutes, or 5.5 hours for W1 and M1, which keeps the long codes quick while still
            // landing many times in each period.
            if (r < 5)
                t -= qint64(rng.bounded(86400)) * 1000;
            else
                t += qint64(rng.bounded(code == "M1" || code == "W1" ? 20000 : 4000)) * 1000 + rng.bounded(1000);
            qint64 s1 = 0, e1 = 0, s2 = 0, e2 = 0;
            const bool ok1 = periodBoundsAt(t, s1, e1, code);
            const bool ok2 = cursor.periodAt(t, s2, e2);
            QCOMPARE(ok2, ok1);
            if (ok1) {
                // Compared by hand so that a failure can name the code and the instant, which the
                // row name alone would not give.
                if (s1 != s2 || e1 != e2)
                    QFAIL(qPrintable(QStringLiteral("%1 at %2").arg(code, QDateTime::fromMSecsSinceEpoch(t, Qt::UTC)
                                                                             .toString(Qt::ISODateWithMs))));
            }
            qint64 nt = 0;
            QCOMPARE(cursor.isNonTrading(t), isNonTradingTime(t, -7, nt));
            ++checked;
        }
        // Guards against a walk that ends early and passes without having compared much.
        QVERIFY(checked > 1000);
    }
};

VANTOREL_TEST_CLASS(tst_CandlePeriods)
#include "tst_CandlePeriods.moc"
