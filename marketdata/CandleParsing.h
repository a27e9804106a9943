#pragma once

#include "marketdata/TACandles.h"

#include <QSharedPointer>

class IBCMarketDataSnapshotResponseReader;

namespace haverlund {
namespace brokerconnect {

// The rows of a snapshot answer as a series of the given price side (0 bid, 1 ask, 2 mid).
// Bars carry the side's open, high, low and close; ticks carry the bid in high, the ask in
// low and the side's price in close. Null for any other side. Safe on a pool thread: the
// reader allows concurrent reads.
QSharedPointer<TACandles> candlesFromReader(IBCMarketDataSnapshotResponseReader *reader, int side);
QSharedPointer<TACandles> ticksFromReader(IBCMarketDataSnapshotResponseReader *reader, int side);

// The answer's last-bar time in ms (0 when it gives none).
double lastBarTimeOf(IBCMarketDataSnapshotResponseReader *reader);

} // namespace brokerconnect
} // namespace haverlund
