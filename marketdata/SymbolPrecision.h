#pragma once

namespace hvdata {
namespace marketdata {

// What symbolInfo hands back about an instrument's prices.
struct SymbolPrecision
{
    double pointSize = 0.0;
    double tickSize = 0.0;
};

} // namespace marketdata
} // namespace hvdata
