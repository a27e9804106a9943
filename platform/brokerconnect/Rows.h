/*
 * Wraps a copied simbroker state struct in a reference-counted SDK row object, with one class per
 * table. The constructor takes the copy, and from then on the getters only read it, so no lock is
 * needed and nothing is asked of the broker again. Two macros generate the getters: one hands out
 * text pointers into the copy, the other returns plain values. OfferRow also keeps a bit mask of
 * the columns it carries, because an offer change can be told as a partial row. Rows are made by
 * makeRow, either from a table event or from a snapshot row, while textColumn looks up a text
 * column by its SDK name.
 */
#pragma once

// The SDK's table rows over the simulated broker's row states. A row object is immutable:
// a change of a table row makes a new object, so a row held by the program keeps the values
// it had when handed out and may be read from any thread.

#include "platform/brokerconnect/IBCRow.h"
#include "platform/simbroker/SimRows.h"

#include <QByteArray>

namespace brokerconnect {

// The pointer returned is the row's own buffer, not a copy, so it stays valid only while the
// caller holds a reference to the row. An empty QByteArray still yields a pointer to a terminating
// zero, so a getter built with this macro does not return null. The macro expects the state copy
// to be called m_s in every class that uses it.
#define FC_TEXT(name, member) \
    const char *name() override { return m_s.member.constData(); }
// The value is returned as a copy and may be kept after the row is released. The macro suits
// members that convert directly to the SDK type; text goes through FC_TEXT.
#define FC_VALUE(type, name, member) \
    type name() override { return m_s.member; }

// An offer row comes in two forms. A full row has every column marked valid, and a partial one
// marks only what an event changed. Both forms hold a complete OfferState, so a getter answers
// even for a column not marked valid; the is...Valid methods are the only way to tell the two
// forms apart.
class OfferRow : public TThreadSafeAddRefImpl<IBCOfferTableRow>
{
public:
    // validMask: bit per simbroker::OfferColumn for the columns the row carries.
    explicit OfferRow(const simbroker::OfferState &state, quint64 validMask = simbroker::AllOfferColumns)
        : m_s(state), m_valid(validMask | (quint64(1) << simbroker::OfferIdColumn))
    {
    }
    // The reference points into the row, so the caller must hold the row for as long as it uses
    // the state.
    const simbroker::OfferState &state() const { return m_s; }
    // Holds the mask after the constructor has added the offer id bit, so it can differ from the
    // mask passed in. A row built with mask 0 reports exactly one bit here, the one at
    // OfferIdColumn.
    quint64 validMask() const { return m_valid; }

    // The table type lets code that holds a plain IBCRow pointer find out which table's interface
    // the row implements. Each class returns the type that matches its base interface, and the two
    // must stay in step.
    BCTable getTableType() override { return Offers; }
    // The row id is the offer id, the same text as getOfferID returns. A Summary row uses the
    // offer id as its row id too, so an id identifies a row only together with its table.
    FC_TEXT(getRowID, offerId)
    FC_TEXT(getOfferID, offerId)
    FC_TEXT(getInstrument, instrument)
    FC_TEXT(getQuoteID, quoteId)
    FC_VALUE(double, getBid, bid)
    FC_VALUE(double, getAsk, ask)
    FC_VALUE(double, getLow, low)
    FC_VALUE(double, getHigh, high)
    FC_VALUE(int, getVolume, volume)
    FC_VALUE(DATE, getTime, time)
    FC_TEXT(getBidTradable, bidTradable)
    FC_TEXT(getAskTradable, askTradable)
    FC_VALUE(double, getSellInterest, sellInterest)
    FC_VALUE(double, getBuyInterest, buyInterest)
    FC_TEXT(getContractCurrency, contractCurrency)
    FC_VALUE(int, getDigits, digits)
    FC_VALUE(double, getPointSize, pointSize)
    FC_TEXT(getSubscriptionStatus, subscriptionStatus)
    FC_VALUE(int, getInstrumentType, instrumentType)
    double getContractMultiplier() override { return m_s.contractMultiplier; }
    FC_TEXT(getTradingStatus, tradingStatus)
    FC_TEXT(getValueDate, valueDate)
    FC_VALUE(double, getPipCost, pipCost)

