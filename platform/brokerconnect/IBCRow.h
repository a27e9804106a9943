/*
 * Abstract getter interfaces for table rows: the common root adds the table kind and the row id to
 * reference counting, and a class per table adds its columns. Six of the tables have a second
 * class that extends the first with the table-row form, while the summary has a single class. Code
 * holding a plain IBCRow asks getTableType before casting down, because static_cast makes no check
 * at run time. There are no setters, so a reader takes values from a row and never writes back
 * through it.
 */
#pragma once

// Rows of the broker's seven tables. Texts are Latin-1, valid as long as the row object is
// held; dates are OLE dates in UTC (0 = none).
//
// Every row the SDK hands out (table iteration, find, table listeners, response readers) is
// the table-row form of its table, so an IBCRow of the offers table may be cast with
// static_cast to IBCOfferTableRow, of the accounts table to IBCAccountTableRow, and so on
// (getTableType tells which).

#include "platform/brokerconnect/BCPtr.h"
#include "platform/brokerconnect/BCDateUtils.h"
#include "platform/brokerconnect/BCEnums.h"

// IBCTypedTable turns pointers to this class into its own row type with static_cast. The row
// classes must therefore inherit it non-virtually: with a virtual base those casts would not
// compile.
class IBCRow : public IAddRef
{
public:
    // Needed besides the id, since ids can coincide between tables: an offer and its summary row
    // both have the offer id. The same overlap lets a summary row's id be passed to findRow of the
    // offers table.
    virtual BCTable getTableType() = 0;
    // The row id (offer id, account id, order id, trade id, message id; offer id for summary).
    virtual const char *getRowID() = 0;
};

// The validity flags exist for this row kind only. A new column needs both a getter and a flag
// here, or a listener cannot tell whether that column changed.
class IBCOfferRow : public IBCRow
{
public:
    virtual const char *getOfferID() = 0;
    virtual const char *getInstrument() = 0;
    virtual const char *getQuoteID() = 0;
    virtual double getBid() = 0;
    virtual double getAsk() = 0;
    virtual double getLow() = 0;
    virtual double getHigh() = 0;
    virtual int getVolume() = 0;
    // An OLE date counts days from 30 December 1899, with the time as the fraction: 2.5 is noon on
    // 1 January 1900. Test for 0 before formatting, or a missing time shows up as that first day.
    virtual DATE getTime() = 0;
    // A text, not a bool: used as a condition it tests the pointer, whatever the text says.
    // Compare the characters, and not with ==, which compares addresses.
    virtual const char *getBidTradable() = 0;
    virtual const char *getAskTradable() = 0;
    virtual double getSellInterest() = 0;
    virtual double getBuyInterest() = 0;
    virtual const char *getContractCurrency() = 0;
    virtual int getDigits() = 0;
    virtual double getPointSize() = 0;
    virtual const char *getSubscriptionStatus() = 0;
    virtual int getInstrumentType() = 0;
    virtual double getContractMultiplier() = 0;
    virtual const char *getTradingStatus() = 0;
    virtual const char *getValueDate() = 0;

    // Whether the row carries a value for the column. A full row (fill, refresh, insert)
    // carries all; a changed row carries only the columns that changed (the getters of the
    // other columns still answer the current value).
    virtual bool isOfferIDValid() = 0;
    virtual bool isInstrumentValid() = 0;
    virtual bool isQuoteIDValid() = 0;
    // Says whether the bid is part of this change, not whether getBid may be called. If only the
    // bid moves from 1.1000 to 1.1002, this is true and isAskValid is false, yet getAsk still
    // gives the current ask.
    virtual bool isBidValid() = 0;
    virtual bool isAskValid() = 0;
    virtual bool isLowValid() = 0;
    virtual bool isHighValid() = 0;
    virtual bool isVolumeValid() = 0;
    virtual bool isTimeValid() = 0;
    virtual bool isBidTradableValid() = 0;
    virtual bool isAskTradableValid() = 0;
    virtual bool isSellInterestValid() = 0;
    virtual bool isBuyInterestValid() = 0;
    virtual bool isContractCurrencyValid() = 0;
    virtual bool isDigitsValid() = 0;
    virtual bool isPointSizeValid() = 0;
    virtual bool isSubscriptionStatusValid() = 0;
    virtual bool isInstrumentTypeValid() = 0;
    virtual bool isContractMultiplierValid() = 0;
    virtual bool isTradingStatusValid() = 0;
    virtual bool isValueDateValid() = 0;
};

