#include "chart/CandlestickData.h"

#include "chart/CandleColumns.h"

void CandlestickData::setSamples(QSharedPointer<TACandles> samples)
{
    barsChanged();
    if (!samples) {
        open.clear(); high.clear(); low.clear(); close.clear(); time.clear(); volume.clear();
        return;
    }
    // Implicitly shared with the candle set: no data is copied here.
    open = candleOpens(*samples);
    high = candleHighs(*samples);
    low = candleLows(*samples);
    close = candleCloses(*samples);
    time = candleTimes(*samples);
    volume = candleVolumes(*samples);
}
