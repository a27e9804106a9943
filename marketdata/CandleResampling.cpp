/*
 * Groups finer bars or ticks into bars of a larger interval in one forward pass.
 * firstFullPeriodIndex drops a leading partial period, BucketStarts maps each remaining row to the
 * start of its period, and a change of start closes the open bucket. Timestamps must ascend, since
 * both the search for the first row and the grouping of neighbouring rows depend on it.
 */
#include "marketdata/CandleResampling.h"

#include "marketdata/CandlePeriods.h"
#include "marketdata/PeriodCursor.h"

#include <algorithm>

namespace haverlund {
namespace brokerconnect {

namespace {

// Room for the buckets the input can fill, judged from the length of the first period, so
// that the result is allocated once.
void reserveBuckets(TACandles &result, const QVector<double> &timestamps, int first, const QString &code)
{
    qint64 start = 0;
    qint64 end = 0;
    if (!periodBoundsAt(qint64(timestamps.at(first)), start, end, code) || end <= start)
        return;
    const double span = timestamps.constLast() - timestamps.at(first);
    // 600 one-minute rows into hours span 599 minutes, so 599 / 60 + 2 gives room for 11. The cap
    // at the remaining rows plus one keeps long holes in the data from inflating the figure, and
    // is applied before the cast to int.
    const double estimate = span / double(end - start) + 2;
    result.reserve(int(std::min(estimate, double(timestamps.size() - first + 1))));
}

// The start of the period that holds each row, in ascending time order. The open period is
// remembered: rows inside it need no lookup at all. False for a row outside every period, or
// on a non-trading day when weekends are left out.
class BucketStarts
{
public:
    BucketStarts(const QString &resolution, bool includeWeekends)
        : m_cursor(resolution)
        , m_includeWeekends(includeWeekends)
    {
    }