class IBCOfferTableRow : public IBCOfferRow
{
public:
    // Has no validity flag, so a changed row cannot say whether this value moved; compare it with
    // a value kept earlier.
    virtual double getPipCost() = 0;
};

// Without per-column flags, a change notice for an account does not tell which figure moved. A
// listener that needs to know must keep the previous values and compare.
class IBCAccountRow : public IBCRow
{
public:
    virtual const char *getAccountID() = 0;
    // Decode as Latin-1, not UTF-8: the single byte 0xE9 is an accented e in Latin-1 but an
    // incomplete sequence in UTF-8.
    virtual const char *getAccountName() = 0;
    virtual const char *getAccountKind() = 0;
    virtual double getBalance() = 0;
    virtual double getNonTradeEquity() = 0;
    virtual double getM2MEquity() = 0;
    virtual double getUsedMargin() = 0;
    virtual double getUsedMargin3() = 0;
    virtual const char *getMarginCallFlag() = 0;
    virtual DATE getLastMarginCallDate() = 0;
    virtual const char *getMaintenanceType() = 0;
    virtual int getAmountLimit() = 0;
    virtual int getBaseUnitSize() = 0;
    virtual bool getMaintenanceFlag() = 0;
    virtual const char *getManagerAccountID() = 0;
    virtual const char *getLeverageProfileID() = 0;
};

// The accounts response reader returns the base type, so reading these four figures from its rows
// takes a static_cast to this class.
class IBCAccountTableRow : public IBCAccountRow
{
public:
    virtual double getEquity() = 0;
    virtual double getDayPL() = 0;
    virtual double getUsableMargin() = 0;
    virtual double getGrossPL() = 0;
};

class IBCOrderRow : public IBCRow
{
public:
    virtual const char *getOrderID() = 0;
    virtual const char *getRequestID() = 0;
    virtual double getRate() = 0;
    virtual double getExecutionRate() = 0;
    virtual double getRateMin() = 0;
    virtual double getRateMax() = 0;
    virtual const char *getTradeID() = 0;
    virtual const char *getAccountID() = 0;
    virtual const char *getAccountName() = 0;
    virtual const char *getOfferID() = 0;
    // A yes/no value despite the name; the quantities are in the amount getters.
    virtual bool getNetQuantity() = 0;
    virtual const char *getBuySell() = 0;
    virtual const char *getStage() = 0;
    virtual const char *getType() = 0;
    virtual const char *getStatus() = 0;
    virtual DATE getStatusTime() = 0;
    virtual int getAmount() = 0;
    virtual double getLifetime() = 0;
    virtual double getAtMarket() = 0;
    virtual int getTrailStep() = 0;
    virtual double getTrailRate() = 0;
    virtual const char *getTimeInForce() = 0;
    virtual const char *getAccountKind() = 0;
    virtual const char *getRequestTXT() = 0;
    virtual const char *getContingentOrderID() = 0;
    virtual int getContingencyType() = 0;
    virtual const char *getPrimaryID() = 0;
    virtual int getOriginAmount() = 0;
    virtual int getFilledAmount() = 0;
    virtual bool getWorkingIndicator() = 0;
    virtual const char *getPegType() = 0;
    virtual double getPegOffset() = 0;
    virtual DATE getExpireDate() = 0;
    // A text, unlike getExpireDate, so it cannot be passed to IBCTimeConverter::convert as it is.
    virtual const char *getValueDate() = 0;
    virtual const char *getParties() = 0;
};

// The tables-updates reader hands out IBCOrderRow, which lacks these getters; cast its rows to
// this class to read stop and limit.
class IBCOrderTableRow : public IBCOrderRow
{
public:
    virtual double getStop() = 0;
    virtual double getLimit() = 0;
    virtual int getStopTrailStep() = 0;
    virtual double getStopTrailRate() = 0;
};