    bool isOfferIDValid() override { return has(simbroker::OfferIdColumn); }
    // These answers come from the mask alone and say nothing about the value itself. For a row
    // built with only the BidColumn bit, isBidValid and isOfferIDValid are true while isAskValid
    // is false, although getAsk still returns the ask held in the state.
    bool isInstrumentValid() override { return has(simbroker::InstrumentColumn); }
    bool isQuoteIDValid() override { return has(simbroker::QuoteIdColumn); }
    bool isBidValid() override { return has(simbroker::BidColumn); }
    bool isAskValid() override { return has(simbroker::AskColumn); }
    bool isLowValid() override { return has(simbroker::LowColumn); }
    bool isHighValid() override { return has(simbroker::HighColumn); }
    bool isVolumeValid() override { return has(simbroker::VolumeColumn); }
    bool isTimeValid() override { return has(simbroker::TimeColumn); }
    bool isBidTradableValid() override { return has(simbroker::BidTradableColumn); }
    bool isAskTradableValid() override { return has(simbroker::AskTradableColumn); }
    bool isSellInterestValid() override { return has(simbroker::SellInterestColumn); }
    bool isBuyInterestValid() override { return has(simbroker::BuyInterestColumn); }
    bool isContractCurrencyValid() override { return has(simbroker::ContractCurrencyColumn); }
    bool isDigitsValid() override { return has(simbroker::DigitsColumn); }
    bool isPointSizeValid() override { return has(simbroker::PointSizeColumn); }
    bool isSubscriptionStatusValid() override { return has(simbroker::SubscriptionStatusColumn); }
    bool isInstrumentTypeValid() override { return has(simbroker::InstrumentTypeColumn); }
    bool isContractMultiplierValid() override { return has(simbroker::ContractMultiplierColumn); }
    bool isTradingStatusValid() override { return has(simbroker::TradingStatusColumn); }
    bool isValueDateValid() override { return has(simbroker::ValueDateColumn); }

private:
    // Shifts the wanted bit down to position 0 and masks off the rest: for column 3 and a mask of
    // binary 1001, the shift gives 1 and the answer is true; for column 2 it gives binary 10 and
    // the answer is false. The column must lie between 0 and 63, because a wider shift of a
    // quint64 is undefined.
    bool has(int column) const { return (m_valid >> column) & 1; }
    // Being const, the state cannot be changed or reassigned after construction, which keeps the
    // text pointers handed out by the getters stable for the life of the row.
    const simbroker::OfferState m_s;
    // Bit n stands for the OfferColumn with value n. The OfferIdColumn bit is set in every row, so
    // a receiver of a partial row can tell which offer it belongs to.
    const quint64 m_valid;
};

// Account rows have no validity mask: a row made for an update carries the whole account, and a
// receiver that wants to know what changed has to compare it with the row it had before.
class AccountRow : public TThreadSafeAddRefImpl<IBCAccountTableRow>
{
public:
    // Copies the state, so the caller's object may change or go away afterwards. The constructor
    // is explicit to keep a state from turning into a row by accident.
    explicit AccountRow(const simbroker::AccountState &state) : m_s(state) {}
    const simbroker::AccountState &state() const { return m_s; }

