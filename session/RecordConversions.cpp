/*
 * Copies the SDK's table rows into plain records that no longer depend on the row, and merges
 * changed offer rows into offers already held. The conversion functions read a row getter by
 * getter, passing C strings and dates through two small helpers and copying other values as they
 * come. toOffer() also stores validity flags beside the values; the two applyOfferChanges()
 * overloads use such flags, from a live row or from a record made earlier, to decide what to
 * overwrite. registerRecordMetaTypes() has to run before these types first travel through a queued
 * connection.
 */
#include "session/RecordConversions.h"

#include "session/OleDate.h"

#include <utility>

namespace haverlund::brokerconnect {

namespace {

// QByteArray copies the characters up to the terminating zero, so the record owns its text and
// stays valid after the row is gone. A null pointer gives a null array, for which isEmpty() is
// true. The bytes are not decoded here: "EUR/USD" becomes the same 7 bytes.
inline QByteArray text(const char *value)
{
    return QByteArray(value);
}

// Date fields given as double go through here, so they share one time spec. In an OLE date the
// whole part counts days from 30 December 1899 and the fraction is the time of day: 2.25 stands
// for 1 January 1900, 06:00.
inline QDateTime date(double ole)
{
    return oleDateToDateTime(ole, Qt::LocalTime);
}

} // namespace

// Returns the record by value. The row is neither retained nor released, so the caller must keep
// it alive for the length of the call; the same holds for the other conversions.
Account toAccount(IBCAccountTableRow *row)
{
    Account record;
    // Checked before the first getter call, since each line below dereferences the row.
    if (!row)
        return record;
    record.accountId = text(row->getAccountID());
    record.accountName = text(row->getAccountName());
    record.accountKind = text(row->getAccountKind());
    record.balance = row->getBalance();
    record.nonTradeEquity = row->getNonTradeEquity();
    record.m2mEquity = row->getM2MEquity();
    record.usedMargin = row->getUsedMargin();
    record.usedMargin3 = row->getUsedMargin3();
    record.marginCallFlag = text(row->getMarginCallFlag());
    record.lastMarginCallDate = date(row->getLastMarginCallDate());
    record.maintenanceType = text(row->getMaintenanceType());
    record.amountLimit = row->getAmountLimit();
    record.baseUnitSize = row->getBaseUnitSize();
    // Copied just as the getter returns it, while marginCallFlag above is a text and goes through
    // text().
    record.maintenanceFlag = row->getMaintenanceFlag();
    record.managerAccountId = text(row->getManagerAccountID());
    record.leverageProfileId = text(row->getLeverageProfileID());
    record.equity = row->getEquity();
    record.dayPl = row->getDayPL();
    record.usableMargin = row->getUsableMargin();
    record.grossPl = row->getGrossPL();
    return record;
}

// A snapshot of the order at the time of the call: later changes to the row do not reach the
// record, so a changed row has to be converted again.
Order toOrder(IBCOrderTableRow *row)
{
    Order record;
    if (!row)
        return record;
    record.orderId = text(row->getOrderID());
    record.requestId = text(row->getRequestID());
    record.rate = row->getRate();
    record.executionRate = row->getExecutionRate();
    record.rateMin = row->getRateMin();
    record.rateMax = row->getRateMax();
    record.tradeId = text(row->getTradeID());
    record.accountId = text(row->getAccountID());
    record.accountName = text(row->getAccountName());
    record.offerId = text(row->getOfferID());
    record.netQuantity = row->getNetQuantity();
    record.buySell = text(row->getBuySell());
    record.stage = text(row->getStage());
    record.type = text(row->getType());
    record.status = text(row->getStatus());
    // One of two order dates that arrive as OLE numbers; the other is expireDate.
    record.statusTime = date(row->getStatusTime());
    record.amount = row->getAmount();
    record.lifetime = row->getLifetime();
    record.atMarket = row->getAtMarket();
    record.trailStep = row->getTrailStep();
    record.trailRate = row->getTrailRate();
    record.timeInForce = text(row->getTimeInForce());
    record.accountKind = text(row->getAccountKind());
    record.requestTxt = text(row->getRequestTXT());
    record.contingentOrderId = text(row->getContingentOrderID());
    record.contingencyType = row->getContingencyType();
    record.primaryId = text(row->getPrimaryID());
    record.originAmount = row->getOriginAmount();
    record.filledAmount = row->getFilledAmount();
    record.workingIndicator = row->getWorkingIndicator();
    record.pegType = text(row->getPegType());
    record.pegOffset = row->getPegOffset();
    record.expireDate = date(row->getExpireDate());
    // Kept as the SDK's text, unlike expireDate, so it cannot be compared with the QDateTime
    // fields without parsing it first.
    record.valueDate = text(row->getValueDate());
    record.parties = text(row->getParties());
    record.stop = row->getStop();
    record.limit = row->getLimit();
    record.stopTrailStep = row->getStopTrailStep();
    record.stopTrailRate = row->getStopTrailRate();
    return record;
}

// Copies the trade's fixed opening data together with values such as pl, grossPl and close, which
// the row reports ready-made. Nothing is calculated from openRate or amount here.
Trade toTrade(IBCTradeTableRow *row)
{
    Trade record;
    if (!row)
        return record;
    record.tradeId = text(row->getTradeID());
    record.accountId = text(row->getAccountID());
    record.accountName = text(row->getAccountName());
    record.accountKind = text(row->getAccountKind());
    record.offerId = text(row->getOfferID());
    record.amount = row->getAmount();
    record.buySell = text(row->getBuySell());
    record.openRate = row->getOpenRate();
    record.openTime = date(row->getOpenTime());
    record.openQuoteId = text(row->getOpenQuoteID());
    record.openOrderId = text(row->getOpenOrderID());
    record.openOrderReqId = text(row->getOpenOrderReqID());
    record.openOrderRequestTxt = text(row->getOpenOrderRequestTXT());
    record.commission = row->getCommission();
    record.rolloverInterest = row->getRolloverInterest();
    record.tradeIdOrigin = text(row->getTradeIDOrigin());
    record.usedMargin = row->getUsedMargin();
    // A text here too, although openTime is converted to a QDateTime.
    record.valueDate = text(row->getValueDate());
    record.parties = text(row->getParties());
    // pl and grossPl come from separate getters and are stored side by side; neither is derived
    // from the other.
    record.pl = row->getPL();
    record.grossPl = row->getGrossPL();
    record.close = row->getClose();
    record.stop = row->getStop();
    record.limit = row->getLimit();
    return record;
}

// Holds both ends of the trade in one record: the open fields and the close fields each carry a
// rate, quote id, time, order id, request id, request text and parties.
ClosedTrade toClosedTrade(IBCClosedTradeTableRow *row)
{
    ClosedTrade record;
    if (!row)
        return record;
    record.tradeId = text(row->getTradeID());
    record.accountId = text(row->getAccountID());
    record.accountName = text(row->getAccountName());
    record.accountKind = text(row->getAccountKind());
    record.offerId = text(row->getOfferID());
    record.amount = row->getAmount();
    record.buySell = text(row->getBuySell());
    record.grossPl = row->getGrossPL();
    record.commission = row->getCommission();
    record.rolloverInterest = row->getRolloverInterest();
    record.openRate = row->getOpenRate();
    record.openQuoteId = text(row->getOpenQuoteID());
    record.openTime = date(row->getOpenTime());
    record.openOrderId = text(row->getOpenOrderID());
    record.openOrderReqId = text(row->getOpenOrderReqID());
    record.openOrderRequestTxt = text(row->getOpenOrderRequestTXT());
    record.openOrderParties = text(row->getOpenOrderParties());
    record.closeRate = row->getCloseRate();
    record.closeQuoteId = text(row->getCloseQuoteID());
    // Goes through the same helper as openTime, so the two can be subtracted to get how long the
    // trade was held.
    record.closeTime = date(row->getCloseTime());
    record.closeOrderId = text(row->getCloseOrderID());
    record.closeOrderReqId = text(row->getCloseOrderReqID());
    record.closeOrderRequestTxt = text(row->getCloseOrderRequestTXT());
    record.closeOrderParties = text(row->getCloseOrderParties());
    record.tradeIdOrigin = text(row->getTradeIDOrigin());
    record.tradeIdRemain = text(row->getTradeIDRemain());
    record.valueDate = text(row->getValueDate());
    record.pl = row->getPL();
    return record;
}

// Copies the message texts as raw bytes. Code that shows them must choose the decoding, because no
// encoding is recorded here.
Message toMessage(IBCMessageTableRow *row)
{
    Message record;
    if (!row)
        return record;
    record.msgId = text(row->getMsgID());
    record.time = date(row->getTime());
    record.from = text(row->getFrom());
    record.type = text(row->getType());
    record.feature = text(row->getFeature());
    // The member called text does not hide the helper function of that name: this is a free
    // function, and the member is only reached through the record.
    record.text = text(row->getText());
    record.subject = text(row->getSubject());
    record.htmlFragmentFlag = row->getHTMLFragmentFlag();
    return record;
}

// Takes the totals as the row reports them. netPl is not added up from buyNetPl and sellNetPl, and
// nothing here checks that they agree.
Summary toSummary(IBCSummaryTableRow *row)
{
    Summary record;
    if (!row)
        return record;
    record.offerId = text(row->getOfferID());
    record.defaultSortOrder = row->getDefaultSortOrder();
    record.instrument = text(row->getInstrument());
    record.sellNetPl = row->getSellNetPL();
    record.sellAmount = row->getSellAmount();
    record.sellAvgOpen = row->getSellAvgOpen();
    record.buyClose = row->getBuyClose();
    record.sellClose = row->getSellClose();
    record.buyAvgOpen = row->getBuyAvgOpen();
    record.buyAmount = row->getBuyAmount();
    record.buyNetPl = row->getBuyNetPL();
    record.amount = row->getAmount();
    record.grossPl = row->getGrossPL();
    record.netPl = row->getNetPL();
    return record;
}

// Copies each value whether or not its flag is set, so a reader must look at the flag before
// trusting the value. For a changed row that reports only a bid of 1.1001, bidValid is true and
// askValid is false, and ask holds just what the getter returned. The result can serve as the
// changes argument of applyOfferChanges(), which lets an update be applied without the row.
Offer toOffer(IBCOfferTableRow *row)
{
    Offer record;
    if (!row)
        return record;
    record.offerId = text(row->getOfferID());
    record.offerIdValid = row->isOfferIDValid();
    record.instrument = text(row->getInstrument());
    // The flag is copied even when the instrument text is empty; applyOfferChanges() makes the
    // separate check for that.
    record.instrumentValid = row->isInstrumentValid();
    record.quoteId = text(row->getQuoteID());
    record.quoteIdValid = row->isQuoteIDValid();
    record.bid = row->getBid();
    record.bidValid = row->isBidValid();
    record.ask = row->getAsk();
    record.askValid = row->isAskValid();
    record.low = row->getLow();
    record.lowValid = row->isLowValid();
    record.high = row->getHigh();
    record.highValid = row->isHighValid();
    record.volume = row->getVolume();
    record.volumeValid = row->isVolumeValid();
    record.time = date(row->getTime());
    record.timeValid = row->isTimeValid();
    record.bidTradable = text(row->getBidTradable());
    record.bidTradableValid = row->isBidTradableValid();
    record.askTradable = text(row->getAskTradable());
    record.askTradableValid = row->isAskTradableValid();
    record.sellInterest = row->getSellInterest();
    record.sellInterestValid = row->isSellInterestValid();
    record.buyInterest = row->getBuyInterest();
    record.buyInterestValid = row->isBuyInterestValid();
    record.contractCurrency = text(row->getContractCurrency());
    record.contractCurrencyValid = row->isContractCurrencyValid();
    record.digits = row->getDigits();
    record.digitsValid = row->isDigitsValid();
    record.pointSize = row->getPointSize();
    record.pointSizeValid = row->isPointSizeValid();
    record.subscriptionStatus = text(row->getSubscriptionStatus());
    record.subscriptionStatusValid = row->isSubscriptionStatusValid();
    record.instrumentType = row->getInstrumentType();
    record.instrumentTypeValid = row->isInstrumentTypeValid();
    record.contractMultiplier = row->getContractMultiplier();
    record.contractMultiplierValid = row->isContractMultiplierValid();
    record.tradingStatus = text(row->getTradingStatus());
    record.tradingStatusValid = row->isTradingStatusValid();
    record.valueDate = text(row->getValueDate());
    record.valueDateValid = row->isValueDateValid();
    // Has no flag beside it, so a reader of the record cannot tell whether the row reported it.
    record.pipCost = row->getPipCost();
    return record;
}

// Merges field by field: a value whose flag is unset in the row keeps what was stored. With bid
// 1.1000 and ask 1.1002 stored, a row reporting only a bid of 1.1001 leaves bid 1.1001 and ask
// 1.1002. Flags in the stored offer are only ever raised, so they add up over several updates.
void applyOfferChanges(Offer &stored, IBCOfferTableRow *row)
{
    // A null row leaves the stored offer wholly untouched, pipCost included.
    if (!row)
        return;
    // The ids are not compared first: a row for a different offer would overwrite this one's id.
    // The caller must pair the row with the right offer.
    if (row->isOfferIDValid()) {
        stored.offerId = text(row->getOfferID());
        stored.offerIdValid = true;
    }
    if (row->isInstrumentValid()) {
        // An empty instrument text in an update is not a rename.
        QByteArray instrument = text(row->getInstrument());
        // The flag is raised only together with a real text. With "EUR/USD" stored and an empty
        // text reported as valid, both the name and its flag stay as they were.
        if (!instrument.isEmpty()) {
            // The local copy is not used again, so its buffer can be handed over instead of
            // copied.
            stored.instrument = std::move(instrument);
            stored.instrumentValid = true;
        }
    }
    if (row->isQuoteIDValid()) {
        stored.quoteId = text(row->getQuoteID());
        stored.quoteIdValid = true;
    }
    if (row->isBidValid()) {
        stored.bid = row->getBid();
        stored.bidValid = true;
    }
    if (row->isAskValid()) {
        stored.ask = row->getAsk();
        stored.askValid = true;
    }
    if (row->isLowValid()) {
        stored.low = row->getLow();
        stored.lowValid = true;
    }
    if (row->isHighValid()) {
        stored.high = row->getHigh();
        stored.highValid = true;
    }
    if (row->isVolumeValid()) {
        stored.volume = row->getVolume();
        stored.volumeValid = true;
    }
    // The conversion runs only for a reported time, so an unreported number never replaces the
    // stored time.
    if (row->isTimeValid()) {
        stored.time = date(row->getTime());
        stored.timeValid = true;
    }
    if (row->isBidTradableValid()) {
        stored.bidTradable = text(row->getBidTradable());
        stored.bidTradableValid = true;
    }
    if (row->isAskTradableValid()) {
        stored.askTradable = text(row->getAskTradable());
        stored.askTradableValid = true;
    }
    if (row->isSellInterestValid()) {
        stored.sellInterest = row->getSellInterest();
        stored.sellInterestValid = true;
    }
    if (row->isBuyInterestValid()) {
        stored.buyInterest = row->getBuyInterest();
        stored.buyInterestValid = true;
    }
    if (row->isContractCurrencyValid()) {
        stored.contractCurrency = text(row->getContractCurrency());
        stored.contractCurrencyValid = true;
    }
    if (row->isDigitsValid()) {
        stored.digits = row->getDigits();
        stored.digitsValid = true;
    }
    if (row->isPointSizeValid()) {
        stored.pointSize = row->getPointSize();
        stored.pointSizeValid = true;
    }
    if (row->isSubscriptionStatusValid()) {
        stored.subscriptionStatus = text(row->getSubscriptionStatus());
        stored.subscriptionStatusValid = true;
    }
    if (row->isInstrumentTypeValid()) {
        stored.instrumentType = row->getInstrumentType();
        stored.instrumentTypeValid = true;
    }
    if (row->isContractMultiplierValid()) {
        stored.contractMultiplier = row->getContractMultiplier();
        stored.contractMultiplierValid = true;
    }
    if (row->isTradingStatusValid()) {
        stored.tradingStatus = text(row->getTradingStatus());
        stored.tradingStatusValid = true;
    }
    if (row->isValueDateValid()) {
        stored.valueDate = text(row->getValueDate());
        stored.valueDateValid = true;
    }
    // Outside any check, unlike the fields above: a row with no valid field still replaces it. A
    // stored 10 becomes 9.8 if the row returns 9.8, and 0 if it returns 0.
    stored.pipCost = row->getPipCost();
}

// Does the same merge from a record, for callers that no longer have the row. A field added here
// must also be added to the row overload and to toOffer(), or an offer would end up different
// depending on the path its update took.
void applyOfferChanges(Offer &stored, const Offer &changes)
{
    // The record's own flags take the place of the row's validity getters. With digits 5 stored
    // and changes holding digits 0 with its flag unset, the 5 stays.
    if (changes.offerIdValid) {
        stored.offerId = changes.offerId;
        stored.offerIdValid = true;
    }
    // An empty instrument text in an update is not a rename.
    if (changes.instrumentValid && !changes.instrument.isEmpty()) {
        // Copied, not moved, because changes is const and may still be used by the caller.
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
    // Already a QDateTime, so no date conversion is needed on this path.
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
    // Copied without a check, so a record built by hand has to carry a meaningful pipCost even if
    // it is meant to change just one price.
    stored.pipCost = changes.pipCost;
}

// Queued connections copy their arguments into an event, and Qt needs a type to be registered for
// that; an unregistered one makes the delivery fail at run time. The request and response pointers
// are not covered here: the ResponseManager constructor registers those.
void registerRecordMetaTypes()
{
    // Registered under its unqualified name, whereas the record types below carry their full
    // namespace. Qt looks types up by the exact text, so a signature that spells a type
    // differently would not match its entry.
    qRegisterMetaType<BCPtr<IBCRow>>("BCPtr<IBCRow>");
    qRegisterMetaType<Account>("haverlund::brokerconnect::Account");
    qRegisterMetaType<Order>("haverlund::brokerconnect::Order");
    qRegisterMetaType<Offer>("haverlund::brokerconnect::Offer");
    qRegisterMetaType<Trade>("haverlund::brokerconnect::Trade");
    qRegisterMetaType<ClosedTrade>("haverlund::brokerconnect::ClosedTrade");
    qRegisterMetaType<Message>("haverlund::brokerconnect::Message");
    qRegisterMetaType<Summary>("haverlund::brokerconnect::Summary");
}

} // namespace haverlund::brokerconnect
