/*
 * Checks that a column-wise store of price bars keeps its columns in step while bars are appended,
 * merged, removed and cleared. The merge tests build a stored and an incoming series with the
 * helpers, run merge() on the stored one and compare the result both with a hand-written list of
 * times and with a slow row-by-row merge. The rule under test is that times come out ascending and
 * unique, and that the incoming bar wins where times are equal. Each test builds its own series,
 * so the order of the tests does not matter.
 */
#include "common/TestMain.h"

#include "marketdata/TACandles.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

// One number v gives the whole bar, so bars with different v differ in price and volume. For
// example bar(2000, 2) has prices 2, 3, 1 and 2.5, the fourth being the close, and the time goes
// last.
TACandle bar(double t, double v = 1.0)
{
    return TACandle(v, v + 1, v - 1, v + 0.5, 10 * v, 0, t);
}

TACandles series(std::initializer_list<double> times)
{
    TACandles c;
    // Dividing by 1000 gives each time its own prices: 3000 becomes a bar with v = 3.
    for (double t : times)
        c.append(bar(t, t / 1000.0));
    return c;
}

QVector<double> times(const TACandles &c)
{
    return c.timestamp;
}

void checkEqualLengths(const TACandles &c)
{
    // A failing QCOMPARE returns from this helper only. The calling test is marked as failed but
    // runs on.
    const int n = c.size();
    QCOMPARE(c.open.size(), n);
    QCOMPARE(c.high.size(), n);
    QCOMPARE(c.low.size(), n);
    QCOMPARE(c.close.size(), n);
    QCOMPARE(c.volume.size(), n);
    QCOMPARE(c.openInterest.size(), n);
}

// The row-by-row reference: binary search, overwrite or insert, one bar at a time.
TACandles referenceMerge(TACandles into, const TACandles &other)
{
    for (int r = 0; r < other.size(); ++r) {
        const TACandle c = other.at(r);
        int p = 0;
        // p ends as the number of stored bars older than c, which is where c belongs. This needs
        // into to be ascending, and each pass leaves it so.
        while (p < into.size() && into.timestamp.at(p) < c.timestamp)
            ++p;
        if (p < into.size() && into.timestamp.at(p) == c.timestamp) {
            into.removeAt(p);
        }
        // The tail is copied out before it is cut off, because append() adds only at the end.
        // Putting 2000 into {1000, 3000} gives p = 1 and rest = {3000}; into is cut to {1000},
        // then grows by 2000 and 3000.
        TACandles rest;
        for (int i = p; i < into.size(); ++i)
            rest.append(into.at(i));
        into.remove(p, into.size() - p);
        into.append(c);
        for (int i = 0; i < rest.size(); ++i)
            into.append(rest.at(i));
    }
    return into;
}

} // namespace

class tst_TACandles : public QObject
{
    Q_OBJECT

private slots:
    void defaultCandleIsZero()
    {
        const TACandle c;
        QCOMPARE(c, TACandle(0, 0, 0, 0, 0, 0, 0));
    }

    void appendAndAt()
    {
        TACandles c;
        c.append(TACandle(1, 2, 0.5, 1.5, 100, 0, 60000));
        c.append(TACandle(1.5, 3, 1, 2, 50, 0, 120000));
        checkEqualLengths(c);
        QCOMPARE(c.size(), 2);
        QCOMPARE(c.at(c.size() - 1), TACandle(1.5, 3, 1, 2, 50, 0, 120000));
        QCOMPARE(c.close, QVector<double>({1.5, 2}));
    }

    void inequality()
    {
        const TACandle a(1, 2, 0, 1, 5, 0, 60000);
        TACandle b = a;
        QVERIFY(!(a != b));
        b.openInterest = 1;
        QVERIFY(a != b);
        TACandle n = a;
        // NaN differs from itself, so a bar with a NaN close must be unequal even to itself. A
        // comparison by address or by raw bytes would fail here.
        n.close = std::numeric_limits<double>::quiet_NaN();
        QVERIFY(n != n);
    }

