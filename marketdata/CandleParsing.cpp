/*
 * Copies a broker snapshot answer row by row into a TACandles series and turns its OLE dates into
 * milliseconds since the epoch. The side selects bid, ask or their average, so the same answer can
 * be read for any of the three.
 */
#include "marketdata/CandleParsing.h"

#include "marketdata/CandlePeriods.h"
#include "platform/brokerconnect/IBCResponseReaders.h"

#include <algorithm>

namespace haverlund {
namespace brokerconnect {

QSharedPointer<TACandles> candlesFromReader(IBCMarketDataSnapshotResponseReader *reader, int side)
{
    if (!reader || side < 0 || side > 2)
        return {};
    auto series = QSharedPointer<TACandles>::create();
    const int n = reader->size();
    series->reserve(n);
    for (int i = 0; i < n; ++i) {
        double open = 0, high = 0, low = 0, close = 0;
        switch (side) {
        case 0:
            open = reader->getBidOpen(i);
            high = reader->getBidHigh(i);
            low = reader->getBidLow(i);
            close = reader->getBidClose(i);
            break;
        case 1:
            open = reader->getAskOpen(i);
            high = reader->getAskHigh(i);
            low = reader->getAskLow(i);
            close = reader->getAskClose(i);
            break;
        default:
            // Each mid value is the average of the two sides' values for that field: bid high
            // 1.1000 and ask high 1.1002 give 1.1001. It is not the highest mid price seen during
            // the bar.
            open = (reader->getAskOpen(i) + reader->getBidOpen(i)) * 0.5;
            high = (reader->getAskHigh(i) + reader->getBidHigh(i)) * 0.5;
            low = (reader->getAskLow(i) + reader->getBidLow(i)) * 0.5;
            close = (reader->getAskClose(i) + reader->getBidClose(i)) * 0.5;
            break;
        }
        series->append(TACandle(open, high, low, close, reader->getVolume(i), 0,
                                double(oleDateToMs(reader->getDate(i)))));
    }
    return series;
}

QSharedPointer<TACandles> ticksFromReader(IBCMarketDataSnapshotResponseReader *reader, int side)
{
    if (!reader || side < 0 || side > 2)
        return {};
    auto series = QSharedPointer<TACandles>::create();
    const int n = reader->size();
    series->reserve(n);
    for (int i = 0; i < n; ++i) {
        const double bid = reader->getBid(i);
        const double ask = reader->getAsk(i);
        const double price = side == 0 ? bid : side == 1 ? ask : (ask + bid) * 0.5;
        // Open and volume stay 0 because a tick has neither. Resampling reads only the close and
        // the time, so the close must hold the price of the chosen side.
        series->append(TACandle(0, bid, ask, price, 0, 0, double(oleDateToMs(reader->getDate(i)))));
    }
    return series;
}

// Unlike the two functions above, this one needs a non-null reader.
double lastBarTimeOf(IBCMarketDataSnapshotResponseReader *reader)
{
    double x = reader->getLastBarTime();
    // A value of 0.5 becomes 0 and is reported as no time, while a negative value such as -3
    // passes through and is converted like any other date.
    if (x < 1)
        x = std::min(0.0, x); // anything in [0, 1) means no time
    return x != 0 ? double(oleDateToMs(x)) : 0.0;
}

} // namespace brokerconnect
} // namespace haverlund
