#include "chart/AppliedPrice.h"

#include "chart/CandleColumns.h"

QVector<double> medianPrice(const TACandles &bars)
{
    const int n = candleOpens(bars).size();
    const double *h = candleHighs(bars).constData(), *l = candleLows(bars).constData();
    QVector<double> out(n);
    for (int i = 0; i < n; ++i)
        out[i] = (l[i] + h[i]) * 0.5;
    return out;
}

QVector<double> typicalPrice(const TACandles &bars)
{
    const int n = candleOpens(bars).size();
    const double *h = candleHighs(bars).constData(), *l = candleLows(bars).constData(),
                 *c = candleCloses(bars).constData();
    QVector<double> out(n);
    for (int i = 0; i < n; ++i)
        out[i] = (l[i] + h[i] + c[i]) / 3;
    return out;
}

QVector<double> weightedClosePrice(const TACandles &bars)
{
    const int n = candleOpens(bars).size();
    const double *h = candleHighs(bars).constData(), *l = candleLows(bars).constData(),
                 *c = candleCloses(bars).constData();
    QVector<double> out(n);
    for (int i = 0; i < n; ++i)
        out[i] = (l[i] + h[i] + c[i] + c[i]) * 0.25;
    return out;
}