    bool startOf(qint64 t, qint64 &start)
    {
        // This test has to come before the remembered period: a weekly period spans the weekend,
        // so a weekend row can lie inside the open period and must still be left out.
        if (!m_includeWeekends && m_cursor.isNonTrading(t))
            return false;
        if (m_havePeriod && t >= m_periodStart && t < m_periodEnd) {
            start = m_periodStart;
            return true;
        }
        qint64 end = 0;
        // The cursor sets m_havePeriod through the pointer, and nothing else in this class sets it
        // to true. Only then is the stored range reused for the next row.
        if (!m_cursor.periodAt(t, start, end, &m_havePeriod)) {
            m_havePeriod = false;
            return false;
        }
        m_periodStart = start;
        m_periodEnd = end;
        return true;
    }

private:
    PeriodCursor m_cursor;
    const bool m_includeWeekends;
    qint64 m_periodStart = 0;
    qint64 m_periodEnd = 0;
    bool m_havePeriod = false;
};

} // namespace

int firstFullPeriodIndex(const QVector<double> &timestamps, const QString &code)
{
    if (timestamps.isEmpty())
        return -1;
    const qint64 t = qint64(timestamps.first());
    qint64 start = 0;
    qint64 end = 0;
    if (!periodBoundsAt(t, start, end, code))
        return -1;
    if (t == start)
        return 0;
    // For "m5" and rows at 10:03, 10:04 and 10:05, the first period ends at 10:05 and the result
    // is 2. After a hole in the data, the row found may lie inside its period rather than on the
    // start.
    const auto it = std::lower_bound(timestamps.constBegin(), timestamps.constEnd(), double(end));
    if (it == timestamps.constEnd())
        return -1;
    return int(it - timestamps.constBegin());
}

QSharedPointer<TACandles> resampleCandles(QSharedPointer<TACandles> samples, QString resolution,
                                          bool includeWeekends)
{
    auto result = QSharedPointer<TACandles>::create();
    if (!samples || samples->isEmpty())
        return result;
    const int first = firstFullPeriodIndex(samples->timestamp, resolution);
    if (first < 0)
        return result;

    const int n = samples->size();
    const double *ts = samples->timestamp.constData();
    const double *op = samples->open.constData();
    const double *hi = samples->high.constData();
    const double *lo = samples->low.constData();
    const double *cl = samples->close.constData();
    const double *vo = samples->volume.constData();

    // Bars already of the resolution (a finer plan of factor one, to leave weekends out) come
    // back as they are when none falls out: the columns are shared, not built again.
    if (first == 0) {
        BucketStarts same(resolution, includeWeekends);
        const double *oi = samples->openInterest.constData();
        bool unchanged = true;
        qint64 previous = 0;
        for (int i = 0; i < n && unchanged; ++i) {
            qint64 start = 0;
            // Each row must already be what the rebuild would produce: on its period start, one
            // row per period, open interest 0 as in the bars appended below, and not at 0, which
            // stands for no bucket. One row that fails sends the whole series through the rebuild.
            unchanged = same.startOf(qint64(ts[i]), start) && double(start) == ts[i] && oi[i] == 0
                        && (i == 0 || start != previous) && start != 0;
            previous = start;
        }
        if (unchanged)
            return QSharedPointer<TACandles>::create(*samples);
    }

    reserveBuckets(*result, samples->timestamp, first, resolution);
    BucketStarts buckets(resolution, includeWeekends);
    qint64 bucketStart = 0;
    double open = 0, high = 0, low = 0, close = 0, volume = 0;

    for (int i = first; i < n; ++i) {
        qint64 start = 0;
        // A skipped row does not close the open bucket; later rows of the same period still join
        // it.
        if (!buckets.startOf(qint64(ts[i]), start))
            continue;
        // Rows with high, low, volume 1.2, 0.9, 5 and 1.3, 1.0, 7 become one bar with high 1.3,
        // low 0.9 and volume 12. The open stays that of the first row and the close is that of the
        // last.
        if (start == bucketStart) {
            high = std::max(high, hi[i]);
            low = std::min(low, lo[i]);
            volume += vo[i];
            close = cl[i];
        } else {
            if (bucketStart != 0)
                result->append(TACandle(open, high, low, close, volume, 0, double(bucketStart)));
            bucketStart = start;
            open = op[i];
            high = hi[i];
            low = lo[i];
            close = cl[i];
            volume = vo[i];
        }
    }
    // A bucket is written only when a row of the next one arrives, so the last is still open here.
    // The time check prevents adding it twice.
    if (bucketStart != 0 && (result->isEmpty() || result->timestamp.constLast() != double(bucketStart)))
        result->append(TACandle(open, high, low, close, volume, 0, double(bucketStart)));
    return result;
}

QSharedPointer<TACandles> resampleTicks(QSharedPointer<TACandles> samples, QString resolution,
                                        bool includeWeekends)
{
    auto result = QSharedPointer<TACandles>::create();
    if (!samples || samples->isEmpty())
        return result;
    const int first = firstFullPeriodIndex(samples->timestamp, resolution);
    if (first < 0)
        return result;

    const int n = samples->size();
    const double *ts = samples->timestamp.constData();
    const double *cl = samples->close.constData();

    double previousClose = 0;
    if (first >= 1) {
        // The last tick before the first whole period is used only for its price.
        previousClose = cl[first - 1];
        // A seed row whose close opens the first bucket; it is dropped at the end.
        result->append(TACandle(previousClose, previousClose, previousClose, previousClose, 1, 0, 0));
    }

    reserveBuckets(*result, samples->timestamp, first, resolution);
    BucketStarts buckets(resolution, includeWeekends);
    qint64 bucketStart = 0;
    double open = 0, high = 0, low = 0, close = 0, count = 0;

    for (int i = first; i < n; ++i) {
        qint64 start = 0;
        if (!buckets.startOf(qint64(ts[i]), start))
            continue;
        const double price = cl[i];
        if (start == bucketStart) {
            close = price;
            count += 1;
            high = std::max(high, price);
            low = std::min(low, price);
        } else {
            if (bucketStart != 0) {
                result->append(TACandle(open, high, low, close, count, 0, double(bucketStart)));
                previousClose = close;
            }
            // The range includes the previous close as well as the ticks. After a close of 1.10,
            // ticks at 1.12 and 1.09 give open 1.10, high 1.12, low 1.09, close 1.09 and volume 2.
            open = previousClose;
            close = price;
            high = std::max(previousClose, price);
            low = std::min(previousClose, price);
            count = 1;
            bucketStart = start;
        }
    }
    if (bucketStart != 0 && (result->isEmpty() || result->timestamp.constLast() != double(bucketStart)))
        result->append(TACandle(open, high, low, close, count, 0, double(bucketStart)));
    // One row is removed in either case: the seed or, when the ticks begin exactly on a period
    // start, the first bucket, which had no previous close to open at. If every row was skipped,
    // only the seed is removed and the result is empty.
    if (!result->isEmpty())
        result->removeAt(0);
    return result;
}

} // namespace brokerconnect
} // namespace haverlund
