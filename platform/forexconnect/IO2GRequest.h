#pragma once

// Requests, responses, value maps and the request factory.

#include "platform/forexconnect/O2G2Ptr.h"
#include "platform/forexconnect/O2GDateUtils.h"
#include "platform/forexconnect/O2GEnums.h"

// Parameters of an order-type request: values under numeric keys (O2GRequestParams) and
// child maps. A map with children is a batch: every child becomes a request of its own.
class IO2GValueMap : public IAddRef
{
public:
    virtual void setString(int key, const char *value) = 0;
    virtual void setInt(int key, int value) = 0;
    virtual void setDouble(int key, double value) = 0;
    virtual void setBoolean(int key, bool value) = 0;
    // The map keeps its own reference to the child.
    virtual void appendChild(IO2GValueMap *child) = 0;
    virtual int getChildrenCount() = 0;
    // With a reference, or nullptr.
    virtual IO2GValueMap *getChild(int index) = 0;
    // Number of values set (children not counted).
    virtual int size() = 0;
    virtual void clear() = 0;
};

class IO2GRequest : public IAddRef
{
public:
    // Unique for the process; the answer to the request names it.
    virtual const char *getRequestID() = 0;
    virtual int getChildrenCount() = 0;
    // With a reference, or nullptr.
    virtual IO2GRequest *getChildRequest(int index) = 0;
};

class IO2GResponse : public IAddRef
{
public:
    virtual O2GResponseType getType() = 0;
    // Empty for table updates, which answer no request.
    virtual const char *getRequestID() = 0;
};

class IO2GTimeframe : public IAddRef
{
public:
    virtual const char *getID() = 0;
    virtual O2GTimeFrameUnit getUnit() = 0;
    virtual int getSize() = 0;
    // The most bars one market-data snapshot answer holds.
    virtual int getQueryDepth() = 0;
};

class IO2GTimeframeCollection : public IAddRef
{
public:
    virtual int size() = 0;
    // With a reference, or nullptr.
    virtual IO2GTimeframe *get(int index) = 0;
    virtual IO2GTimeframe *get(const char *id) = 0;
};

class IO2GRequestFactory : public IAddRef
{
public:
    virtual IO2GValueMap *createValueMap() = 0;
    // nullptr when the map is malformed (no or unknown command, unknown key, a value of the
    // wrong kind, a rate or amount that is not a finite number ...); getLastError tells why.
    virtual IO2GRequest *createOrderRequest(IO2GValueMap *valueMap) = 0;
    // Text of the last refusal of this factory ("" when none).
    virtual const char *getLastError() = 0;

    virtual IO2GTimeframeCollection *getTimeFrameCollection() = 0;
    // nullptr for an unknown instrument, a missing timeframe or maxBars < 0; maxBars 0 means
    // the timeframe's query depth.
    virtual IO2GRequest *createMarketDataSnapshotRequestInstrument(const char *instrument, IO2GTimeframe *timeframe,
                                                                   int maxBars) = 0;
    // Range of a snapshot request, UTC OLE dates, 0 = open. The answer holds the newest bars
    // up to `to` (inclusive), at most min(maxBars, query depth), in ascending order.
    virtual void fillMarketDataSnapshotRequestTime(IO2GRequest *request, DATE timeFrom, DATE timeTo,
                                                   bool includeWeekends,
                                                   O2GCandleOpenPriceMode openPriceMode = PreviousClose) = 0;
    // A refresh of a whole table (Offers or Accounts); answered by a GetOffers / GetAccounts
    // response.
    virtual IO2GRequest *createRefreshTableRequest(O2GTable table) = 0;
};
