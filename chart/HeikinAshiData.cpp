/*
 * Fills the base class's bar arrays with Heikin-Ashi values, working forward from the oldest bar
 * because an open depends on the computed bar before it. A call recomputes the whole history;
 * times and volumes are taken over unchanged.
 */
#include "chart/HeikinAshiData.h"

#include "chart/CandleColumns.h"

#include <algorithm>

void HeikinAshiData::setSamples(QSharedPointer<TACandles> samples)
{
    barsChanged();
    const int n = samples ? candleOpens(*samples).size() : 0;
    // Always follow the new bars, so a short history never shows the previous instrument's bars.
    open.resize(n);
    high.resize(n);
    low.resize(n);
    close.resize(n);
    time.resize(n);
    volume = samples ? candleVolumes(*samples) : QVector<double>();
    if (n == 0)
        return;
    const double *O = candleOpens(*samples).constData(), *H = candleHighs(*samples).constData(),
                 *L = candleLows(*samples).constData(), *C = candleCloses(*samples).constData(),
                 *T = candleTimes(*samples).constData();
    double *ho = open.data(), *hh = high.data(), *hl = low.data(), *hc = close.data(), *ht = time.data();
    ho[0] = O[0];
    hh[0] = H[0];
    hl[0] = L[0];
    hc[0] = (O[0] + H[0] + L[0] + C[0]) * 0.25;
    ht[0] = T[0];
    for (int i = 1; i < n; ++i) {
        const double c = (O[i] + H[i] + L[i] + C[i]) * 0.25;
        // A previous computed bar with open 10 and close 12 gives an open of 11, whatever this
        // bar's own open is.
        const double o = (ho[i - 1] + hc[i - 1]) * 0.5;
        hc[i] = c;
        ho[i] = o;
        // After a gap the computed open can lie outside the bar's own range, so high and low are
        // stretched to cover it.
        hh[i] = std::max(H[i], std::max(o, c));
        hl[i] = std::min(L[i], std::min(o, c));
        ht[i] = T[i];
    }
}
