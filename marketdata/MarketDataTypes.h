#pragma once

namespace hvdata {
namespace marketdata {

// Registers the market-data value types under their names so that they travel in queued
// signals. Safe to call any number of times from any thread.
void registerMarketDataMetaTypes();

} // namespace marketdata
} // namespace hvdata
