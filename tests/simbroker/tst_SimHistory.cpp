/*
 * Checks the price history of the simulated broker and the calendar it is built on. Bars, ticks
 * and live quotes must all tell the same story: higher bars equal the lower ones put together, and
 * the bar in progress closes at the current quote. Time comes from a virtual clock which the tests
 * set and advance, so results repeat for a given seed. The calendar tests fix where trading days
 * and the weekend break begin, and the bar tests rest on those limits. Most bar requests go
 * through get(), which lifts the cap on the number of bars.
 */
#include "common/TestMain.h"
#include "SimFixture.h"

#include "platform/simbroker/MarketCalendar.h"

#include <cmath>

using namespace simbroker;
using simtest::Broker;

namespace {

using MC = MarketCalendar;

// History dates are doubles that count days, while the clock counts milliseconds; adding 1 to such
// a date moves it by a day.
double ole(qint64 ms) { return msToOle(ms); }

// Aggregates consecutive lower bars into the bars of a higher timeframe by their dates.
QVector<SimBar> aggregate(const QVector<SimBar> &lower, const QVector<SimBar> &higher)
{
    QVector<SimBar> out;
    // The index into lower is kept across the outer loop. Both lists run from old to new, so one
    // pass is enough and no lower bar is counted twice.
    int k = 0;
    for (int h = 0; h < higher.size(); ++h) {
        const double start = higher.at(h).date;
        // A bar reaches up to the start of the next one, without including it. The last has no
        // successor, so 1e9 days stands for no end and it takes all the bars that are left.
        const double end = h + 1 < higher.size() ? higher.at(h + 1).date : 1e9;
        SimBar acc;
        bool first = true;
        for (; k < lower.size() && lower.at(k).date < end; ++k) {
            const SimBar &b = lower.at(k);
            // Lower bars from before the first higher bar belong to no interval and are skipped.
            if (b.date < start)
                continue;
            // The first lower bar supplies the opening prices. The date is that of the higher bar,
            // as the first lower bar may start later, for instance after a gap without quotes.
            if (first) {
                acc = b;
                acc.date = start;
                first = false;
            } else {
                // The opens stay as they are and the last bar sets the closes. Two bars with highs
                // 1.1005 and 1.1009, lows 1.1001 and 1.1003 and volumes 4 and 6 give high 1.1009,
                // low 1.1001 and volume 10.
                acc.bidHigh = std::max(acc.bidHigh, b.bidHigh);
                acc.bidLow = std::min(acc.bidLow, b.bidLow);
                acc.askHigh = std::max(acc.askHigh, b.askHigh);
                acc.askLow = std::min(acc.askLow, b.askLow);
                acc.bidClose = b.bidClose;
                acc.askClose = b.askClose;
                acc.volume += b.volume;
            }
        }
        // Appended even if no lower bar was found, so that the result stays in step with higher,
        // index by index.
        out.append(acc);
    }
    return out;
}

void compareBars(const QVector<SimBar> &expected, const QVector<SimBar> &actual)
{
    // The sizes come first: on a mismatch QCOMPARE leaves the helper, and the loop can't read past
    // the end of expected.
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        const SimBar &a = actual.at(i), &e = expected.at(i);
        const QByteArray where = QByteArray::number(i);
        // Dates are doubles and may differ in the last digits; 1e-7 days are about 8.6 ms. Prices
        // and volumes have to match exactly.
        QVERIFY2(std::fabs(a.date - e.date) < 1e-7, where);
        QVERIFY2(a.bidOpen == e.bidOpen && a.bidClose == e.bidClose, where);
        QVERIFY2(a.bidHigh == e.bidHigh && a.bidLow == e.bidLow, where);
        QVERIFY2(a.askOpen == e.askOpen && a.askClose == e.askClose && a.askHigh == e.askHigh && a.askLow == e.askLow, where);
        QVERIFY2(a.volume == e.volume, where);
    }
}

QVector<SimBar> get(SimBroker *b, const QByteArray &tf, double from, double to, int max = 0, bool weekends = true,
                    const QByteArray &instrument = "EUR/USD")
{
    bool ok = false;
    QString error;
    // The last argument turns off the query depth cap, so a test can ask for 100000 lower bars and
    // get all that exist in its range.
    QVector<SimBar> bars = b->bars(instrument, tf, from, to, max, weekends, &ok, &error, false);
    // A refusal is logged and the bars are returned all the same; the caller notices by their
    // number.
    if (!ok)
        qWarning("%s", qPrintable(error));
    return bars;
}

} // namespace

