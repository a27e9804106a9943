/*
 * Gives Qt's meta-type system the names of the market-data value types, so that a queued signal or
 * slot call can copy such arguments from one thread to another. PriceHistoryMediator calls it in
 * its constructor, ahead of any signal it emits.
 */
#include "marketdata/MarketDataTypes.h"

#include "marketdata/ChartSessionState.h"
#include "marketdata/ChartSymbol.h"
#include "marketdata/DataIntervalType.h"
#include "marketdata/PriceUpdate.h"
#include "marketdata/PriceUpdateReason.h"
#include "marketdata/QuotationSide.h"
#include "marketdata/QuoteSnapshot.h"
#include "marketdata/SymbolInfo.h"
#include "marketdata/TACandles.h"

namespace hvdata {
namespace marketdata {

void registerMarketDataMetaTypes()
{
    qRegisterMetaType<QSharedPointer<TACandles>>("QSharedPointer<TACandles>");
    qRegisterMetaType<TACandle>("TACandle");
    qRegisterMetaType<fx::ChartSymbol>("fx::ChartSymbol");
    // A queued connection looks argument types up by the name written in the signal, so QString is
    // also entered under the name fx::DataFeed.
    qRegisterMetaType<QString>("fx::DataFeed");
    qRegisterMetaType<PriceUpdate>("hvdata::marketdata::PriceUpdate");
    qRegisterMetaType<QVector<PriceUpdate>>("QVector<hvdata::marketdata::PriceUpdate>");
    qRegisterMetaType<DataIntervalType>("hvdata::marketdata::DataIntervalType");
    qRegisterMetaType<PriceUpdateReason>("hvdata::marketdata::PriceUpdateReason");
    qRegisterMetaType<QuotationSide>("QuotationSide");
    qRegisterMetaType<session::ChartSessionState>("hvdata::session::ChartSessionState");
    qRegisterMetaType<QuoteSnapshot>("hvdata::marketdata::QuoteSnapshot");
    qRegisterMetaType<SymbolInfo>("hvdata::marketdata::SymbolInfo");
}

} // namespace marketdata
} // namespace hvdata
