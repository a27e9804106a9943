#pragma once

#include <QByteArray>
#include <QVector>

// The sorted-vector operations shared by the seven record stores. Records are ordered by
// their row id (bytewise, a proper prefix first) and unique by it.

namespace haverlund::brokerconnect::recordvector {

inline bool rowIdLess(const QByteArray &a, const QByteArray &b)
{
    // QByteArray orders bytewise over the common length, then the shorter first.
    return a < b;
}

// First position whose row id is not less than the key.
template <typename Record>
int lowerBound(const QVector<Record> &records, const QByteArray &key)
{
    int first = 0;
    int count = records.size();
    while (count > 0) {
        const int half = count / 2;
        const int middle = first + half;
        if (rowIdLess(rowIdOf(records.at(middle)), key)) {
            first = middle + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

// Position of the record with that row id, or -1.
template <typename Record>
int find(const QVector<Record> &records, const QByteArray &key)
{
    const int at = lowerBound(records, key);
    return at < records.size() && rowIdOf(records.at(at)) == key ? at : -1;
}

// Inserts the record at its sorted place; false (and nothing changed) when its row id is
// already there.
template <typename Record>
bool insertNew(QVector<Record> &records, const Record &record)
{
    const QByteArray &key = rowIdOf(record);
    const int at = lowerBound(records, key);
    if (at < records.size() && rowIdOf(records.at(at)) == key)
        return false;
    records.insert(at, record);
    return true;
}

// Replaces the record of the same row id; false when there is none.
template <typename Record>
bool replace(QVector<Record> &records, const Record &record)
{
    const int at = find(records, rowIdOf(record));
    if (at < 0)
        return false;
    records[at] = record;
    return true;
}

template <typename Record>
bool remove(QVector<Record> &records, const QByteArray &key)
{
    const int at = find(records, key);
    if (at < 0)
        return false;
    records.remove(at);
    return true;
}

} // namespace haverlund::brokerconnect::recordvector
