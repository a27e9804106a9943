#pragma once

// The broker's live tables, kept by the table manager while the session is connected.
// Tables may be read from any thread; a table's rows change on the SDK's dispatcher thread
// just before the table listeners hear of the change.

#include "platform/brokerconnect/IBCRow.h"

// Position of a walk over a table; start a new walk with a fresh (or reset) iterator.
class IBCTableIterator
{
public:
    IBCTableIterator() = default;
    void reset() { m_position = 0; }
    int position() const { return m_position; }
    void setPosition(int position) { m_position = position; }

private:
    int m_position = 0;
};

// Row changes of a table, called on the SDK's dispatcher thread. rowID and row are borrowed
// for the call (add a reference to keep the row).
class IBCTableListener : public IAddRef
{
public:
    virtual void onAdded(const char *rowID, IBCRow *row) = 0;
    virtual void onChanged(const char *rowID, IBCRow *row) = 0;
    virtual void onDeleted(const char *rowID, IBCRow *row) = 0;
    virtual void onStatusChanged(BCTableStatus status) = 0;
};

class IBCTable : public IAddRef
{
public:
    virtual BCTable getType() = 0;
    virtual int size() = 0;
    virtual BCTableStatus getStatus() = 0;

    // The listener is held with a reference until unsubscribed (or the table goes).
    virtual void subscribeUpdate(BCTableUpdateType updateType, IBCTableListener *listener) = 0;
    virtual void unsubscribeUpdate(BCTableUpdateType updateType, IBCTableListener *listener) = 0;
    virtual void subscribeStatus(IBCTableListener *listener) = 0;
    virtual void unsubscribeStatus(IBCTableListener *listener) = 0;

    // Walks the rows in row-id order. Each row given out carries a reference for the caller.
    // Returns false (row = nullptr) at the end.
    virtual bool getNextGenericRow(IBCTableIterator &iterator, IBCRow *&row) = 0;
    // The row with that id (with a reference), or nullptr.
    virtual IBCRow *findGenericRow(const char *rowID) = 0;
    // The next row whose text column equals value. Unknown columns give false.
    virtual bool getNextGenericRowByColumnValue(const char *columnName, const char *value,
                                                IBCTableIterator &iterator, IBCRow *&row) = 0;
    // The next row matching count conditions (column op value), joined by logicOperator.
    virtual bool getNextGenericRowByMultiColumnValues(int count, const char *const columnNames[],
                                                      const BCRelationalOperators operators[],
                                                      const char *const values[],
                                                      BCLogicOperators logicOperator,
                                                      IBCTableIterator &iterator, IBCRow *&row) = 0;
};

// Typed views of IBCTable: the same operations with the table's own row type.
template <class Row>
class IBCTypedTable : public IBCTable
{
public:
    bool getNextRow(IBCTableIterator &iterator, Row *&row)
    {
        IBCRow *generic = nullptr;
        const bool ok = getNextGenericRow(iterator, generic);
        row = static_cast<Row *>(generic);
        return ok;
    }
    Row *findRow(const char *rowID) { return static_cast<Row *>(findGenericRow(rowID)); }
    bool getNextRowByColumnValue(const char *columnName, const char *value, IBCTableIterator &iterator,
                                 Row *&row)
    {
        IBCRow *generic = nullptr;
        const bool ok = getNextGenericRowByColumnValue(columnName, value, iterator, generic);
        row = static_cast<Row *>(generic);
        return ok;
    }
    bool getNextRowByMultiColumnValues(int count, const char *const columnNames[],
                                       const BCRelationalOperators operators[], const char *const values[],
                                       BCLogicOperators logicOperator, IBCTableIterator &iterator, Row *&row)
    {
        IBCRow *generic = nullptr;
        const bool ok = getNextGenericRowByMultiColumnValues(count, columnNames, operators, values,
                                                             logicOperator, iterator, generic);
        row = static_cast<Row *>(generic);
        return ok;
    }
};

class IBCOffersTable : public IBCTypedTable<IBCOfferTableRow>
{
};
class IBCAccountsTable : public IBCTypedTable<IBCAccountTableRow>
{
};
class IBCOrdersTable : public IBCTypedTable<IBCOrderTableRow>
{
};
class IBCTradesTable : public IBCTypedTable<IBCTradeTableRow>
{
};
class IBCClosedTradesTable : public IBCTypedTable<IBCClosedTradeTableRow>
{
};
class IBCMessagesTable : public IBCTypedTable<IBCMessageTableRow>
{
};
class IBCSummaryTable : public IBCTypedTable<IBCSummaryTableRow>
{
};

class IBCTableManager;

// Table-manager status changes, called on the SDK's dispatcher thread; the manager is
// borrowed for the call.
class IBCTableManagerListener : public IAddRef
{
public:
    virtual void onStatusChanged(BCTableManagerStatus status, IBCTableManager *tableManager) = 0;
};

class IBCTableManager : public IAddRef
{
public:
    virtual BCTableManagerStatus getStatus() = 0;
    // The table with a reference, or nullptr for an unknown type. The returned object is
    // the typed table of its kind (IBCOffersTable for Offers ...): static_cast it.
    virtual IBCTable *getTable(BCTable type) = 0;
};
