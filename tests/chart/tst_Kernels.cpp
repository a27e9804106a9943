#include "common/TestMain.h"

#include "ReferenceKernels.h"

#include "chart/MovingAverage.h"
#include "chart/SimdPath.h"
#include "chart/SlidingExtremes.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

Q_DECLARE_METATYPE(SimdPath)

namespace {

// Prices with a spread of magnitudes (so that summation order shows in the last bits), a few
// repeated values and NaN holes.
QVector<double> prices(int n, quint32 seed)
{
    QRandomGenerator random(seed);
    QVector<double> v(n);
    double p = 1.2345;
    for (int i = 0; i < n; ++i) {
        p += (random.generateDouble() - 0.5) * 1e-3 * (i % 13 == 0 ? 1e4 : 1.0);
        v[i] = (i % 17 == 5) ? v[std::max(0, i - 1)] : p;
    }
    for (int i = 11; i < n; i += 211)
        v[i] = std::numeric_limits<double>::quiet_NaN();
    return v;
}

// A NaN-free random walk.
QVector<double> walk(int n, quint32 seed)
{
    QRandomGenerator random(seed);
    QVector<double> v(n);
    double p = 1.2345;
    for (double &x : v)
        x = p += (random.generateDouble() - 0.5) * 1e-3;
    return v;
}

bool sameBits(const double *a, const double *b, int n)
{
    return std::memcmp(a, b, sizeof(double) * size_t(n)) == 0;
}

void addPathRows(const char *what, const QVector<int> &widths, const QVector<int> &lengths)
{
    for (SimdPath path : {SimdPath::Plain, SimdPath::Avx2, SimdPath::Avx512}) {
        const char *name = path == SimdPath::Plain ? "plain" : path == SimdPath::Avx2 ? "avx2" : "avx512";
        for (int width : widths)
            for (int length : lengths)
                QTest::addRow("%s %s w%d n%d", name, what, width, length) << path << width << length;
    }
}

} // namespace

// Every instruction-set path of the numeric kernels gives the bits of the plain path, and the
// plain path those of a one-value-at-a-time reference.
class tst_Kernels : public QObject
{
    Q_OBJECT

private slots:
    void plainPathIsAlwaysThere()
    {
        QVERIFY(isSimdPathAvailable(SimdPath::Plain));
        QVERIFY(isSimdPathAvailable(bestSimdPath()));
    }

    void smaPathsAgree_data()
    {
        QTest::addColumn<SimdPath>("path");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("holes");
        // Lengths shorter than the period, around the lane blocks and over several; periods of
        // one, small, the built-ins' largest and a long one.
        for (SimdPath path : {SimdPath::Plain, SimdPath::Avx2, SimdPath::Avx512}) {
            const char *name = path == SimdPath::Plain ? "plain" : path == SimdPath::Avx2 ? "avx2" : "avx512";
            for (int period : {1, 2, 7, 200, 1500})
                for (int length : {0, 1, 9, 237, 1023, 1024, 1025, 5000, 9000})
                    for (bool holes : {false, true})
                        QTest::addRow("%s w%d n%d%s", name, period, length, holes ? " holes" : "")
                            << path << period << length << holes;
        }
    }

    // Every path, and the value of one bar alone, give the bits of each window summed on its
    // own, newest value first.
    void smaPathsAgree()
    {
        QFETCH(SimdPath, path);
        QFETCH(int, period);
        QFETCH(int, length);
        QFETCH(bool, holes);
        if (!isSimdPathAvailable(path))
            QSKIP("this processor lacks the path");
        const QVector<double> x = holes ? prices(length, quint32(period * 1000 + length)) : walk(length, quint32(length));
        const MovingAverage average(period);
        QVector<double> out;
        average.smaInto(x, out, path);
        const QVector<double> expected = reference::sma(x, period);
        QCOMPARE(out.size(), expected.size());
        for (int i = 0; i < out.size(); ++i)
            QVERIFY2(sameBits(&out[i], &expected[i], 1), qPrintable(QString::number(i)));
        if (path != SimdPath::Plain)
            return;
        for (int i = period; i < length; i += (length > 1500 ? 7 : 1)) {
            const double one = average.smaAt(x, i);
            QVERIFY2(sameBits(&one, &expected[i], 1), qPrintable(QString::number(i)));
        }
    }

    void smaHoles_data()
    {
        QTest::addColumn<double>("hole");
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    }

