/*
 * Builds the input of the studies tests: data rows taken from the TA-Lib catalogue, one candle
 * series shaped by hand and one drawn from a seeded generator, so that a run can be repeated. Both
 * series space their bars 3,600,000 ms, one hour, apart from the same start. tickLastBar then
 * changes a series in place, as a live price would.
 */
#include "StudyFixtures.h"

#include "studies/TAFuncInfo.h"
#include "studies/TALib.h"

#include <QObject>
#include <QTest>

#include <algorithm>
#include <memory>
#include <random>

namespace studyfixtures {

QStringList catalogueNames()
{
    QStringList names;
    TALib catalogue;
    QObject::connect(&catalogue, &TALib::funcEnumerated, [&names](TAFuncInfo *info) {
        // The handler owns each info object and deletes it after copying the name.
        std::unique_ptr<TAFuncInfo> owned(info);
        names << owned->name();
    });
    catalogue.enumFunctions();
    return names;
}

void addFunctionRows()
{
    QTest::addColumn<QString>("function");
    const QStringList names = catalogueNames();
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << name;
}

QSharedPointer<TACandles> engulfingAt40(int n)
{
    auto bars = QSharedPointer<TACandles>::create();
    for (int i = 0; i < n; ++i) {
        TACandle bar{};
        bar.open = 1.0;
        bar.close = 1.0004;
        bar.high = 1.0006;
        bar.low = 0.9998;
        // The body of bar 39, 1.0003 down to 1.0001, lies inside that of bar 40, 0.9999 up to
        // 1.0006.
        if (i == 39) {
            bar.open = 1.0003;
            bar.close = 1.0001;
        } else if (i == 40) {
            bar.open = 0.9999;
            bar.close = 1.0006;
            bar.high = 1.0008;
            bar.low = 0.9997;
        }
        bar.volume = 1000;
        bar.timestamp = 1.6e12 + double(i) * 3600000.0;
        bars->append(bar);
    }
    return bars;
}

QSharedPointer<TACandles> volatileBars(int n, unsigned seed)
{
    auto bars = QSharedPointer<TACandles>::create();
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double price = 1.2;
    for (int i = 0; i < n; ++i) {
        TACandle bar{};
        bar.open = price + (unit(rng) - 0.5) * 0.002;
        // About 15 in 100 bars get a body of at most 0.0001 instead of 0.005, which makes the
        // dojis.
        const double scale = unit(rng) < 0.15 ? 0.02 : 1.0;
        bar.close = bar.open + (unit(rng) - 0.5) * 0.01 * scale;
        bar.high = std::max(bar.open, bar.close) + unit(rng) * 0.004;
        bar.low = std::min(bar.open, bar.close) - unit(rng) * 0.004;
        bar.volume = 100 + std::floor(unit(rng) * 5000);
        bar.openInterest = 0;
        bar.timestamp = 1.6e12 + double(i) * 3600000.0;
        bars->append(bar);
        // Pulls the price 2% back towards 1.2, so a close of 1.25 leads to 1.249.
        price = 1.2 + 0.98 * (bar.close - 1.2);
    }
    return bars;
}

void tickLastBar(TACandles &bars, double delta)
{
    // The series needs at least one bar.
    const int i = bars.size() - 1;
    bars.close[i] += delta;
    bars.high[i] = std::max(bars.high[i], bars.close[i]);
    bars.low[i] = std::min(bars.low[i], bars.close[i]);
    bars.volume[i] += 7;
}

} // namespace studyfixtures
