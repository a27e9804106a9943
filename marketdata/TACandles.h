#pragma once

#include "marketdata/TACandle.h"

#include <QMetaType>
#include <QSharedPointer>
#include <QVector>

// A price history in column form: seven vectors of equal length, oldest bar first, so that a
// whole column (all closes, say) can go to a calculation without copying bar by bar.
// Handed between components and threads as QSharedPointer<TACandles>.
class TACandles
{
public:
    TACandles() = default;

    QVector<double> open;
    QVector<double> high;
    QVector<double> low;
    QVector<double> close;
    QVector<double> volume;
    QVector<double> openInterest;
    QVector<double> timestamp;

    void append(const TACandle &candle);
    // Merges the other rows in by timestamp; a bar whose time is already present replaces the
    // stored bar. Expects this container in ascending time order.
    void merge(const TACandles &other);
    TACandle at(int i) const;
    void removeAt(int i);
    void remove(int i, int n);
    void reserve(int n);
    void clear();
    int size() const { return timestamp.size(); }
    bool isEmpty() const { return timestamp.isEmpty(); }

private:
    void mergeRowByRow(const TACandles &other);
    void mergeSorted(const TACandles &other);
    void setRow(int i, const TACandle &candle);
    void insertRow(int i, const TACandle &candle);
};

Q_DECLARE_METATYPE(QSharedPointer<TACandles>)
