#include "session/RecordConversions.h"

namespace haverlund::forexconnect {

void applyOfferChanges(Offer &stored, const Offer &changes)
{
    if (changes.offerIdValid) {
        stored.offerId = changes.offerId;
        stored.offerIdValid = true;
    }
    // An empty instrument text in an update is not a rename.
    if (changes.instrumentValid && !changes.instrument.isEmpty()) {
        stored.instrument = changes.instrument;
        stored.instrumentValid = true;
    }
    if (changes.quoteIdValid) {
        stored.quoteId = changes.quoteId;
        stored.quoteIdValid = true;
    }
    if (changes.bidValid) {
        stored.bid = changes.bid;
        stored.bidValid = true;
    }
    if (changes.askValid) {
        stored.ask = changes.ask;
        stored.askValid = true;
    }
    if (changes.lowValid) {
        stored.low = changes.low;
        stored.lowValid = true;
    }
    if (changes.highValid) {
        stored.high = changes.high;
        stored.highValid = true;
    }
    if (changes.volumeValid) {
        stored.volume = changes.volume;
        stored.volumeValid = true;
    }
    if (changes.timeValid) {
        stored.time = changes.time;
        stored.timeValid = true;
    }
    if (changes.bidTradableValid) {
        stored.bidTradable = changes.bidTradable;
        stored.bidTradableValid = true;
    }
    if (changes.askTradableValid) {
        stored.askTradable = changes.askTradable;
        stored.askTradableValid = true;
    }
    if (changes.sellInterestValid) {
        stored.sellInterest = changes.sellInterest;
        stored.sellInterestValid = true;
    }
    if (changes.buyInterestValid) {
        stored.buyInterest = changes.buyInterest;
        stored.buyInterestValid = true;
    }
    if (changes.contractCurrencyValid) {
        stored.contractCurrency = changes.contractCurrency;
        stored.contractCurrencyValid = true;
    }
    if (changes.digitsValid) {
        stored.digits = changes.digits;
        stored.digitsValid = true;
    }
    if (changes.pointSizeValid) {
        stored.pointSize = changes.pointSize;
        stored.pointSizeValid = true;
    }
    if (changes.subscriptionStatusValid) {
        stored.subscriptionStatus = changes.subscriptionStatus;
        stored.subscriptionStatusValid = true;
    }
    if (changes.instrumentTypeValid) {
        stored.instrumentType = changes.instrumentType;
        stored.instrumentTypeValid = true;
    }
    if (changes.contractMultiplierValid) {
        stored.contractMultiplier = changes.contractMultiplier;
        stored.contractMultiplierValid = true;
    }
    if (changes.tradingStatusValid) {
        stored.tradingStatus = changes.tradingStatus;
        stored.tradingStatusValid = true;
    }
    if (changes.valueDateValid) {
        stored.valueDate = changes.valueDate;
        stored.valueDateValid = true;
    }
    stored.pipCost = changes.pipCost;
}

void registerRecordMetaTypes()
{
    qRegisterMetaType<Account>("haverlund::forexconnect::Account");
    qRegisterMetaType<Order>("haverlund::forexconnect::Order");
    qRegisterMetaType<Offer>("haverlund::forexconnect::Offer");
    qRegisterMetaType<Trade>("haverlund::forexconnect::Trade");
    qRegisterMetaType<ClosedTrade>("haverlund::forexconnect::ClosedTrade");
    qRegisterMetaType<Message>("haverlund::forexconnect::Message");
    qRegisterMetaType<Summary>("haverlund::forexconnect::Summary");
}

} // namespace haverlund::forexconnect
