/*
 * Keeps sorted in-memory rows for each broker table and turns broker events into listener
 * callbacks. Rows enter in bulk through fill and singly through apply, which both place them with
 * the binary search in indexOf; readers walk them by iterator position or look them up by id. The
 * rows, sequences, listener lists and status of one table share a mutex, and callbacks run after
 * it is released, from a copied listener list. TableManager owns the seven typed tables and also
 * keeps direct pointers to their data, so that code can reach it without knowing the typed
 * interface.
 */
#include "platform/brokerconnect/Tables.h"

#include "platform/brokerconnect/Rows.h"

#include <cstring>

namespace brokerconnect {

namespace {

// Numeric ids sort as numbers ("2" before "10"), others by their bytes.
bool idLess(const QByteArray &a, const QByteArray &b)
{
    // Ids of equal length need no digit check, since byte order and numeric order agree for them.
    // When the lengths differ and both are all digits, the shorter one comes first: "9" precedes
    // "10", where byte order would put it last.
    if (a.size() != b.size()) {
        bool aNum = !a.isEmpty(), bNum = !b.isEmpty();
        for (char c : a)
            aNum = aNum && c >= '0' && c <= '9';
        for (char c : b)
            bNum = bNum && c >= '0' && c <= '9';
        if (aNum && bNum)
            return a.size() < b.size();
    }
    return a < b;
}

// Tests one row against the conditions and stops at the first one that settles the outcome. A
// missing text column or a null value makes its condition fail, even under NotEqualTo. A null
// operators array means equality for all conditions.
bool matches(IBCRow *row, int count, const char *const columnNames[], const BCRelationalOperators operators[],
             const char *const values[], BCLogicOperators logic)
{
    // This value is returned if no condition ends the loop early: under AND they all held, so
    // true; under OR none did, so false.
    bool result = logic == OperatorAND;
    for (int i = 0; i < count; ++i) {
        const QByteArray *text = textColumn(row, columnNames[i]);
        bool ok = false;
        if (text && values[i]) {
            const bool equal = std::strcmp(text->constData(), values[i]) == 0;
            ok = (operators ? operators[i] : EqualTo) == NotEqualTo ? !equal : equal;
        }
        if (logic == OperatorAND && !ok)
            return false;
        if (logic == OperatorOR && ok)
            return true;
    }
    return result;
}

} // namespace

TableData::~TableData() = default;

int TableData::size()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rows.size();
}

BCTableStatus TableData::status()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status;
}

void TableData::setStatus(BCTableStatus status)
{
    // The list is copied under the lock and called after it, because a listener that reads the
    // table would otherwise block on the same mutex. The copies hold references, so a listener
    // unsubscribed meanwhile stays alive and may still get this call.
    QVector<BCPtr<IBCTableListener>> listeners;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_status == status)
            return;
        m_status = status;
        listeners = m_statusListeners;
    }
    for (const auto &l : listeners)
        l->onStatusChanged(status);
}

void TableData::subscribeUpdate(BCTableUpdateType updateType, IBCTableListener *listener)
{
    // The update type is used as an array index below, so its range is checked first. A listener
    // already in the list is not added again, so one unsubscribe is enough to remove it.
    if (!listener || updateType < Insert || updateType > Delete)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto &list = m_updateListeners[updateType];
    for (const auto &l : list)
        if (l.get() == listener)
            return;
    list.append(BCPtr<IBCTableListener>::retain(listener));
}

void TableData::unsubscribeUpdate(BCTableUpdateType updateType, IBCTableListener *listener)
{
    if (updateType < Insert || updateType > Delete)
        return;
    BCPtr<IBCTableListener> dropped; // released after the lock
    std::lock_guard<std::mutex> lock(m_mutex);
    auto &list = m_updateListeners[updateType];
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).get() == listener) {
            dropped = list.takeAt(i);
            break;
        }
}

void TableData::subscribeStatus(IBCTableListener *listener)
{
    if (!listener)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto &l : m_statusListeners)
        if (l.get() == listener)
            return;
    m_statusListeners.append(BCPtr<IBCTableListener>::retain(listener));
}