class IBCTradeRow : public IBCRow
{
public:
    virtual const char *getTradeID() = 0;
    virtual const char *getAccountID() = 0;
    virtual const char *getAccountName() = 0;
    virtual const char *getAccountKind() = 0;
    virtual const char *getOfferID() = 0;
    // Widen before adding amounts across rows: 1,500,000,000 plus 1,000,000,000 exceeds the
    // 2,147,483,647 a 32-bit int can hold.
    virtual int getAmount() = 0;
    virtual const char *getBuySell() = 0;
    virtual double getOpenRate() = 0;
    virtual DATE getOpenTime() = 0;
    virtual const char *getOpenQuoteID() = 0;
    virtual const char *getOpenOrderID() = 0;
    virtual const char *getOpenOrderReqID() = 0;
    virtual const char *getOpenOrderRequestTXT() = 0;
    virtual double getCommission() = 0;
    virtual double getRolloverInterest() = 0;
    virtual const char *getTradeIDOrigin() = 0;
    virtual double getUsedMargin() = 0;
    virtual const char *getValueDate() = 0;
    virtual const char *getParties() = 0;
};

class IBCTradeTableRow : public IBCTradeRow
{
public:
    virtual double getPL() = 0;
    virtual double getGrossPL() = 0;
    virtual double getClose() = 0;
    virtual double getStop() = 0;
    virtual double getLimit() = 0;
};

// Shares the trade id as row id with the open-trades table, so code that keeps both kinds in one
// map must add the table type to the key.
class IBCClosedTradeRow : public IBCRow
{
public:
    virtual const char *getTradeID() = 0;
    virtual const char *getAccountID() = 0;
    virtual const char *getAccountName() = 0;
    virtual const char *getAccountKind() = 0;
    virtual const char *getOfferID() = 0;
    virtual int getAmount() = 0;
    virtual const char *getBuySell() = 0;
    // Part of the base row here, whereas for open trades getGrossPL appears only in the table-row
    // form.
    virtual double getGrossPL() = 0;
    virtual double getCommission() = 0;
    virtual double getRolloverInterest() = 0;
    virtual double getOpenRate() = 0;
    virtual const char *getOpenQuoteID() = 0;
    virtual DATE getOpenTime() = 0;
    virtual const char *getOpenOrderID() = 0;
    virtual const char *getOpenOrderReqID() = 0;
    virtual const char *getOpenOrderRequestTXT() = 0;
    virtual const char *getOpenOrderParties() = 0;
    virtual double getCloseRate() = 0;
    virtual const char *getCloseQuoteID() = 0;
    virtual DATE getCloseTime() = 0;
    virtual const char *getCloseOrderID() = 0;
    virtual const char *getCloseOrderReqID() = 0;
    virtual const char *getCloseOrderRequestTXT() = 0;
    virtual const char *getCloseOrderParties() = 0;
    virtual const char *getTradeIDOrigin() = 0;
    virtual const char *getTradeIDRemain() = 0;
    virtual const char *getValueDate() = 0;
};

class IBCClosedTradeTableRow : public IBCClosedTradeRow
{
public:
    virtual double getPL() = 0;
};

class IBCMessageRow : public IBCRow
{
public:
    virtual const char *getMsgID() = 0;
    virtual DATE getTime() = 0;
    virtual const char *getFrom() = 0;
    virtual const char *getType() = 0;
    virtual const char *getFeature() = 0;
    virtual const char *getText() = 0;
    virtual const char *getSubject() = 0;
    virtual bool getHTMLFragmentFlag() = 0;
};

// Adds nothing to the base, but gives IBCMessagesTable a row type named like those of the other
// tables.
class IBCMessageTableRow : public IBCMessageRow
{
};

// Serves as both the row of a tables-updates response and the row of IBCSummaryTable, so no cast
// between two forms is needed.
class IBCSummaryTableRow : public IBCRow
{
public:
    virtual const char *getOfferID() = 0;
    virtual int getDefaultSortOrder() = 0;
    virtual const char *getInstrument() = 0;
    virtual double getSellNetPL() = 0;
    virtual double getSellAmount() = 0;
    virtual double getSellAvgOpen() = 0;
    virtual double getBuyClose() = 0;
    virtual double getSellClose() = 0;
    virtual double getBuyAvgOpen() = 0;
    virtual double getBuyAmount() = 0;
    virtual double getBuyNetPL() = 0;
    // A double here, while order and trade rows give their amount as int.
    virtual double getAmount() = 0;
    virtual double getGrossPL() = 0;
    virtual double getNetPL() = 0;
};
