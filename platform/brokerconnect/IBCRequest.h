#pragma once

// Requests, responses, value maps and the request factory.

#include "platform/brokerconnect/BCPtr.h"
#include "platform/brokerconnect/BCDateUtils.h"
#include "platform/brokerconnect/BCEnums.h"

// Parameters of an order-type request: values under numeric keys (BCRequestParams) and
// child maps. A map with children is a batch: every child becomes a request of its own.
class IBCValueMap : public IAddRef
{
public:
    virtual void setString(int key, const char *value) = 0;
    virtual void setInt(int key, int value) = 0;
    virtual void setDouble(int key, double value) = 0;
    virtual void setBoolean(int key, bool value) = 0;
    // The map keeps its own reference to the child.
    virtual void appendChild(IBCValueMap *child) = 0;
    virtual int getChildrenCount() = 0;
    // With a reference, or nullptr.
    virtual IBCValueMap *getChild(int index) = 0;
    // Number of values set (children not counted).
    virtual int size() = 0;
    virtual void clear() = 0;
};

class IBCRequest : public IAddRef
{
public:
    // Unique for the process; the answer to the request names it.
    virtual const char *getRequestID() = 0;
    virtual int getChildrenCount() = 0;
    // With a reference, or nullptr.
    virtual IBCRequest *getChildRequest(int index) = 0;
};

class IBCResponse : public IAddRef
{
public:
    virtual BCResponseType getType() = 0;
    // Empty for table updates, which answer no request.
    virtual const char *getRequestID() = 0;
};

class IBCTimeframe : public IAddRef
{
public:
    virtual const char *getID() = 0;
    virtual BCTimeFrameUnit getUnit() = 0;
    virtual int getSize() = 0;
    // The most bars one market-data snapshot answer holds.
    virtual int getQueryDepth() = 0;
};

class IBCTimeframeCollection : public IAddRef
{
public:
    virtual int size() = 0;
    // With a reference, or nullptr.
    virtual IBCTimeframe *get(int index) = 0;
    virtual IBCTimeframe *get(const char *id) = 0;
};

class IBCRequestFactory : public IAddRef
{
public:
    virtual IBCValueMap *createValueMap() = 0;
    // nullptr when the map is malformed (no or unknown command, unknown key, a value of the
    // wrong kind, a rate or amount that is not a finite number ...); getLastError tells why.
    virtual IBCRequest *createOrderRequest(IBCValueMap *valueMap) = 0;
    // Text of the last refusal of this factory ("" when none).
    virtual const char *getLastError() = 0;

    virtual IBCTimeframeCollection *getTimeFrameCollection() = 0;
    // nullptr for an unknown instrument, a missing timeframe or maxBars < 0; maxBars 0 means
    // the timeframe's query depth.
    virtual IBCRequest *createMarketDataSnapshotRequestInstrument(const char *instrument, IBCTimeframe *timeframe,
                                                                   int maxBars) = 0;
    // Range of a snapshot request, UTC OLE dates, 0 = open. The answer holds the newest bars
    // up to `to` (inclusive), at most min(maxBars, query depth), in ascending order.
    virtual void fillMarketDataSnapshotRequestTime(IBCRequest *request, DATE timeFrom, DATE timeTo,
                                                   bool includeWeekends,
                                                   BCCandleOpenPriceMode openPriceMode = PreviousClose) = 0;
    // A refresh of a whole table (Offers or Accounts); answered by a GetOffers / GetAccounts
    // response.
    virtual IBCRequest *createRefreshTableRequest(BCTable table) = 0;
};