void TableData::unsubscribeStatus(IBCTableListener *listener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < m_statusListeners.size(); ++i)
        if (m_statusListeners.at(i).get() == listener) {
            m_statusListeners.removeAt(i);
            break;
        }
}

void TableData::clearListeners()
{
    // Declared before the lock and so destroyed after it is released: the last reference to a
    // listener may go here, and its destructor must not run while the table is locked.
    QVector<BCPtr<IBCTableListener>> dropped;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto &list : m_updateListeners) {
        dropped += list;
        list.clear();
    }
    dropped += m_statusListeners;
    m_statusListeners.clear();
}

// The iterator holds a plain index, not a tie to a row, so inserts and deletes between calls shift
// what it points at. The row handed out carries a reference that the caller has to release.
bool TableData::getNextRow(IBCTableIterator &iterator, IBCRow *&row)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int pos = iterator.position();
    if (pos < 0 || pos >= m_rows.size()) {
        row = nullptr;
        return false;
    }
    row = m_rows.at(pos).second.get();
    row->addRef();
    iterator.setPosition(pos + 1);
    return true;
}

// A row that is found comes with a reference for the caller, added under the lock so that a
// concurrent delete cannot free it first.
IBCRow *TableData::findRow(const char *rowID)
{
    if (!rowID)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    bool found = false;
    const int i = indexOf(QByteArray(rowID), &found);
    if (!found)
        return nullptr;
    IBCRow *row = m_rows.at(i).second.get();
    row->addRef();
    return row;
}

bool TableData::getNextRowByColumns(int count, const char *const columnNames[],
                                    const BCRelationalOperators operators[], const char *const values[],
                                    BCLogicOperators logicOperator, IBCTableIterator &iterator, IBCRow *&row)
{
    row = nullptr;
    if (count <= 0 || !columnNames || !values)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The search resumes at the iterator's position and leaves it just past the match: starting at
    // 2 with a match at index 3, it becomes 4. Without a match it moves to the end.
    for (int pos = qMax(0, iterator.position()); pos < m_rows.size(); ++pos) {
        IBCRow *candidate = m_rows.at(pos).second.get();
        if (matches(candidate, count, columnNames, operators, values, logicOperator)) {
            candidate->addRef();
            row = candidate;
            iterator.setPosition(pos + 1);
            return true;
        }
    }
    iterator.setPosition(m_rows.size());
    return false;
}

// Lower-bound search; the caller must hold m_mutex. If the id is absent, the result is where it
// has to be inserted to keep the order. With ids 2, 5, 10 and a search for 7, mid 1 moves lo to 2,
// mid 2 moves hi to 2, and 2 is returned with found false.
int TableData::indexOf(const QByteArray &id, bool *found) const
{
    int lo = 0, hi = m_rows.size();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (idLess(m_rows.at(mid).first, id))
            lo = mid + 1;
        else
            hi = mid;
    }
    *found = lo < m_rows.size() && m_rows.at(lo).first == id;
    return lo;
}

void TableData::fill(const QVector<BCPtr<IBCRow>> &rows)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rows.clear();
    // The sequences go with the rows, so the first event for a row after a fill is accepted
    // whatever its number.
    m_sequences.clear();
    for (const auto &row : rows) {
        const QByteArray id(row->getRowID());
        bool found = false;
        const int i = indexOf(id, &found);
        // If an id occurs twice in the input, the later row replaces the earlier one.
        if (found)
            m_rows[i].second = row;
        else
            m_rows.insert(i, std::make_pair(id, row));
    }
}

// Takes no lock itself: apply calls it with m_mutex held, and locking again would deadlock. The
// event kind indexes an array that subscribeUpdate fills by BCTableUpdateType, so the values of
// both enumerations have to agree.
QVector<BCPtr<IBCTableListener>> TableData::listenersOf(int kind)
{
    return m_updateListeners[kind];
}

