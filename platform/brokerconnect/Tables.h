#pragma once

// The table manager and its seven tables, mirrored from the simulated broker. Rows are kept
// sorted by id; changes are applied on the session's dispatcher thread, which then tells the
// table listeners (outside the table's lock, so listeners may read the table).

#include "platform/brokerconnect/IBCTable.h"
#include "platform/simbroker/SimRows.h"

#include <QByteArray>
#include <QHash>
#include <QVector>

#include <mutex>
#include <utility>

namespace brokerconnect {

// Everything the seven typed tables share.
class TableData
{
public:
    explicit TableData(BCTable type) : m_type(type) {}
    ~TableData();

    BCTable type() const { return m_type; }
    int size();
    BCTableStatus status();
    void setStatus(BCTableStatus status);

    void subscribeUpdate(BCTableUpdateType updateType, IBCTableListener *listener);
    void unsubscribeUpdate(BCTableUpdateType updateType, IBCTableListener *listener);
    void subscribeStatus(IBCTableListener *listener);
    void unsubscribeStatus(IBCTableListener *listener);
    void clearListeners();

    bool getNextRow(IBCTableIterator &iterator, IBCRow *&row);
    IBCRow *findRow(const char *rowID);
    bool getNextRowByColumns(int count, const char *const columnNames[], const BCRelationalOperators operators[],
                             const char *const values[], BCLogicOperators logicOperator,
                             IBCTableIterator &iterator, IBCRow *&row);

    // Dispatcher thread: replace all rows without telling listeners (the initial fill).
    void fill(const QVector<BCPtr<IBCRow>> &rows);
    // Dispatcher thread: apply one broker event and tell the listeners. An insert of a row
    // that exists counts as a change, a change of an unknown row as an insert, a delete of an
    // unknown row is dropped.
    // `stored` is the full row the table keeps, `told` what the listeners get (for an offer
    // change only the changed columns are valid). An event older than the last one applied to
    // its row (by the broker's sequence) is stale and dropped: a tick computed before an
    // order can arrive after it, and must not bring back a row the order deleted. Returns
    // whether the event was applied.
    bool apply(const simbroker::TableEvent &event, const BCPtr<IBCRow> &stored, BCPtr<IBCRow> told);

private:
    int indexOf(const QByteArray &id, bool *found) const;
    QVector<BCPtr<IBCTableListener>> listenersOf(int kind);

    const BCTable m_type;
    std::mutex m_mutex;
    QVector<std::pair<QByteArray, BCPtr<IBCRow>>> m_rows; // sorted by id
    QHash<QByteArray, quint64> m_sequences; // last applied event per row id, deleted rows too
    QVector<BCPtr<IBCTableListener>> m_updateListeners[3];
    QVector<BCPtr<IBCTableListener>> m_statusListeners;
    BCTableStatus m_status = TableStatusInitial;
};

template <class TypedInterface>
class Table : public TThreadSafeAddRefImpl<TypedInterface>
{
public:
    explicit Table(BCTable type) : m_data(type) {}
    TableData &data() { return m_data; }

    BCTable getType() override { return m_data.type(); }
    int size() override { return m_data.size(); }
    BCTableStatus getStatus() override { return m_data.status(); }
    void subscribeUpdate(BCTableUpdateType t, IBCTableListener *l) override { m_data.subscribeUpdate(t, l); }
    void unsubscribeUpdate(BCTableUpdateType t, IBCTableListener *l) override { m_data.unsubscribeUpdate(t, l); }
    void subscribeStatus(IBCTableListener *l) override { m_data.subscribeStatus(l); }
    void unsubscribeStatus(IBCTableListener *l) override { m_data.unsubscribeStatus(l); }
    bool getNextGenericRow(IBCTableIterator &it, IBCRow *&row) override { return m_data.getNextRow(it, row); }
    IBCRow *findGenericRow(const char *rowID) override { return m_data.findRow(rowID); }
    bool getNextGenericRowByColumnValue(const char *columnName, const char *value, IBCTableIterator &it,
                                        IBCRow *&row) override
    {
        const BCRelationalOperators op = EqualTo;
        return m_data.getNextRowByColumns(1, &columnName, &op, &value, OperatorAND, it, row);
    }
    bool getNextGenericRowByMultiColumnValues(int count, const char *const columnNames[],
                                              const BCRelationalOperators operators[], const char *const values[],
                                              BCLogicOperators logicOperator, IBCTableIterator &it,
                                              IBCRow *&row) override
    {
        return m_data.getNextRowByColumns(count, columnNames, operators, values, logicOperator, it, row);
    }

private:
    TableData m_data;
};

class TableManager : public TThreadSafeAddRefImpl<IBCTableManager>
{
public:
    TableManager();
    ~TableManager() override;

    BCTableManagerStatus getStatus() override;
    IBCTable *getTable(BCTable type) override;

    void setStatus(BCTableManagerStatus status);
    TableData *data(BCTable type);
    // Drops every listener (the session is gone; nothing more will be told).
    void detachListeners();

private:
    std::mutex m_mutex;
    BCTableManagerStatus m_status = TablesLoading;
    IBCTable *m_tables[7];
    TableData *m_data[7];
};

} // namespace brokerconnect
