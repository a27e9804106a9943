#pragma once

// The table manager and its seven tables, mirrored from the simulated broker. Rows are kept
// sorted by id; changes are applied on the session's dispatcher thread, which then tells the
// table listeners (outside the table's lock, so listeners may read the table).

#include "platform/forexconnect/IO2GTable.h"
#include "platform/simbroker/SimRows.h"

#include <QByteArray>
#include <QHash>
#include <QVector>

#include <mutex>
#include <utility>

namespace forexconnect {

// Everything the seven typed tables share.
class TableData
{
public:
    explicit TableData(O2GTable type) : m_type(type) {}
    ~TableData();

    O2GTable type() const { return m_type; }
    int size();
    O2GTableStatus status();
    void setStatus(O2GTableStatus status);

    void subscribeUpdate(O2GTableUpdateType updateType, IO2GTableListener *listener);
    void unsubscribeUpdate(O2GTableUpdateType updateType, IO2GTableListener *listener);
    void subscribeStatus(IO2GTableListener *listener);
    void unsubscribeStatus(IO2GTableListener *listener);
    void clearListeners();

    bool getNextRow(IO2GTableIterator &iterator, IO2GRow *&row);
    IO2GRow *findRow(const char *rowID);
    bool getNextRowByColumns(int count, const char *const columnNames[], const O2GRelationalOperators operators[],
                             const char *const values[], O2GLogicOperators logicOperator,
                             IO2GTableIterator &iterator, IO2GRow *&row);

    // Dispatcher thread: replace all rows without telling listeners (the initial fill).
    void fill(const QVector<O2G2Ptr<IO2GRow>> &rows);
    // Dispatcher thread: apply one broker event and tell the listeners. An insert of a row
    // that exists counts as a change, a change of an unknown row as an insert, a delete of an
    // unknown row is dropped.
    // `stored` is the full row the table keeps, `told` what the listeners get (for an offer
    // change only the changed columns are valid). An event older than the last one applied to
    // its row (by the broker's sequence) is stale and dropped: a tick computed before an
    // order can arrive after it, and must not bring back a row the order deleted. Returns
    // whether the event was applied.
    bool apply(const simbroker::TableEvent &event, const O2G2Ptr<IO2GRow> &stored, O2G2Ptr<IO2GRow> told);

private:
    int indexOf(const QByteArray &id, bool *found) const;
    QVector<O2G2Ptr<IO2GTableListener>> listenersOf(int kind);

    const O2GTable m_type;
    std::mutex m_mutex;
    QVector<std::pair<QByteArray, O2G2Ptr<IO2GRow>>> m_rows; // sorted by id
    QHash<QByteArray, quint64> m_sequences; // last applied event per row id, deleted rows too
    QVector<O2G2Ptr<IO2GTableListener>> m_updateListeners[3];
    QVector<O2G2Ptr<IO2GTableListener>> m_statusListeners;
    O2GTableStatus m_status = TableStatusInitial;
};

template <class TypedInterface>
class Table : public TThreadSafeAddRefImpl<TypedInterface>
{
public:
    explicit Table(O2GTable type) : m_data(type) {}
    TableData &data() { return m_data; }

    O2GTable getType() override { return m_data.type(); }
    int size() override { return m_data.size(); }
    O2GTableStatus getStatus() override { return m_data.status(); }
    void subscribeUpdate(O2GTableUpdateType t, IO2GTableListener *l) override { m_data.subscribeUpdate(t, l); }
    void unsubscribeUpdate(O2GTableUpdateType t, IO2GTableListener *l) override { m_data.unsubscribeUpdate(t, l); }
    void subscribeStatus(IO2GTableListener *l) override { m_data.subscribeStatus(l); }
    void unsubscribeStatus(IO2GTableListener *l) override { m_data.unsubscribeStatus(l); }
    bool getNextGenericRow(IO2GTableIterator &it, IO2GRow *&row) override { return m_data.getNextRow(it, row); }
    IO2GRow *findGenericRow(const char *rowID) override { return m_data.findRow(rowID); }
    bool getNextGenericRowByColumnValue(const char *columnName, const char *value, IO2GTableIterator &it,
                                        IO2GRow *&row) override
    {
        const O2GRelationalOperators op = EqualTo;
        return m_data.getNextRowByColumns(1, &columnName, &op, &value, OperatorAND, it, row);
    }
    bool getNextGenericRowByMultiColumnValues(int count, const char *const columnNames[],
                                              const O2GRelationalOperators operators[], const char *const values[],
                                              O2GLogicOperators logicOperator, IO2GTableIterator &it,
                                              IO2GRow *&row) override
    {
        return m_data.getNextRowByColumns(count, columnNames, operators, values, logicOperator, it, row);
    }

private:
    TableData m_data;
};

class TableManager : public TThreadSafeAddRefImpl<IO2GTableManager>
{
public:
    TableManager();
    ~TableManager() override;

    O2GTableManagerStatus getStatus() override;
    IO2GTable *getTable(O2GTable type) override;

    void setStatus(O2GTableManagerStatus status);
    TableData *data(O2GTable type);
    // Drops every listener (the session is gone; nothing more will be told).
    void detachListeners();

private:
    std::mutex m_mutex;
    O2GTableManagerStatus m_status = TablesLoading;
    IO2GTable *m_tables[7];
    TableData *m_data[7];
};

} // namespace forexconnect
