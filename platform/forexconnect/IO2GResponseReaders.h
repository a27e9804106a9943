#pragma once

// Readers over responses. A reader is made by the session's reader factory for a response
// of the matching type (nullptr otherwise) and holds its own reference to the response.
// Readers are immutable: any number of threads may read one at the same time.

#include "platform/forexconnect/IO2GRequest.h"
#include "platform/forexconnect/IO2GRow.h"

class IO2GOrderResponseReader : public IAddRef
{
public:
    virtual const char *getOrderID() = 0;
};

class IO2GSystemPropertiesReader : public IAddRef
{
public:
    virtual int size() = 0;
    // false for an index out of range.
    virtual bool getProperty(int index, const char *&name, const char *&value) = 0;
    // The value, or nullptr when there is no such property.
    virtual const char *findProperty(const char *name) = 0;
};

class IO2GAccountsTableResponseReader : public IAddRef
{
public:
    virtual int size() = 0;
    // With a reference, or nullptr.
    virtual IO2GAccountRow *getRow(int index) = 0;
};

class IO2GOffersTableResponseReader : public IAddRef
{
public:
    virtual int size() = 0;
    // With a reference, or nullptr. A full row: every column carries a value.
    virtual IO2GOfferRow *getRow(int index) = 0;
};

// The row changes of one tables-updates response, in the order the broker made them.
class IO2GTablesUpdatesReader : public IAddRef
{
public:
    virtual int size() = 0;
    virtual O2GTable getUpdateTable(int index) = 0;
    virtual O2GTableUpdateType getUpdateType(int index) = 0;
    virtual DATE getServerTime() = 0;
    // The row of update i when it belongs to that table (with a reference), else nullptr.
    // Offer rows answer every getter with the current value; the is...Valid flags tell
    // which columns changed.
    virtual IO2GOfferRow *getOfferRow(int index) = 0;
    virtual IO2GAccountRow *getAccountRow(int index) = 0;
    virtual IO2GOrderRow *getOrderRow(int index) = 0;
    virtual IO2GTradeRow *getTradeRow(int index) = 0;
    virtual IO2GClosedTradeRow *getClosedTradeRow(int index) = 0;
    virtual IO2GMessageRow *getMessageRow(int index) = 0;
    virtual IO2GSummaryTableRow *getSummaryRow(int index) = 0;
    virtual IO2GRow *getGenericRow(int index) = 0;
};

// Bars or ticks of a market-data snapshot (or of a price-history answer), in ascending date
// order, dates as UTC OLE dates. Row getters with an index out of range answer 0.
class IO2GMarketDataSnapshotResponseReader : public IAddRef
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

class IO2GResponseReaderFactory : public IAddRef
{
public:
    virtual IO2GOrderResponseReader *createOrderResponseReader(IO2GResponse *response) = 0;
    virtual IO2GSystemPropertiesReader *createSystemPropertiesReader(IO2GResponse *response) = 0;
    virtual IO2GAccountsTableResponseReader *createAccountsTableReader(IO2GResponse *response) = 0;
    virtual IO2GOffersTableResponseReader *createOffersTableReader(IO2GResponse *response) = 0;
    virtual IO2GTablesUpdatesReader *createTablesUpdatesReader(IO2GResponse *response) = 0;
    virtual IO2GMarketDataSnapshotResponseReader *createMarketDataSnapshotReader(IO2GResponse *response) = 0;
    // Takes the new margin requirements of an "UpdateMarginRequirements" answer into the
    // trading settings; false when the response is not such an answer.
    virtual bool processMarginRequirementsResponse(IO2GResponse *response) = 0;
};