bool TableData::apply(const simbroker::TableEvent &event, const BCPtr<IBCRow> &stored, BCPtr<IBCRow> told)
{
    int kind = event.kind;
    QVector<BCPtr<IBCTableListener>> listeners;
    BCPtr<IBCRow> removed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Sequence 0 skips the ordering check. Otherwise 8 arriving after 9 for the same row is
        // dropped, while an equal number passes. The number is recorded before the lookup, so even
        // a delete of an unknown row holds back older events for it.
        if (event.sequence) {
            quint64 &last = m_sequences[event.rowId];
            if (last > event.sequence)
                return false;
            last = event.sequence;
        }
        bool found = false;
        const int i = indexOf(event.rowId, &found);
        if (kind == simbroker::RowDeleted) {
            if (!found)
                return false;
            // Moving the reference out keeps the row alive until the function returns, so it is
            // not released under the lock.
            removed = m_rows.takeAt(i).second;
        } else if (found) {
            if (kind == simbroker::RowInserted) {
                kind = simbroker::RowUpdated;
                told = stored;
            }
            m_rows[i].second = stored;
        } else {
            if (kind == simbroker::RowUpdated) {
                // To the listeners this row is new, so they get the full row instead of one in
                // which perhaps only the changed columns are valid.
                kind = simbroker::RowInserted;
                told = stored;
            }
            m_rows.insert(i, std::make_pair(event.rowId, stored));
        }
        // Chosen after kind was corrected, so that an update turned into an insert reaches the
        // insert listeners.
        listeners = listenersOf(kind);
    }
    const QByteArray id = event.rowId;
    for (const auto &l : listeners) {
        switch (kind) {
        case simbroker::RowInserted: l->onAdded(id.constData(), told.get()); break;
        case simbroker::RowUpdated: l->onChanged(id.constData(), told.get()); break;
        default: l->onDeleted(id.constData(), told.get()); break;
        }
    }
    return true;
}

TableManager::TableManager()
{
    m_tables[Offers] = new Table<IBCOffersTable>(Offers);
    m_tables[Accounts] = new Table<IBCAccountsTable>(Accounts);
    m_tables[Orders] = new Table<IBCOrdersTable>(Orders);
    m_tables[Trades] = new Table<IBCTradesTable>(Trades);
    m_tables[ClosedTrades] = new Table<IBCClosedTradesTable>(ClosedTrades);
    m_tables[Messages] = new Table<IBCMessagesTable>(Messages);
    m_tables[Summary] = new Table<IBCSummaryTable>(Summary);
    // Each cast must name the type created for the same index above. The pointers lead into the
    // table objects and stay valid while the manager holds its references.
    m_data[Offers] = &static_cast<Table<IBCOffersTable> *>(m_tables[Offers])->data();
    m_data[Accounts] = &static_cast<Table<IBCAccountsTable> *>(m_tables[Accounts])->data();
    m_data[Orders] = &static_cast<Table<IBCOrdersTable> *>(m_tables[Orders])->data();
    m_data[Trades] = &static_cast<Table<IBCTradesTable> *>(m_tables[Trades])->data();
    m_data[ClosedTrades] = &static_cast<Table<IBCClosedTradesTable> *>(m_tables[ClosedTrades])->data();
    m_data[Messages] = &static_cast<Table<IBCMessagesTable> *>(m_tables[Messages])->data();
    m_data[Summary] = &static_cast<Table<IBCSummaryTable> *>(m_tables[Summary])->data();
}

TableManager::~TableManager()
{
    // Gives up the manager's own references; a table still held through getTable lives on.
    for (IBCTable *t : m_tables)
        t->release();
}

BCTableManagerStatus TableManager::getStatus()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status;
}

void TableManager::setStatus(BCTableManagerStatus status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status = status;
}

IBCTable *TableManager::getTable(BCTable type)
{
    if (type < Offers || type > Summary)
        return nullptr;
    // The added reference belongs to the caller, who has to release it.
    m_tables[type]->addRef();
    return m_tables[type];
}

// Returns a plain pointer without a reference, so the caller must keep the manager or the table
// alive while using it.
TableData *TableManager::data(BCTable type)
{
    if (type < Offers || type > Summary)
        return nullptr;
    return m_data[type];
}

// Clears update and status listeners alike; the rows stay readable for whoever still holds a
// table.
void TableManager::detachListeners()
{
    for (TableData *d : m_data)
        d->clearListeners();
}

} // namespace brokerconnect
