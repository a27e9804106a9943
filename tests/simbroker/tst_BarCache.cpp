// The kept bars of the history walk: whatever the order of requests, an answer equals the one
// built from scratch, and a repeated request builds only what is new.

#include "common/TestMain.h"
#include "SimFixture.h"

#include "platform/simbroker/BarCache.h"
#include "platform/simbroker/HistoryBuilder.h"
#include "platform/simbroker/MarketCalendar.h"
#include "platform/simbroker/PriceModel.h"

#include <QRandomGenerator>

#include <cstring>
#include <limits>

using namespace simbroker;

namespace {

using MC = MarketCalendar;

// Bit for bit, field by field (the struct has padding).
bool sameBar(const SimBar &a, const SimBar &b)
{
    const double x[] = {a.date, a.bidOpen, a.bidHigh, a.bidLow, a.bidClose, a.askOpen, a.askHigh, a.askLow, a.askClose};
    const double y[] = {b.date, b.bidOpen, b.bidHigh, b.bidLow, b.bidClose, b.askOpen, b.askHigh, b.askLow, b.askClose};
    return std::memcmp(x, y, sizeof x) == 0 && a.volume == b.volume;
}

bool sameBars(const QVector<SimBar> &a, const QVector<SimBar> &b, QByteArray *where)
{
    if (a.size() != b.size()) {
        *where = "sizes " + QByteArray::number(a.size()) + " and " + QByteArray::number(b.size());
        return false;
    }
    for (int i = 0; i < a.size(); ++i) {
        if (!sameBar(a.at(i), b.at(i))) {
            *where = "bar " + QByteArray::number(i) + ", dates " + QByteArray::number(a.at(i).date, 'f', 8) + " and "
                     + QByteArray::number(b.at(i).date, 'f', 8);
            return false;
        }
    }
    return true;
}

struct Walker
{
    SimConfig config = simtest::smallConfig(false);
    QVector<PriceModel> models;

    explicit Walker(bool alwaysOpen)
    {
        config.settings.alwaysOpen = alwaysOpen;
        for (const SimInstrument &in : qAsConst(config.instruments))
            models.append(PriceModel(in, config.settings.seed, config.settings.referenceDate));
    }

    QVector<SimBar> plain(int instrument, int unit, int size, qint64 from, qint64 to, qint64 now, int count,
                          bool weekends) const
    {
        PriceCursor cursor(&models.at(instrument), config.settings.alwaysOpen);
        return HistoryBuilder::bars(cursor, unit, size, from, to, now, count, weekends);
    }

    QVector<SimBar> cached(BarCache &cache, int instrument, int unit, int size, qint64 from, qint64 to, qint64 now,
                           int count, bool weekends) const
    {
        PriceCursor cursor(&models.at(instrument), config.settings.alwaysOpen);
        return cache.bars(cursor, instrument, unit, size, from, to, now, count, weekends);
    }
};

constexpr qint64 kNoBound = std::numeric_limits<qint64>::max();
constexpr qint64 kNoStart = std::numeric_limits<qint64>::min();

} // namespace

class tst_BarCache : public QObject
{
    Q_OBJECT

private slots:
    // Requests as charts and API clients make them, with time going on between them: the
    // latest bars again and again, pages further back, old ranges, other timeframes.
    void answersEqualTheWalkFromScratch_data()
    {
        QTest::addColumn<bool>("alwaysOpen");
        QTest::addColumn<int>("maxBarsPerRun");
        QTest::addColumn<int>("maxRuns");
        QTest::newRow("weekends closed") << false << 12000 << 24;
        QTest::newRow("always open") << true << 12000 << 24;
        QTest::newRow("small runs, few kept") << false << 40 << 2;
    }