    BCTable getTableType() override { return Accounts; }
    // The account id doubles as the row id, so both getters return the same pointer.
    FC_TEXT(getRowID, accountId)
    FC_TEXT(getAccountID, accountId)
    FC_TEXT(getAccountName, accountName)
    FC_TEXT(getAccountKind, accountKind)
    FC_VALUE(double, getBalance, balance)
    FC_VALUE(double, getNonTradeEquity, nonTradeEquity)
    FC_VALUE(double, getM2MEquity, m2mEquity)
    FC_VALUE(double, getUsedMargin, usedMargin)
    FC_VALUE(double, getUsedMargin3, usedMargin3)
    FC_TEXT(getMarginCallFlag, marginCallFlag)
    FC_VALUE(DATE, getLastMarginCallDate, lastMarginCallDate)
    FC_TEXT(getMaintenanceType, maintenanceType)
    FC_VALUE(int, getAmountLimit, amountLimit)
    FC_VALUE(int, getBaseUnitSize, baseUnitSize)
    FC_VALUE(bool, getMaintenanceFlag, maintenanceFlag)
    FC_TEXT(getManagerAccountID, managerAccountId)
    FC_TEXT(getLeverageProfileID, leverageProfileId)
    FC_VALUE(double, getEquity, equity)
    FC_VALUE(double, getDayPL, dayPl)
    FC_VALUE(double, getUsableMargin, usableMargin)
    FC_VALUE(double, getGrossPL, grossPl)

private:
    const simbroker::AccountState m_s;
};

// An order row is complete in itself: besides the order's own id it carries the ids of the trade,
// account and offer it refers to, as text. These are plain values, not links to other row objects,
// so they remain readable after the related rows have gone.
class OrderRow : public TThreadSafeAddRefImpl<IBCOrderTableRow>
{
public:
    explicit OrderRow(const simbroker::OrderState &state) : m_s(state) {}
    const simbroker::OrderState &state() const { return m_s; }

    BCTable getTableType() override { return Orders; }
    // The order id is the row id. The request id is a separate column and does not identify the
    // row.
    FC_TEXT(getRowID, orderId)
    FC_TEXT(getOrderID, orderId)
    FC_TEXT(getRequestID, requestId)
    FC_VALUE(double, getRate, rate)
    FC_VALUE(double, getExecutionRate, executionRate)
    FC_VALUE(double, getRateMin, rateMin)
    FC_VALUE(double, getRateMax, rateMax)
    FC_TEXT(getTradeID, tradeId)
    FC_TEXT(getAccountID, accountId)
    FC_TEXT(getAccountName, accountName)
    FC_TEXT(getOfferID, offerId)
    FC_VALUE(bool, getNetQuantity, netQuantity)
    FC_TEXT(getBuySell, buySell)
    FC_TEXT(getStage, stage)
    FC_TEXT(getType, type)
    FC_TEXT(getStatus, status)
    FC_VALUE(DATE, getStatusTime, statusTime)
    FC_VALUE(int, getAmount, amount)
    FC_VALUE(double, getLifetime, lifetime)
    FC_VALUE(double, getAtMarket, atMarket)
    FC_VALUE(int, getTrailStep, trailStep)
    FC_VALUE(double, getTrailRate, trailRate)
    FC_TEXT(getTimeInForce, timeInForce)
    FC_TEXT(getAccountKind, accountKind)
    FC_TEXT(getRequestTXT, requestTxt)
    FC_TEXT(getContingentOrderID, contingentOrderId)
    FC_VALUE(int, getContingencyType, contingencyType)
    FC_TEXT(getPrimaryID, primaryId)
    FC_VALUE(int, getOriginAmount, originAmount)
    FC_VALUE(int, getFilledAmount, filledAmount)
    FC_VALUE(bool, getWorkingIndicator, workingIndicator)
    FC_TEXT(getPegType, pegType)
    FC_VALUE(double, getPegOffset, pegOffset)
    FC_VALUE(DATE, getExpireDate, expireDate)
    FC_TEXT(getValueDate, valueDate)
    FC_TEXT(getParties, parties)
    FC_VALUE(double, getStop, stop)
    FC_VALUE(double, getLimit, limit)
    FC_VALUE(int, getStopTrailStep, stopTrailStep)
    FC_VALUE(double, getStopTrailRate, stopTrailRate)

private:
    const simbroker::OrderState m_s;
};

// Holds an open trade. The values that move with the price, such as PL, GrossPL and Close, are
// fixed at construction like the rest, so a new price needs a new row; an older row keeps its
// older figures.
class TradeRow : public TThreadSafeAddRefImpl<IBCTradeTableRow>
{
public:
    explicit TradeRow(const simbroker::TradeState &state) : m_s(state) {}
    const simbroker::TradeState &state() const { return m_s; }