    void merge_data()
    {
        QTest::addColumn<QVector<double>>("stored");
        QTest::addColumn<QVector<double>>("incoming");
        QTest::addColumn<QVector<double>>("expected");
        QTest::newRow("empty other") << QVector<double>{1000, 2000} << QVector<double>{}
                                     << QVector<double>{1000, 2000};
        QTest::newRow("into empty") << QVector<double>{} << QVector<double>{1000, 2000}
                                    << QVector<double>{1000, 2000};
        QTest::newRow("newer") << QVector<double>{1000, 2000} << QVector<double>{3000, 4000}
                               << QVector<double>{1000, 2000, 3000, 4000};
        QTest::newRow("older") << QVector<double>{3000, 4000} << QVector<double>{1000, 2000}
                               << QVector<double>{1000, 2000, 3000, 4000};
        QTest::newRow("between") << QVector<double>{1000, 3000} << QVector<double>{2000}
                                 << QVector<double>{1000, 2000, 3000};
        QTest::newRow("equal overwrites") << QVector<double>{1000, 2000, 3000} << QVector<double>{2000}
                                          << QVector<double>{1000, 2000, 3000};
        QTest::newRow("duplicates in other") << QVector<double>{1000} << QVector<double>{2000, 2000}
                                             << QVector<double>{1000, 2000};
        QTest::newRow("interleaved") << QVector<double>{1000, 3000, 5000}
                                     << QVector<double>{0, 3000, 4000, 6000}
                                     << QVector<double>{0, 1000, 3000, 4000, 5000, 6000};
        // The other series need not be ascending: 4000, 2000, 3000 must still land in time order.
        QTest::newRow("unsorted other") << QVector<double>{1000, 3000} << QVector<double>{4000, 2000, 3000}
                                        << QVector<double>{1000, 2000, 3000, 4000};
    }

    void merge()
    {
        QFETCH(QVector<double>, stored);
        QFETCH(QVector<double>, incoming);
        QFETCH(QVector<double>, expected);
        TACandles a;
        // Stored bars have v = 1 and incoming ones 100 and up, so the values show which side won.
        // In the row with duplicates the two bars at 2000 have v = 100 and 101, and the one with
        // 101 must remain.
        for (double t : stored)
            a.append(bar(t, 1));
        TACandles b;
        for (int i = 0; i < incoming.size(); ++i)
            b.append(bar(incoming.at(i), 100 + i)); // later rows of other carry larger values
        // The reference is worked out first, because merge() changes a. referenceMerge() takes its
        // first argument by value and leaves a alone.
        const TACandles reference = referenceMerge(a, b);
        a.merge(b);
        checkEqualLengths(a);
        // The written-out times check the reference as well: a mistake shared by both merges would
        // still show here.
        QCOMPARE(times(a), expected);
        QCOMPARE(a.size(), reference.size());
        for (int i = 0; i < a.size(); ++i)
            QCOMPARE(a.at(i), reference.at(i));
    }

    void mergeOverwritesAllValues()
    {
        TACandles a = series({1000, 2000, 3000});
        TACandles b;
        b.append(TACandle(9, 9, 9, 9, 9, 9, 2000));
        a.merge(b);
        QCOMPARE(a.size(), 3);
        // The stored bar at 2000 had an open interest of 0, so that column too must have been
        // replaced by 9.
        QCOMPARE(a.at(1), TACandle(9, 9, 9, 9, 9, 9, 2000));
    }

    void mergeKeepsLaterDuplicate()
    {
        TACandles a;
        TACandles b;
        b.append(TACandle(1, 1, 1, 1, 1, 0, 5000));
        b.append(TACandle(2, 2, 2, 2, 2, 0, 5000));
        // With nothing stored, the equal times meet only inside the incoming series, and the later
        // row must still replace the earlier.
        a.merge(b);
        QCOMPARE(a.size(), 1);
        QCOMPARE(a.at(0).open, 2.0);
    }

    void removeOldest()
    {
        TACandles c = series({1000, 2000, 3000, 4000, 5000});
        // The arguments are a position and a count, so the bars at 1000 and 2000 go and position 1
        // is then the bar at 4000.
        c.remove(0, 2);
        checkEqualLengths(c);
        QCOMPARE(times(c), QVector<double>({3000, 4000, 5000}));
        c.removeAt(1);
        QCOMPARE(times(c), QVector<double>({3000, 5000}));
        c.clear();
        QCOMPARE(c.size(), 0);
        checkEqualLengths(c);
    }
};

VANTOREL_TEST_CLASS(tst_TACandles)
#include "tst_TACandles.moc"
