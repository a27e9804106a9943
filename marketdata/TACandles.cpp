#include "marketdata/TACandles.h"

#include <algorithm>
#include <vector>

void TACandles::append(const TACandle &c)
{
    open.append(c.open);
    high.append(c.high);
    low.append(c.low);
    close.append(c.close);
    volume.append(c.volume);
    openInterest.append(c.openInterest);
    timestamp.append(c.timestamp);
}

TACandle TACandles::at(int i) const
{
    return TACandle(open.at(i), high.at(i), low.at(i), close.at(i), volume.at(i), openInterest.at(i),
                    timestamp.at(i));
}

void TACandles::removeAt(int i)
{
    remove(i, 1);
}

void TACandles::remove(int i, int n)
{
    open.remove(i, n);
    high.remove(i, n);
    low.remove(i, n);
    close.remove(i, n);
    volume.remove(i, n);
    openInterest.remove(i, n);
    timestamp.remove(i, n);
}

void TACandles::reserve(int n)
{
    open.reserve(n);
    high.reserve(n);
    low.reserve(n);
    close.reserve(n);
    volume.reserve(n);
    openInterest.reserve(n);
    timestamp.reserve(n);
}

void TACandles::clear()
{
    open.clear();
    high.clear();
    low.clear();
    close.clear();
    volume.clear();
    openInterest.clear();
    timestamp.clear();
}

void TACandles::setRow(int i, const TACandle &c)
{
    open[i] = c.open;
    high[i] = c.high;
    low[i] = c.low;
    close[i] = c.close;
    volume[i] = c.volume;
    openInterest[i] = c.openInterest;
    timestamp[i] = c.timestamp;
}

void TACandles::insertRow(int i, const TACandle &c)
{
    open.insert(i, c.open);
    high.insert(i, c.high);
    low.insert(i, c.low);
    close.insert(i, c.close);
    volume.insert(i, c.volume);
    openInterest.insert(i, c.openInterest);
    timestamp.insert(i, c.timestamp);
}

void TACandles::merge(const TACandles &other)
{
    const int n = other.size();
    if (n == 0)
        return;

    bool ascending = true;
    const double *ot = other.timestamp.constData();
    for (int r = 1; r < n && ascending; ++r)
        ascending = !(ot[r] < ot[r - 1]);

    if (!ascending) {
        mergeRowByRow(other);
        return;
    }
    // The usual cases: a live bar or a newer page appended at the end.
    if (isEmpty() || timestamp.constLast() < ot[0]) {
        reserve(size() + n);
        bool strictlyAscending = true;
        for (int r = 1; r < n && strictlyAscending; ++r)
            strictlyAscending = ot[r - 1] < ot[r];
        if (strictlyAscending) {
            open += other.open;
            high += other.high;
            low += other.low;
            close += other.close;
            volume += other.volume;
            openInterest += other.openInterest;
            timestamp += other.timestamp;
            return;
        }
    }
    mergeSorted(other);
}

// The reference algorithm: binary search per bar, overwrite on equal time, insert otherwise.
void TACandles::mergeRowByRow(const TACandles &other)
{
    reserve(size() + other.size());
    for (int r = 0; r < other.size(); ++r) {
        const TACandle c = other.at(r);
        const auto begin = timestamp.constBegin();
        const int p = int(std::lower_bound(begin, timestamp.constEnd(), c.timestamp) - begin);
        if (p < size() && timestamp.at(p) == c.timestamp)
            setRow(p, c);
        else
            insertRow(p, c);
    }
}

// Same result as the row-by-row merge when both sides are in ascending order, in one pass:
// of several bars of other with one time the last wins, and it replaces the first stored
// bar of that time. The order is worked out on the time column first, then every column is
// filled in one sweep.
void TACandles::mergeSorted(const TACandles &other)
{
    const int n = size();
    const int m = other.size();
    const double *mine = timestamp.constData();
    const double *theirs = other.timestamp.constData();
    // Row k of the result: this container's row plan[k], or other's row -plan[k] - 1.
    std::vector<int> plan;
    plan.reserve(size_t(n) + size_t(m));
    int i = 0;
    int j = 0;
    while (j < m) {
        int last = j;
        const double t = theirs[j];
        while (last + 1 < m && theirs[last + 1] == t)
            ++last;
        while (i < n && mine[i] < t)
            plan.push_back(i++);
        plan.push_back(-last - 1);
        if (i < n && mine[i] == t)
            ++i;
        j = last + 1;
    }
    while (i < n)
        plan.push_back(i++);

    QVector<double> TACandles::*const columns[] = {&TACandles::open,   &TACandles::high,
                                                   &TACandles::low,    &TACandles::close,
                                                   &TACandles::volume, &TACandles::openInterest,
                                                   &TACandles::timestamp};
    const int rows = int(plan.size());
    for (QVector<double> TACandles::*column : columns) {
        const double *a = (this->*column).constData();
        const double *b = (other.*column).constData();
        QVector<double> merged(rows);
        double *out = merged.data();
        for (int k = 0; k < rows; ++k) {
            const int p = plan[size_t(k)];
            out[k] = p >= 0 ? a[p] : b[-p - 1];
        }
        this->*column = std::move(merged);
    }
}