    BCTable getTableType() override { return Trades; }
    // The trade id is the row id here and in ClosedTradeRow as well, so the same text can name a
    // row in both tables.
    FC_TEXT(getRowID, tradeId)
    FC_TEXT(getTradeID, tradeId)
    FC_TEXT(getAccountID, accountId)
    FC_TEXT(getAccountName, accountName)
    FC_TEXT(getAccountKind, accountKind)
    FC_TEXT(getOfferID, offerId)
    FC_VALUE(int, getAmount, amount)
    FC_TEXT(getBuySell, buySell)
    FC_VALUE(double, getOpenRate, openRate)
    FC_VALUE(DATE, getOpenTime, openTime)
    FC_TEXT(getOpenQuoteID, openQuoteId)
    FC_TEXT(getOpenOrderID, openOrderId)
    FC_TEXT(getOpenOrderReqID, openOrderReqId)
    FC_TEXT(getOpenOrderRequestTXT, openOrderRequestTxt)
    FC_VALUE(double, getCommission, commission)
    FC_VALUE(double, getRolloverInterest, rolloverInterest)
    FC_TEXT(getTradeIDOrigin, tradeIdOrigin)
    FC_VALUE(double, getUsedMargin, usedMargin)
    FC_TEXT(getValueDate, valueDate)
    FC_TEXT(getParties, parties)
    FC_VALUE(double, getPL, pl)
    FC_VALUE(double, getGrossPL, grossPl)
    FC_VALUE(double, getClose, close)
    FC_VALUE(double, getStop, stop)
    FC_VALUE(double, getLimit, limit)

private:
    const simbroker::TradeState m_s;
};

// Holds a closed trade with both ends of its life: the rate, time, quote, order and request of the
// opening and of the closing. It has origin and remaining trade ids in addition to its own, each
// passed on as stored.
class ClosedTradeRow : public TThreadSafeAddRefImpl<IBCClosedTradeTableRow>
{
public:
    explicit ClosedTradeRow(const simbroker::ClosedTradeState &state) : m_s(state) {}
    const simbroker::ClosedTradeState &state() const { return m_s; }

    BCTable getTableType() override { return ClosedTrades; }
    // Keyed by the trade's own id, not by the id of the order that closed it.
    FC_TEXT(getRowID, tradeId)
    FC_TEXT(getTradeID, tradeId)
    FC_TEXT(getAccountID, accountId)
    FC_TEXT(getAccountName, accountName)
    FC_TEXT(getAccountKind, accountKind)
    FC_TEXT(getOfferID, offerId)
    FC_VALUE(int, getAmount, amount)
    FC_TEXT(getBuySell, buySell)
    FC_VALUE(double, getGrossPL, grossPl)
    FC_VALUE(double, getCommission, commission)
    FC_VALUE(double, getRolloverInterest, rolloverInterest)
    FC_VALUE(double, getOpenRate, openRate)
    FC_TEXT(getOpenQuoteID, openQuoteId)
    FC_VALUE(DATE, getOpenTime, openTime)
    FC_TEXT(getOpenOrderID, openOrderId)
    FC_TEXT(getOpenOrderReqID, openOrderReqId)
    FC_TEXT(getOpenOrderRequestTXT, openOrderRequestTxt)
    FC_TEXT(getOpenOrderParties, openOrderParties)
    FC_VALUE(double, getCloseRate, closeRate)
    FC_TEXT(getCloseQuoteID, closeQuoteId)
    FC_VALUE(DATE, getCloseTime, closeTime)
    FC_TEXT(getCloseOrderID, closeOrderId)
    FC_TEXT(getCloseOrderReqID, closeOrderReqId)
    FC_TEXT(getCloseOrderRequestTXT, closeOrderRequestTxt)
    FC_TEXT(getCloseOrderParties, closeOrderParties)
    FC_TEXT(getTradeIDOrigin, tradeIdOrigin)
    FC_TEXT(getTradeIDRemain, tradeIdRemain)
    FC_TEXT(getValueDate, valueDate)
    FC_VALUE(double, getPL, pl)

private:
    const simbroker::ClosedTradeState m_s;
};

// Carries one broker message. The text is returned as stored; whether it is an HTML fragment is
// told only by getHTMLFragmentFlag, so a display has to ask for the flag before choosing how to
// show the text.
class MessageRow : public TThreadSafeAddRefImpl<IBCMessageTableRow>
{
public:
    explicit MessageRow(const simbroker::MessageState &state) : m_s(state) {}
    const simbroker::MessageState &state() const { return m_s; }

