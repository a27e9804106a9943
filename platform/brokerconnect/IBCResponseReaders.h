#pragma once

// Readers over responses. A reader is made by the session's reader factory for a response
// of the matching type (nullptr otherwise) and holds its own reference to the response.
// Readers are immutable: any number of threads may read one at the same time.

#include "platform/brokerconnect/IBCRequest.h"
#include "platform/brokerconnect/IBCRow.h"

class IBCOrderResponseReader : public IAddRef
{
public:
    virtual const char *getOrderID() = 0;
};

class IBCSystemPropertiesReader : public IAddRef
{
public:
    virtual int size() = 0;
    // false for an index out of range.
    virtual bool getProperty(int index, const char *&name, const char *&value) = 0;
    // The value, or nullptr when there is no such property.
    virtual const char *findProperty(const char *name) = 0;
};

class IBCAccountsTableResponseReader : public IAddRef
{
public:
    virtual int size() = 0;
    // With a reference, or nullptr.
    virtual IBCAccountRow *getRow(int index) = 0;
};

class IBCOffersTableResponseReader : public IAddRef
{
public:
    virtual int size() = 0;
    // With a reference, or nullptr. A full row: every column carries a value.
    virtual IBCOfferRow *getRow(int index) = 0;
};

// The row changes of one tables-updates response, in the order the broker made them.
class IBCTablesUpdatesReader : public IAddRef
{
public:
    virtual int size() = 0;
    virtual BCTable getUpdateTable(int index) = 0;
    virtual BCTableUpdateType getUpdateType(int index) = 0;
    virtual DATE getServerTime() = 0;
    // The row of update i when it belongs to that table (with a reference), else nullptr.
    // Offer rows answer every getter with the current value; the is...Valid flags tell
    // which columns changed.
    virtual IBCOfferRow *getOfferRow(int index) = 0;
    virtual IBCAccountRow *getAccountRow(int index) = 0;
    virtual IBCOrderRow *getOrderRow(int index) = 0;
    virtual IBCTradeRow *getTradeRow(int index) = 0;
    virtual IBCClosedTradeRow *getClosedTradeRow(int index) = 0;
    virtual IBCMessageRow *getMessageRow(int index) = 0;
    virtual IBCSummaryTableRow *getSummaryRow(int index) = 0;
    virtual IBCRow *getGenericRow(int index) = 0;
};

// Bars or ticks of a market-data snapshot (or of a price-history answer), in ascending date
// order, dates as UTC OLE dates. Row getters with an index out of range answer 0.
class IBCMarketDataSnapshotResponseReader : public IAddRef
{
public:
    virtual bool isBar() = 0;
    virtual int size() = 0;
    virtual DATE getDate(int index) = 0;
    virtual double getBidOpen(int index) = 0;
    virtual double getBidHigh(int index) = 0;
    virtual double getBidLow(int index) = 0;
    virtual double getBidClose(int index) = 0;
    virtual double getAskOpen(int index) = 0;
    virtual double getAskHigh(int index) = 0;
    virtual double getAskLow(int index) = 0;
    virtual double getAskClose(int index) = 0;
    virtual int getVolume(int index) = 0;
    // Ticks (isBar() false): the bid and ask of row i.
    virtual double getBid(int index) = 0;
    virtual double getAsk(int index) = 0;
    // Start time and volume so far of the broker's current (still open) bar, 0 when none.
    virtual DATE getLastBarTime() = 0;
    virtual int getLastBarVolume() = 0;
};

class IBCResponseReaderFactory : public IAddRef
{
public:
    virtual IBCOrderResponseReader *createOrderResponseReader(IBCResponse *response) = 0;
    virtual IBCSystemPropertiesReader *createSystemPropertiesReader(IBCResponse *response) = 0;
    virtual IBCAccountsTableResponseReader *createAccountsTableReader(IBCResponse *response) = 0;
    virtual IBCOffersTableResponseReader *createOffersTableReader(IBCResponse *response) = 0;
    virtual IBCTablesUpdatesReader *createTablesUpdatesReader(IBCResponse *response) = 0;
    virtual IBCMarketDataSnapshotResponseReader *createMarketDataSnapshotReader(IBCResponse *response) = 0;
    // Takes the new margin requirements of an "UpdateMarginRequirements" answer into the
    // trading settings; false when the response is not such an answer.
    virtual bool processMarginRequirementsResponse(IBCResponse *response) = 0;
};
