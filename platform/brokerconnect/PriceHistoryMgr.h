#pragma once

// Price history through the broker: the price-history communicator answers requests for
// bars or ticks of an instrument and timeframe over a date range, on its own thread.

#include "platform/brokerconnect/IBCRequest.h"
#include "platform/brokerconnect/IBCResponseReaders.h"

class IBCSession;

namespace quotesmgr {
class IQuotesManager;
}

namespace pricehistorymgr {

class IError : public IAddRef
{
public:
    virtual const char *getMessage() = 0;
    virtual int getCode() = 0;
};

// Error codes of IError.
enum ErrorCode
{
    ErrorGeneric = 1,
    ErrorNotReady = 2,
    ErrorUnknownTimeframe = 3,
    ErrorUnknownInstrument = 4,
    ErrorInvalidArgument = 5,
    ErrorNoData = 6,
    ErrorCancelled = 7
};

class ITimeframeFactory : public IAddRef
{
public:
    // The timeframe of a code ("m1", "H1", "D1" ...) with a reference; nullptr and an error
    // (with a reference, when error is given) for a code the broker does not serve.
    virtual IBCTimeframe *create(const char *timeframeCode, IError **error) = 0;
};

// Opaque; compared by identity.
class IPriceHistoryCommunicatorRequest : public IAddRef
{
public:
    virtual const char *getInstrument() = 0;
    virtual IBCTimeframe *getTimeframe() = 0;
};

// Opaque; read through IPriceHistoryCommunicator::createResponseReader.
class IPriceHistoryCommunicatorResponse : public IAddRef
{
public:
    virtual IPriceHistoryCommunicatorRequest *getRequest() = 0;
};

// Called on the communicator's thread; arguments are borrowed for the call. After a
// request is cancelled nothing but onRequestCancelled comes for it.
class IPriceHistoryCommunicatorListener : public IAddRef
{
public:
    virtual void onRequestCompleted(IPriceHistoryCommunicatorRequest *request,
                                    IPriceHistoryCommunicatorResponse *response) = 0;
    virtual void onRequestFailed(IPriceHistoryCommunicatorRequest *request, IError *error) = 0;
    virtual void onRequestCancelled(IPriceHistoryCommunicatorRequest *request) = 0;
};

class IPriceHistoryCommunicatorStatusListener : public IAddRef
{
public:
    // Ready follows the session's connection (statuses 3 and 8).
    virtual void onCommunicatorStatusChanged(bool ready) = 0;
    virtual void onCommunicatorInitFailed(IError *error) = 0;
};

class IPriceHistoryCommunicator : public IAddRef
{
public:
    // Listeners are held with a reference until removed.
    virtual void addListener(IPriceHistoryCommunicatorListener *listener) = 0;
    virtual void removeListener(IPriceHistoryCommunicatorListener *listener) = 0;
    virtual void addStatusListener(IPriceHistoryCommunicatorStatusListener *listener) = 0;
    virtual void removeStatusListener(IPriceHistoryCommunicatorStatusListener *listener) = 0;

    virtual bool isReady() = 0;
    virtual ITimeframeFactory *getTimeframeFactory() = 0;

    // Bars (or ticks for "t1") of the instrument in [from, to] (UTC OLE dates, 0 = open),
    // ascending; with count > 0 the newest count rows up to `to`; with count 0 every row of
    // the range when `from` is given (at most 100000), else the timeframe's query depth.
    // nullptr and an error for an unknown instrument or timeframe or a reversed range.
    virtual IPriceHistoryCommunicatorRequest *createRequest(const char *instrument, IBCTimeframe *timeframe,
                                                            DATE from, DATE to, int count, IError **error) = 0;
    virtual bool sendRequest(IPriceHistoryCommunicatorRequest *request, IError **error) = 0;
    virtual void cancelRequest(IPriceHistoryCommunicatorRequest *request) = 0;
    virtual IBCMarketDataSnapshotResponseReader *createResponseReader(IPriceHistoryCommunicatorResponse *response,
                                                                      IError **error) = 0;
    virtual quotesmgr::IQuotesManager *getQuotesManager() = 0;
};

class PriceHistoryCommunicatorFactory
{
public:
    // A communicator for the session (with a reference), remembering fetched ranges under
    // cachePath (may be empty). nullptr and an error without a session.
    static IPriceHistoryCommunicator *createCommunicator(IBCSession *session, const char *cachePath,
                                                         IError **error);
};

} // namespace pricehistorymgr