    BCTable getTableType() override { return Messages; }
    FC_TEXT(getRowID, msgId)
    FC_TEXT(getMsgID, msgId)
    FC_VALUE(DATE, getTime, time)
    FC_TEXT(getFrom, from)
    FC_TEXT(getType, type)
    FC_TEXT(getFeature, feature)
    FC_TEXT(getText, text)
    FC_TEXT(getSubject, subject)
    FC_VALUE(bool, getHTMLFragmentFlag, htmlFragmentFlag)

private:
    const simbroker::MessageState m_s;
};

// Holds the totals of one offer, with the sell and buy sides in separate columns. The totals
// arrive ready in SummaryState; the row adds nothing up, so they are as current as the state it
// was built from.
class SummaryRow : public TThreadSafeAddRefImpl<IBCSummaryTableRow>
{
public:
    explicit SummaryRow(const simbroker::SummaryState &state) : m_s(state) {}
    const simbroker::SummaryState &state() const { return m_s; }

    BCTable getTableType() override { return Summary; }
    // Keyed by offer id, because the table has no id column of its own.
    FC_TEXT(getRowID, offerId)
    FC_TEXT(getOfferID, offerId)
    FC_VALUE(int, getDefaultSortOrder, defaultSortOrder)
    FC_TEXT(getInstrument, instrument)
    FC_VALUE(double, getSellNetPL, sellNetPl)
    FC_VALUE(double, getSellAmount, sellAmount)
    FC_VALUE(double, getSellAvgOpen, sellAvgOpen)
    FC_VALUE(double, getBuyClose, buyClose)
    FC_VALUE(double, getSellClose, sellClose)
    FC_VALUE(double, getBuyAvgOpen, buyAvgOpen)
    FC_VALUE(double, getBuyAmount, buyAmount)
    FC_VALUE(double, getBuyNetPL, buyNetPl)
    FC_VALUE(double, getAmount, amount)
    FC_VALUE(double, getGrossPL, grossPl)
    FC_VALUE(double, getNetPL, netPl)

private:
    const simbroker::SummaryState m_s;
};

#undef FC_TEXT
#undef FC_VALUE

// A new row object (one reference) for a table event's row; an offer row carries the
// event's changed columns as its valid columns when `partial` is set.
IBCRow *makeRow(const simbroker::TableEvent &event, bool partial);
// Full rows of a table snapshot.
IBCRow *makeRow(const simbroker::AnyRow &row);

// The text of a named column of a row ("OfferID", "Instrument", "BuySell", "TradeID",
// "Type" ... every text column of the table), or nullptr when the table has no such text
// column.
const QByteArray *textColumn(IBCRow *row, const char *columnName);

} // namespace brokerconnect