class tst_SimHistory : public QObject
{
    Q_OBJECT

private slots:
    void newYorkCalendar_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("utcHour"); // 17:00 New York of the day before the label
        QTest::newRow("winter") << 2025 << 1 << 15 << 22;
        QTest::newRow("summer") << 2025 << 7 << 15 << 21;
        QTest::newRow("after spring change") << 2025 << 3 << 10 << 21; // DST from 2025-03-09
        QTest::newRow("before spring change") << 2025 << 3 << 7 << 22;
        QTest::newRow("after autumn change") << 2025 << 11 << 3 << 22; // DST until 2025-11-02
        QTest::newRow("old rules, early April") << 2005 << 4 << 1 << 22; // DST from 2005-04-03
        QTest::newRow("old rules, late October") << 2005 << 10 << 28 << 21; // until 2005-10-30
    }

    void newYorkCalendar()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(int, utcHour);
        // A trading day carries the date on which it ends, so label 2025-01-15 starts on
        // 2025-01-14 at 22:00 UTC. That is why the start is reckoned from label - 1.
        const qint64 label = MC::daysFromCivil(year, month, day);
        const qint64 start = MC::tradingDayStart(label);
        QCOMPARE(start, (label - 1) * MC::MsPerDay + utcHour * MC::MsPerHour);
        // The first millisecond belongs to the new day and the one before it to the previous day,
        // so days meet without a gap or an overlap.
        QCOMPARE(MC::tradingDay(start), label);
        QCOMPARE(MC::tradingDay(start - 1), label - 1);
    }

    void weekendBreak()
    {
        // Friday 2025-03-14 17:00 New York = 21:00 UTC; Sunday 2025-03-16 17:00 = 21:00 UTC.
        const qint64 fri = MC::daysFromCivil(2025, 3, 14) * MC::MsPerDay + 21 * MC::MsPerHour;
        const qint64 sun = MC::daysFromCivil(2025, 3, 16) * MC::MsPerDay + 21 * MC::MsPerHour;
        // The break includes its first millisecond and excludes its end: at 17:00 on Friday the
        // market is closed, at 17:00 on Sunday it is open.
        QVERIFY(!MC::isWeekendBreak(fri - 1));
        QVERIFY(MC::isWeekendBreak(fri));
        QVERIFY(MC::isWeekendBreak(sun - 1));
        QVERIFY(!MC::isWeekendBreak(sun));
    }

    void deterministicForSeed()
    {
        // The first two brokers share the default seed and start, the third differs in its seed.
        Broker a, b, c(simtest::wednesdayMs(), true, 12345);
        const double to = ole(simtest::wednesdayMs());
        const QVector<SimBar> ba = get(a.broker.get(), "m1", 0, to, 500);
        const QVector<SimBar> bb = get(b.broker.get(), "m1", 0, to, 500);
        compareBars(ba, bb);
        const QVector<SimBar> bc = get(c.broker.get(), "m1", 0, to, 500);
        QCOMPARE(bc.size(), ba.size());
        int same = 0;
        for (int i = 0; i < ba.size(); ++i)
            same += ba.at(i).bidClose == bc.at(i).bidClose;
        // Two unrelated series may meet at the same rounded price now and then. Fewer than 50
        // equal closes out of 500 are put down to chance.
        QVERIFY(same < ba.size() / 10);
        // Live ticks are deterministic too.
        QVector<double> ta, tb;
        // 40 steps of 250 ms cover ten seconds of live quotes.
        for (int i = 0; i < 40; ++i) {
            a.advance(250);
            b.advance(250);
            double bid = 0, ask = 0;
            a->quote("EUR/USD", &bid, &ask);
            ta.append(bid);
            b->quote("EUR/USD", &bid, &ask);
            tb.append(bid);
        }
        QCOMPARE(ta, tb);
    }

    void higherEqualsAggregatedLower_data()
    {
        QTest::addColumn<QByteArray>("lower");
        QTest::addColumn<QByteArray>("higher");
        QTest::addColumn<int>("higherCount");
        QTest::addColumn<bool>("alwaysOpen");
        // The flag at the end of a row says whether quotes run through the weekend. With false,
        // the higher bars must also cope with hours that have no lower bars.
        QTest::newRow("m5 from m1") << QByteArray("m1") << QByteArray("m5") << 40 << true;
        QTest::newRow("m30 from m5") << QByteArray("m5") << QByteArray("m30") << 40 << true;
        QTest::newRow("H1 from m1") << QByteArray("m1") << QByteArray("H1") << 30 << false;
        QTest::newRow("H4 from H1") << QByteArray("H1") << QByteArray("H4") << 40 << false;
        QTest::newRow("H8 from H1") << QByteArray("H1") << QByteArray("H8") << 30 << true;
        QTest::newRow("D1 from H1") << QByteArray("H1") << QByteArray("D1") << 20 << false;
        QTest::newRow("D1 from H1, weekends") << QByteArray("H1") << QByteArray("D1") << 20 << true;
        QTest::newRow("W1 from D1") << QByteArray("D1") << QByteArray("W1") << 20 << false;
        QTest::newRow("M1 from D1") << QByteArray("D1") << QByteArray("M1") << 12 << false;
    }

    void higherEqualsAggregatedLower()
    {
        QFETCH(QByteArray, lower);
        QFETCH(QByteArray, higher);
        QFETCH(int, higherCount);
        QFETCH(bool, alwaysOpen);
        // Now is in the middle of a bar, so the bars in progress are checked too.
        Broker b(simtest::wednesdayMs() + 37 * MC::MsPerMinute + 12345, alwaysOpen);
        const double now = ole(b.clock.nowMs());
        const QVector<SimBar> high = get(b.broker.get(), higher, 0, now, higherCount);
        QCOMPARE(high.size(), higherCount);
        // The lower bars start exactly where the first higher bar does, or that bar would lack its
        // beginning. The limit of 100000 is far above what is needed: 30 H1 bars hold at most 1800
        // m1 bars.
        const QVector<SimBar> low = get(b.broker.get(), lower, high.first().date, now, 100000);
        compareBars(aggregate(low, high), high);
        for (int i = 1; i < high.size(); ++i)
            QVERIFY(high.at(i).date > high.at(i - 1).date);
        for (const SimBar &bar : high) {
            QVERIFY(bar.bidLow <= std::min(bar.bidOpen, bar.bidClose));
            QVERIFY(bar.bidHigh >= std::max(bar.bidOpen, bar.bidClose));
            // Follows from the spread: at the ask's lowest point the bid is lower still.
            QVERIFY(bar.askLow > bar.bidLow);
        }
    }

    void daylightSavingWeekend()
    {
        // The weekend of 2025-03-09: its Sunday trading day has 23 hours. With quotes all
        // weekend, hour bars still aggregate into H4 and D1 exactly.
        const qint64 tuesday = MC::daysFromCivil(2025, 3, 11) * MC::MsPerDay + 10 * MC::MsPerHour + 123456;
        Broker b(tuesday, true);
        const double now = ole(tuesday);
        for (const QByteArray tf : {"H4", "H8", "D1"}) {
            // The counts make each timeframe reach back across the clock change: 24 H4 bars cover
            // about four days, 24 H8 bars about eight, and 6 daily bars go back to Thursday.
            const QVector<SimBar> high = get(b.broker.get(), tf, 0, now, tf == "D1" ? 6 : 24);
            const QVector<SimBar> low = get(b.broker.get(), "H1", high.first().date, now, 100000);
            compareBars(aggregate(low, high), high);
        }
        // The bar labelled 03-09 runs from 03-08 22:00 UTC to 03-09 21:00 UTC, which is 23 hours.
        // The days after it therefore start an hour earlier in UTC.
        const QVector<SimBar> d1 = get(b.broker.get(), "D1", 0, now, 6);
        // Trading days start at 22:00 UTC before the change and at 21:00 UTC after it.
        QCOMPARE(oleToMs(d1.at(0).date) % MC::MsPerDay, 22 * MC::MsPerHour); // Thursday 03-06
        QCOMPARE(oleToMs(d1.at(5).date) % MC::MsPerDay, 21 * MC::MsPerHour); // Tuesday 03-11
    }

    void historyContinuousWithLivePrice()
    {
        Broker b;
        // Lets the live price run for a while, so the history has to agree with ticks already sent
        // and not just with the starting quote.
        b.advance(90 * 1000 + 250);
        double bid = 0, ask = 0;
        QVERIFY(b->quote("EUR/USD", &bid, &ask));
        const double now = ole(b.clock.nowMs());
        for (const QByteArray tf : {"m1", "H1", "D1", "W1", "M1"}) {
            const QVector<SimBar> bars = get(b.broker.get(), tf, 0, now, 3);
            QCOMPARE(bars.size(), 3);
            // Whatever the timeframe, the last bar is the one in progress and its close is the
            // price now.
            QCOMPARE(bars.last().bidClose, bid);
            QCOMPARE(bars.last().askClose, ask);
            QVERIFY(bars.last().bidHigh >= bid && bars.last().bidLow <= bid);
        }
        // The m1 bar's open is the quote at the start of that minute; ticks match the quotes.
        const QVector<SimBar> m1 = get(b.broker.get(), "m1", 0, now, 2);
        double openBid = 0;
        // The null pointer says that the ask isn't wanted.
        QVERIFY(b->quoteAt("EUR/USD", m1.last().date, &openBid, nullptr));
        QCOMPARE(m1.last().bidOpen, openBid);
        bool ok = false;
        const QVector<SimTick> ticks = b->ticks("EUR/USD", 0, now, 10, &ok, nullptr);
        QVERIFY(ok);
        QCOMPARE(ticks.size(), 10);
        QCOMPARE(ticks.last().bid, bid);
        for (const SimTick &t : ticks) {
            double qb = 0;
            QVERIFY(b->quoteAt("EUR/USD", t.date, &qb, nullptr));
            QCOMPARE(t.bid, qb);
        }
        // Offer updates of the next ticks carry the model's quotes.
        b.clock.advance(250);
        const QVector<TableEvent> events = b->tick();
        bool seen = false;
        for (const TableEvent &e : events) {
            if (e.table == OffersTable && e.offer()->offerId == "1") {
                double qb = 0;
                b->quoteAt("EUR/USD", ole(b.clock.nowMs()), &qb, nullptr);
                QCOMPARE(e.offer()->bid, qb);
                // The time column must be marked as changed, since receivers go by the mask to see
                // what an update carries.
                QVERIFY(e.changedMask & (quint64(1) << TimeColumn));
                // Without this flag the test would pass even if no update for the offer came at
                // all.
                seen = true;
            }
        }
        QVERIFY(seen);
    }

    // Several ticks may share an instant: the latest ones up to the limit, oldest first, the
    // newest of each instant at that instant's quote; a limit may cut an instant.
    void ticksSharingAnInstant()
    {
        SimConfig config = simtest::smallConfig();
        config.settings.tickIntervalMs = 1000;
        config.settings.ticksPerInstant = 3;
        VirtualClock clock(simtest::wednesdayMs());
        SimBroker broker(config, &clock, 0);
        const qint64 to = simtest::wednesdayMs() - 10000;
        bool ok = false;
        const QVector<SimTick> ticks = broker.ticks("EUR/USD", 0, ole(to), 8, &ok, nullptr);
        QVERIFY(ok);
        QCOMPARE(ticks.size(), 8);
        // Eight ticks at three per instant are 3 + 3 + 2 counted back from the end, so the oldest
        // instant keeps its two latest ticks.
        const QVector<qint64> want{to - 2000, to - 2000, to - 1000, to - 1000, to - 1000, to, to, to};
        for (int i = 0; i < ticks.size(); ++i) {
            QCOMPARE(oleToMs(ticks.at(i).date), want.at(i));
            QVERIFY(ticks.at(i).ask > ticks.at(i).bid);
        }
        // These indexes are the last ticks of the three instants, the ones that must equal the
        // quote of their moment.
        for (int i : {1, 4, 7}) {
            double quote = 0;
            QVERIFY(broker.quoteAt("EUR/USD", ticks.at(i).date, &quote, nullptr));
            QCOMPARE(ticks.at(i).bid, quote);
        }
        // The history answer of t1 is the same series.
        const QVector<SimBar> rows = broker.bars("EUR/USD", "t1", 0, ole(to), 8, false, &ok, nullptr, false);
        QVERIFY(ok);
        // Each tick is a row of its own: ticks that share an instant are not merged into one bar.
        QCOMPARE(rows.size(), ticks.size());
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows.at(i).date, ticks.at(i).date);
            QCOMPARE(rows.at(i).bidClose, ticks.at(i).bid);
        }
    }

    void barInProgressCoversTheTicksSeen()
    {
        // Every tick of a minute lies inside the minute's bar, and the bar in progress at each
        // tick covers all ticks seen before it.
        Broker b(simtest::wednesdayMs() + 7 * MC::MsPerMinute);
        // Opposite extremes, so the first tick seen sets both the high and the low.
        double runHigh = 0, runLow = 1e9;
        // 240 steps of 250 ms are 60 seconds, so the run passes through a whole minute of ticks.
        for (int i = 0; i < 240; ++i) {
            b.advance(250);
            const qint64 now = b.clock.nowMs();
            // A new bar begins at a whole minute, so the extremes seen so far no longer apply to
            // it.
            if (now % MC::MsPerMinute == 0) {
                runHigh = 0;
                runLow = 1e9;
            }
            double bid = 0;
            b->quote("EUR/USD", &bid, nullptr);
            runHigh = std::max(runHigh, bid);
            runLow = std::min(runLow, bid);
            // With a limit of 1 the answer is the newest bar, the one in progress at this tick.
            const SimBar bar = get(b.broker.get(), "m1", 0, ole(now), 1).last();
            QVERIFY2(bar.bidHigh >= runHigh && bar.bidLow <= runLow, QByteArray::number(i));
            QCOMPARE(bar.bidClose, bid);
        }
    }

    void rangeAndLimits()
    {
        Broker b;
        const double now = ole(b.clock.nowMs());
        // `to` is inclusive: a bar starting exactly at `to` is the last one.
        const QVector<SimBar> h1 = get(b.broker.get(), "H1", 0, now, 10);
        const double to = h1.at(5).date;
        // Paging back counts from the end: three bars up to index 5 are those at 3, 4 and 5. The
        // next request gives index 3 as its start and gets the same three.
        const QVector<SimBar> page = get(b.broker.get(), "H1", 0, to, 3);
        QCOMPARE(page.size(), 3);
        QVERIFY(std::fabs(page.last().date - to) < 1e-7);
        // `from` bounds the answer.
        const QVector<SimBar> bounded = get(b.broker.get(), "H1", h1.at(3).date, to, 100);
        QCOMPARE(bounded.size(), 3);
        // Query depth caps unless told otherwise.
        bool ok = false;
        QString error;
        QCOMPARE(b->bars("EUR/USD", "H1", 0, now, 1000, true, &ok, &error).size(), 300);
        // A maximum of zero asks for as many bars as the query depth allows, not for none.
        QCOMPARE(b->bars("EUR/USD", "H1", 0, now, 0, true, &ok, &error).size(), 300);
        QCOMPARE(b->bars("EUR/USD", "m1", 0, now, 1000, true, &ok, &error).size(), 1000); // configured 5000
        // Nothing after now.
        QVERIFY(get(b.broker.get(), "m1", now + 1, now + 2, 10).isEmpty());
        // Years back.
        const QVector<SimBar> old = get(b.broker.get(), "D1", ole(0) + 365 * 20, ole(0) + 365 * 20 + 30, 100);
        // The range starts 7300 days after 1970-01-01, in late December 1989. Thirty days of it
        // must give at least 20 daily bars, with or without weekends.
        QVERIFY(old.size() >= 20);
        QVERIFY(old.first().bidClose > 0.5 && old.first().bidClose < 2.0);
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("instrument");
        QTest::addColumn<QByteArray>("timeframe");
        QTest::addColumn<double>("from");
        QTest::addColumn<QString>("text");
        QTest::newRow("m2") << QByteArray("EUR/USD") << QByteArray("m2") << 0.0 << QStringLiteral("\"m2\" is not supported");
        // Timeframe names are case-sensitive, and they have to be: m1 is a minute and M1 a month.
        QTest::newRow("lower case h1") << QByteArray("EUR/USD") << QByteArray("h1") << 0.0 << QStringLiteral("not supported");
        QTest::newRow("unknown instrument") << QByteArray("EUR/XYZ") << QByteArray("H1") << 0.0 << QStringLiteral("Unknown instrument");
        // Comparisons with NaN are all false, so a plain range check could let it through; it
        // needs a refusal of its own.
        QTest::newRow("NaN date") << QByteArray("EUR/USD") << QByteArray("H1") << std::nan("") << QStringLiteral("not valid");
    }

    void refusals()
    {
        QFETCH(QByteArray, instrument);
        QFETCH(QByteArray, timeframe);
        QFETCH(double, from);
        QFETCH(QString, text);
        Broker b;
        // Set to true beforehand, so the check below shows that the call itself cleared it.
        bool ok = true;
        QString error;
        QVERIFY(b->bars(instrument, timeframe, from, 0, 10, true, &ok, &error).isEmpty());
        QVERIFY(!ok);
        QVERIFY2(error.contains(text), qPrintable(error));
    }

    void weekendBars()
    {
        // Monday 2025-03-17 10:00 UTC; the weekend before lies in the last few days.
        const qint64 monday = MC::daysFromCivil(2025, 3, 17) * MC::MsPerDay + 10 * MC::MsPerHour;
        // Counts the bars whose start lies inside the weekend break, going by the calendar and not
        // by the weekday.
        auto weekendDates = [](const QVector<SimBar> &bars) {
            int n = 0;
            for (const SimBar &b : bars)
                n += MC::isWeekendBreak(oleToMs(b.date));
            return n;
        };
        {
            Broker closed(monday, false);
            const double now = ole(monday);
            const QVector<SimBar> h1 = get(closed.broker.get(), "H1", 0, now, 100, true);
            // From the opening on Sunday at 21:00 to Monday 10:00 there are at most 14 hourly
            // bars. The other 86 must come from the week before, so the range really spans the
            // weekend.
            QCOMPARE(h1.size(), 100);
            QCOMPARE(weekendDates(h1), 0); // no quotes, no bars, whatever is asked
            const QVector<SimBar> d1 = get(closed.broker.get(), "D1", 0, now, 10, true);
            QCOMPARE(weekendDates(d1), 0);
            // Quotes stand still over the weekend and the offers are closed then.
            Broker frozen(MC::daysFromCivil(2025, 3, 15) * MC::MsPerDay + 12 * MC::MsPerHour, false);
            // Saturday noon plus one hour is still well inside the break, so both quotes must be
            // the same.
            double b1 = 0, b2 = 0;
            frozen->quote("EUR/USD", &b1, nullptr);
            frozen.advance(3600 * 1000);
            frozen->quote("EUR/USD", &b2, nullptr);
            QCOMPARE(b1, b2);
            QCOMPARE(frozen->offers().first().tradingStatus, QByteArray("C"));
            QVERIFY(!frozen->isTradingTime(ole(frozen.clock.nowMs())));
        }
        {
            Broker open(monday, true);
            const double now = ole(monday);
            QVERIFY(weekendDates(get(open.broker.get(), "H1", 0, now, 100, true)) > 0);
            const QVector<SimBar> without = get(open.broker.get(), "H1", 0, now, 100, false);
            // Leaving out weekend bars must not shorten the answer: the limit counts the bars that
            // are kept, and older ones fill the places.
            QCOMPARE(without.size(), 100);
            QCOMPARE(weekendDates(without), 0);
        }
    }

    void marketOpensAndClosesOnTime()
    {
        // Friday 2025-03-14 20:59:59 UTC is one second before the break.
        const qint64 fri = MC::daysFromCivil(2025, 3, 14) * MC::MsPerDay + 21 * MC::MsPerHour - 1000;
        Broker b(fri, false);
        QCOMPARE(b->offers().first().tradingStatus, QByteArray("O"));
        // Two seconds carry the clock from one second before the break to one second into it, with
        // no tick in between.
        b.clock.advance(2000);
        const QVector<TableEvent> events = b->tick();
        bool closed = false;
        for (const TableEvent &e : events)
            if (e.table == OffersTable && (e.changedMask & (quint64(1) << TradingStatusColumn)))
                closed = closed || e.offer()->tradingStatus == "C";
        // It isn't enough that the row shows "C": an event must mark the trading status as
        // changed, or a client would not hear of the close.
        QVERIFY(closed);
    }
};

VANTOREL_TEST_CLASS(tst_SimHistory)
#include "tst_SimHistory.moc"