    // A value that is not finite spoils exactly the windows that hold it: the averages after
    // it has left are finite again.
    void smaHoles()
    {
        QFETCH(double, hole);
        const int period = 5, length = 3000;
        QVector<double> x = walk(length, 3);
        for (int at : {20, 1500, 2047})
            x[at] = hole;
        const QVector<double> out = MovingAverage(period).sma(x);
        for (int i = period; i < length; ++i) {
            const bool spoiled = (i >= 20 && i < 20 + period) || (i >= 1500 && i < 1500 + period)
                || (i >= 2047 && i < 2047 + period);
            if (!spoiled) {
                QVERIFY2(std::isfinite(out[i]), qPrintable(QString::number(i)));
                double sum = 0;
                for (int k = 0; k < period; ++k)
                    sum += x[i - k];
                const double fresh = sum / period;
                QVERIFY2(sameBits(&out[i], &fresh, 1), qPrintable(QString::number(i)));
            } else if (std::isnan(hole)) {
                QVERIFY(std::isnan(out[i]));
            } else {
                QCOMPARE(out[i], hole);
            }
        }
    }

    void smaSpanInPieces_data()
    {
        QTest::addColumn<int>("period");
        QTest::addRow("3") << 3;
        QTest::addRow("200") << 200;
    }

    // Pieces of the line, each read from a buffer with only the values it needs, put together
    // the line of one full run.
    void smaSpanInPieces()
    {
        QFETCH(int, period);
        const int length = 5000;
        const QVector<double> x = prices(length, 77);
        const MovingAverage average(period);
        const QVector<double> whole = average.sma(x);
        QVector<double> pieces(length, 0.0);
        const int cuts[] = {period, 1021, 1024, 3071, 4096, length};
        for (int c = 0; c + 1 < int(sizeof(cuts) / sizeof(cuts[0])); ++c) {
            const int from = cuts[c], to = cuts[c + 1];
            const int origin = from - period + 1;
            const std::vector<double> part(x.constBegin() + origin, x.constBegin() + to);
            average.smaSpan(part.data(), origin, from, to, pieces.data() + from);
        }
        QVERIFY(sameBits(pieces.constData(), whole.constData(), length));
    }

    void slidingPathsAgree_data()
    {
        QTest::addColumn<SimdPath>("path");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("length");
        // Windows of a power of two and beside one; lengths over the 4096-value chunks.
        addPathRows("extremes", {1, 2, 3, 8, 9, 52, 4097}, {9, 5000, 9000});
    }

    void slidingPathsAgree()
    {
        QFETCH(SimdPath, path);
        QFETCH(int, window);
        QFETCH(int, length);
        if (!isSimdPathAvailable(path))
            QSKIP("this processor lacks the path");
        const QVector<double> highs = prices(length, quint32(window + 7));
        const QVector<double> lows = prices(length, quint32(window + 8));
        QVector<double> plainMax(length, -1), plainMin(length, -1), max(length, -1), min(length, -1);
        slidingMaxMin(highs.constData(), lows.constData(), length, window, plainMax.data(), plainMin.data(),
                      SimdPath::Plain);
        slidingMaxMin(highs.constData(), lows.constData(), length, window, max.data(), min.data(), path);
        QVERIFY(sameBits(max.constData(), plainMax.constData(), length));
        QVERIFY(sameBits(min.constData(), plainMin.constData(), length));
        // The plain path against a scan of each window, where no NaN is in it.
        for (int i = window - 1; i < length; i += (i % 89 == 0 ? 1 : 5)) {
            double h = highs[i], l = lows[i];
            bool clean = true;
            for (int k = i - window + 1; k <= i; ++k) {
                clean = clean && !std::isnan(highs[k]) && !std::isnan(lows[k]);
                h = std::max(h, highs[k]);
                l = std::min(l, lows[k]);
            }
            if (!clean)
                continue;
            QCOMPARE(plainMax[i], h);
            QCOMPARE(plainMin[i], l);
        }
        // Elements before the first whole window are left alone; all of them when there is none.
        for (int i = 0; i < std::min(window - 1, length); ++i) {
            QCOMPARE(plainMax[i], -1.0);
            QCOMPARE(plainMin[i], -1.0);
        }
    }
};

VANTOREL_TEST_CLASS(tst_Kernels)
#include "tst_Kernels.moc"
