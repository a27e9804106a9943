/*
 * Registers the four trading types with Qt by name, once: the static's initialiser runs on the
 * first call and later calls do nothing.
 */
#include "tables/TradingTypes.h"

namespace hvdata::trading {

void registerTradingMetaTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<BuySell>("hvdata::trading::BuySell");
        qRegisterMetaType<OrderType>("hvdata::trading::OrderType");
        qRegisterMetaType<Order>("hvdata::trading::Order");
        qRegisterMetaType<Trade>("hvdata::trading::Trade");
        return true;
    }();
    Q_UNUSED(registered)
}

} // namespace hvdata::trading
