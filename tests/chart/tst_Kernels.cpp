#include "common/TestMain.h"

#include "chart/MovingAverage.h"
#include "chart/SimdPath.h"
#include "chart/SlidingExtremes.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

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
// plain path those of a one-window-at-a-time reference.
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
        // Lengths around the 4, 8, 16 and 32 lane blocks leave every kind of tail.
        addPathRows("sma", {1, 2, 7, 200}, {0, 1, 9, 40, 237, 1001});
    }

    void smaPathsAgree()
    {
        QFETCH(SimdPath, path);
        QFETCH(int, period);
        QFETCH(int, length);
        if (!isSimdPathAvailable(path))
            QSKIP("this processor lacks the path");
        const QVector<double> x = prices(length, quint32(period * 1000 + length));
        const MovingAverage average(period);
        QVector<double> plain, other;
        average.smaInto(x, plain, SimdPath::Plain);
        average.smaInto(x, other, path);
        QCOMPARE(other.size(), plain.size());
        QVERIFY(sameBits(other.constData(), plain.constData(), plain.size()));
        if (length <= period) {
            QVERIFY(plain.isEmpty());
            return;
        }
        QCOMPARE(plain.size(), length);
        for (int i = 0; i < period; ++i)
            QCOMPARE(plain[i], 0.0);
        for (int i = period; i < length; ++i) {
            double sum = 0;
            for (int k = 0; k < period; ++k)
                sum += x[i - k];
            const double expected = sum / period;
            QVERIFY2(sameBits(&plain[i], &expected, 1), qPrintable(QString::number(i)));
        }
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
