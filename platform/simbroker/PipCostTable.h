#pragma once

#include "platform/simbroker/SimConfig.h"

#include <QVector>
#include <functional>

namespace simbroker {

// The account money one pip of each instrument is worth, per lot, worked out as a broker does:
// the pip's value in the instrument's quote currency, converted at the current rate of the pair
// that joins that currency to the account's ("AUD/JPY" in USD: divided by USD/JPY; "EUR/GBP":
// times GBP/USD), through USD where no pair joins them directly. Rates are the mid of bid and
// ask. A currency pair's pip is lotSize × pointSize of its quote currency; other instruments
// (metals, CFDs), whose contracts differ, take the configured pip cost as the value at the base
// prices of the configuration. Without a conversion pair, or while it has no price, the
// configured pip cost stands.
class PipCostTable
{
public:
    explicit PipCostTable(const SimConfig &config);

    // `mid` gives the current mid price of an instrument by its index in the configuration
    // (0 when it has none).
    double pipCost(int instrument, const std::function<double(int)> &mid) const;

private:
    struct Leg
    {
        int instrument = -1;
        bool divide = false;   // the pair quotes the currency converted (USD/JPY for JPY): divide by its rate
    };
    struct Conversion
    {
        QVector<Leg> legs;
        double quoteValue = 0; // a pip of one lot in the quote currency; 0 = no conversion
        double configured = 0;
    };

    // Account money per unit of the quote currency; 0 when a leg has no price.
    static double rate(const QVector<Leg> &legs, const std::function<double(int)> &mid);

    QVector<Conversion> m_conversions;
};

} // namespace simbroker