    void answersEqualTheWalkFromScratch()
    {
        QFETCH(bool, alwaysOpen);
        QFETCH(int, maxBarsPerRun);
        QFETCH(int, maxRuns);
        const Walker w(alwaysOpen);
        BarCache cache(maxBarsPerRun, maxRuns);
        QRandomGenerator random(20250312);
        const QVector<SimTimeframe> frames = HistoryBuilder::catalogue();
        // Friday 21:50 UTC, so that the walks cross the weekend break soon.
        qint64 now = MC::daysFromCivil(2025, 3, 14) * MC::MsPerDay + 21 * MC::MsPerHour + 50 * MC::MsPerMinute;
        for (int round = 0; round < 400; ++round) {
            const SimTimeframe tf = frames.at(1 + random.bounded(frames.size() - 1));
            const int instrument = random.bounded(2);
            const bool weekends = random.bounded(2) == 1;
            const int kind = random.bounded(5);
            qint64 from = kNoStart, to = kNoBound;
            int count = 1 + random.bounded(tf.unit == UnitMinute ? 600 : 80);
            if (kind == 1) {
                to = now - qint64(random.bounded(3000)) * MC::MsPerMinute; // a page further back
            } else if (kind == 2) {
                from = now - qint64(random.bounded(2000)) * MC::MsPerMinute; // a range up to now
                count = 100000;
            } else if (kind == 3) {
                to = now - qint64(random.bounded(20)) * MC::MsPerDay; // an old stretch
                from = to - qint64(random.bounded(3000)) * MC::MsPerMinute;
            }
            const QVector<SimBar> expected = w.plain(instrument, tf.unit, tf.size, from, to, now, count, weekends);
            const QVector<SimBar> actual = w.cached(cache, instrument, tf.unit, tf.size, from, to, now, count, weekends);
            QByteArray where;
            QVERIFY2(sameBars(expected, actual, &where),
                     qPrintable(QStringLiteral("round %1, %2, kind %3: %4")
                                    .arg(round)
                                    .arg(QString::fromLatin1(tf.id))
                                    .arg(kind)
                                    .arg(QString::fromLatin1(where))));
            QVERIFY(cache.runCount() <= maxRuns);
            // Time goes on: a tick, a few minutes, or hours.
            const int step = random.bounded(3);
            now += step == 0 ? 250 + random.bounded(5000) : step == 1 ? random.bounded(600) * 1000 : random.bounded(300) * MC::MsPerMinute;
        }
    }

    // The same 5,000 minute bars asked again a moment later: only the bar in progress and the
    // bars finished since are built, and the answer is still the walk's.
    void repeatedRequestBuildsOnlyWhatIsNew()
    {
        const Walker w(false);
        BarCache cache;
        const qint64 wednesday = MC::daysFromCivil(2025, 3, 12) * MC::MsPerDay + 14 * MC::MsPerHour + 30 * 1000;
        QCOMPARE(w.cached(cache, 0, UnitMinute, 1, kNoStart, kNoBound, wednesday, 5000, false).size(), 5000);
        QCOMPARE(cache.lastBuilt(), 5000);

        // Within the same minute: the bar in progress only.
        const qint64 later = wednesday + 20 * 1000;
        const QVector<SimBar> again = w.cached(cache, 0, UnitMinute, 1, kNoStart, kNoBound, later, 5000, false);
        QCOMPARE(cache.lastBuilt(), 1);
        QByteArray where;
        QVERIFY2(sameBars(w.plain(0, UnitMinute, 1, kNoStart, kNoBound, later, 5000, false), again, &where), where.constData());

        // Three minutes on: three finished since, and the one in progress.
        const qint64 minutesOn = later + 3 * MC::MsPerMinute;
        const QVector<SimBar> third = w.cached(cache, 0, UnitMinute, 1, kNoStart, kNoBound, minutesOn, 5000, false);
        QCOMPARE(cache.lastBuilt(), 4);
        QVERIFY2(sameBars(w.plain(0, UnitMinute, 1, kNoStart, kNoBound, minutesOn, 5000, false), third, &where),
                 where.constData());
    }

    // Answers are made in memory former answers left behind, never in one still held.
    void heldAnswersStayIntact()
    {
        const Walker w(false);
        BarCache cache;
        qint64 now = MC::daysFromCivil(2025, 3, 12) * MC::MsPerDay + 14 * MC::MsPerHour + 1000;
        QVector<QPair<qint64, QVector<SimBar>>> held;
        for (int i = 0; i < 12; ++i) {
            held.append(qMakePair(now, w.cached(cache, 0, UnitMinute, 1, kNoStart, kNoBound, now, 2000, false)));
            if (i % 3 == 2)
                held.remove(0); // one let go now and then, so that its memory is used again
            for (const auto &answer : qAsConst(held)) {
                QByteArray where;
                QVERIFY2(sameBars(w.plain(0, UnitMinute, 1, kNoStart, kNoBound, answer.first, 2000, false), answer.second,
                                  &where),
                         qPrintable(QStringLiteral("call %1: %2").arg(i).arg(QString::fromLatin1(where))));
            }
            now += 250 + i * 7000;
        }
    }

    // A clock set back must not see bars kept as finished that are in progress again.
    void clockGoingBackStartsAfresh()
    {
        const Walker w(true);
        BarCache cache;
        const qint64 now = MC::daysFromCivil(2025, 3, 12) * MC::MsPerDay + 14 * MC::MsPerHour;
        w.cached(cache, 1, UnitMinute, 5, kNoStart, kNoBound, now, 300, false);
        const qint64 earlier = now - 7 * MC::MsPerMinute - 1234;
        QByteArray where;
        QVERIFY2(sameBars(w.plain(1, UnitMinute, 5, kNoStart, kNoBound, earlier, 300, false),
                          w.cached(cache, 1, UnitMinute, 5, kNoStart, kNoBound, earlier, 300, false), &where),
                 where.constData());
    }
};

VANTOREL_TEST_CLASS(tst_BarCache)
#include "tst_BarCache.moc"
