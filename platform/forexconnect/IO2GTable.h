#pragma once

// The broker's live tables, kept by the table manager while the session is connected.
// Tables may be read from any thread; a table's rows change on the SDK's dispatcher thread
// just before the table listeners hear of the change.

#include "platform/forexconnect/IO2GRow.h"

// Position of a walk over a table; start a new walk with a fresh (or reset) iterator.
class IO2GTableIterator
{
public:
    IO2GTableIterator() = default;
    void reset() { m_position = 0; }
    int position() const { return m_position; }
    void setPosition(int position) { m_position = position; }

private:
    int m_position = 0;
};

// Row changes of a table, called on the SDK's dispatcher thread. rowID and row are borrowed
// for the call (add a reference to keep the row).
class IO2GTableListener : public IAddRef
{
public:
    virtual void onAdded(const char *rowID, IO2GRow *row) = 0;
    virtual void onChanged(const char *rowID, IO2GRow *row) = 0;
    virtual void onDeleted(const char *rowID, IO2GRow *row) = 0;
    virtual void onStatusChanged(O2GTableStatus status) = 0;
};

class IO2GTable : public IAddRef
{
public:
    virtual O2GTable getType() = 0;
    virtual int size() = 0;
    virtual O2GTableStatus getStatus() = 0;

    // The listener is held with a reference until unsubscribed (or the table goes).
    virtual void subscribeUpdate(O2GTableUpdateType updateType, IO2GTableListener *listener) = 0;
    virtual void unsubscribeUpdate(O2GTableUpdateType updateType, IO2GTableListener *listener) = 0;
    virtual void subscribeStatus(IO2GTableListener *listener) = 0;
    virtual void unsubscribeStatus(IO2GTableListener *listener) = 0;

    // Walks the rows in row-id order. Each row given out carries a reference for the caller.
    // Returns false (row = nullptr) at the end.
    virtual bool getNextGenericRow(IO2GTableIterator &iterator, IO2GRow *&row) = 0;
    // The row with that id (with a reference), or nullptr.
    virtual IO2GRow *findGenericRow(const char *rowID) = 0;
    // The next row whose text column equals value. Unknown columns give false.
    virtual bool getNextGenericRowByColumnValue(const char *columnName, const char *value,
                                                IO2GTableIterator &iterator, IO2GRow *&row) = 0;
    // The next row matching count conditions (column op value), joined by logicOperator.
    virtual bool getNextGenericRowByMultiColumnValues(int count, const char *const columnNames[],
                                                      const O2GRelationalOperators operators[],
                                                      const char *const values[],
                                                      O2GLogicOperators logicOperator,
                                                      IO2GTableIterator &iterator, IO2GRow *&row) = 0;
};

// Typed views of IO2GTable: the same operations with the table's own row type.
template <class Row>
class IO2GTypedTable : public IO2GTable
{
public:
    bool getNextRow(IO2GTableIterator &iterator, Row *&row)
    {
        IO2GRow *generic = nullptr;
        const bool ok = getNextGenericRow(iterator, generic);
        row = static_cast<Row *>(generic);
        return ok;
    }
    Row *findRow(const char *rowID) { return static_cast<Row *>(findGenericRow(rowID)); }
    bool getNextRowByColumnValue(const char *columnName, const char *value, IO2GTableIterator &iterator,
                                 Row *&row)
    {
        IO2GRow *generic = nullptr;
        const bool ok = getNextGenericRowByColumnValue(columnName, value, iterator, generic);
        row = static_cast<Row *>(generic);
        return ok;
    }
    bool getNextRowByMultiColumnValues(int count, const char *const columnNames[],
                                       const O2GRelationalOperators operators[], const char *const values[],
                                       O2GLogicOperators logicOperator, IO2GTableIterator &iterator, Row *&row)
    {
        IO2GRow *generic = nullptr;
        const bool ok = getNextGenericRowByMultiColumnValues(count, columnNames, operators, values,
                                                             logicOperator, iterator, generic);
        row = static_cast<Row *>(generic);
        return ok;
    }
};

class IO2GOffersTable : public IO2GTypedTable<IO2GOfferTableRow>
{
};
class IO2GAccountsTable : public IO2GTypedTable<IO2GAccountTableRow>
{
};
class IO2GOrdersTable : public IO2GTypedTable<IO2GOrderTableRow>
{
};
class IO2GTradesTable : public IO2GTypedTable<IO2GTradeTableRow>
{
};
class IO2GClosedTradesTable : public IO2GTypedTable<IO2GClosedTradeTableRow>
{
};
class IO2GMessagesTable : public IO2GTypedTable<IO2GMessageTableRow>
{
};
class IO2GSummaryTable : public IO2GTypedTable<IO2GSummaryTableRow>
{
};

class IO2GTableManager;

// Table-manager status changes, called on the SDK's dispatcher thread; the manager is
// borrowed for the call.
class IO2GTableManagerListener : public IAddRef
{
public:
    virtual void onStatusChanged(O2GTableManagerStatus status, IO2GTableManager *tableManager) = 0;
};

class IO2GTableManager : public IAddRef
{
public:
    virtual O2GTableManagerStatus getStatus() = 0;
    // The table with a reference, or nullptr for an unknown type. The returned object is
    // the typed table of its kind (IO2GOffersTable for Offers ...): static_cast it.
    virtual IO2GTable *getTable(O2GTable type) = 0;
};
