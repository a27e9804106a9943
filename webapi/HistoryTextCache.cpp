/*
 * Builds the text of a history page by copying stretches of rows from pages written earlier and
 * formatting the rest. pageText takes a snapshot of the matching pages under the mutex, fills a
 * page of its own without the lock, and locks again to store it and trim the lists. Pages that
 * leave the cache wait in m_retired until takeSpare finds that nobody reads them, and their
 * buffers are then filled anew. Shared pointers keep a page unchanged while another thread copies
 * from it, so several threads can build pages at once.
 */
#include "webapi/HistoryTextCache.h"

#include "webapi/CandleResponder.h"
#include "webapi/TickResponder.h"
#include "webapi/WebQueryFormat.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace hvapi {
namespace web {

namespace {
// Smaller pages are not worth keeping: formatting them is cheap.
constexpr int minKeptRows = 64;
// Pages out of the cache whose buffers wait to be used again.
constexpr int maxRetired = 16;
// Room a row takes in the text, for the first reservation.
constexpr int candleRowBytes = 120;
constexpr int tickRowBytes = 64;

// Compared by bits because == takes 0.0 and -0.0 for equal, though their text may differ, and
// never finds a NaN equal to itself.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

// At least one page may be kept by number, but the byte limit still applies: with 0 bytes,
// pageText() drops the page again after storing it.
HistoryTextCache::HistoryTextCache(int maxPages, qint64 maxBytes)
    : m_maxPages(std::max(1, maxPages)), m_maxBytes(std::max<qint64>(0, maxBytes))
{
}

// Capacity counts, not size, since a spare buffer holds its memory even when empty. The timestamp
// column stands for all seven: room for 1000 rows counts as 56000 bytes.
qint64 HistoryTextCache::bytesOf(const Page &page)
{
    return qint64(page.text.capacity()) + qint64(page.samples.timestamp.capacity()) * 7 * qint64(sizeof(double))
           + qint64(page.begin.capacity() + page.end.capacity()) * qint64(sizeof(int));
}

// The caller holds m_mutex; it is not recursive, so locking it here again would go wrong.
qint64 HistoryTextCache::keptBytesLocked() const
{
    qint64 bytes = 0;
    for (const PagePtr &page : m_pages)
        bytes += bytesOf(*page);
    for (const PagePtr &page : m_retired)
        bytes += bytesOf(*page);
    return bytes;
}

qint64 HistoryTextCache::keptBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return keptBytesLocked();
}

int HistoryTextCache::keptPages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pages.size();
}

int HistoryTextCache::lastCopiedRows() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastCopied;
}

void HistoryTextCache::appendRowChunk(QByteArray &out, Kind kind, int format, const TACandles &samples, int i,
                                      bool newestOfPage, double lastBarTime, double lastBarVolume)
{
    char row[CandleResponder::maxRowBytes];
    const int size = kind == Candles
                         ? CandleResponder::writeRow(row, samples, i, newestOfPage, lastBarTime, lastBarVolume, format)
                         : TickResponder::writeRow(row, samples, i, format);
    appendChunk(out, row, size);
}

// A value that a row's text shows must be compared here, or stale text would be copied after it
// changed. Ticks compare high and low alone.
bool HistoryTextCache::sameRow(Kind kind, const TACandles &a, int i, const TACandles &b, int k)
{
    if (sampleTime(a.timestamp.at(i)) != sampleTime(b.timestamp.at(k)))
        return false;
    if (kind == Ticks)
        return sameBits(a.high.at(i), b.high.at(k)) && sameBits(a.low.at(i), b.low.at(k));
    return sameBits(a.open.at(i), b.open.at(k)) && sameBits(a.high.at(i), b.high.at(k))
           && sameBits(a.low.at(i), b.low.at(k)) && sameBits(a.close.at(i), b.close.at(k))
           && sameBits(a.volume.at(i), b.volume.at(k));
}

// The binary search needs timestamps that ascend from row 0. Where several ticks share a
// millisecond it lands on the first of them; if that one differs, the row is formatted again,
// which costs time but not correctness.
int HistoryTextCache::findRow(const Page &page, const TACandles &samples, int i, int hint)
{
    const qint64 time = sampleTime(samples.timestamp.at(i));
    int k = hint;
    if (k < 0 || k >= page.rows || sampleTime(page.samples.timestamp.at(k)) != time) {
        const double *first = page.samples.timestamp.constData();
        const double *last = first + page.rows;
        const double *it = std::lower_bound(first, last, time, [](double t, qint64 wanted) { return sampleTime(t) < wanted; });
        if (it == last)
            return -1;
        k = int(it - first);
    }
    // The page's newest row carries the last-bar members: its text is not a plain row's.
    if (k == page.rows - 1)
        return -1;
    return sameRow(page.kind, samples, i, page.samples, k) ? k : -1;
}

// A count of one means the list alone holds the page: a pageText() still copying from it would
// hold another. The page leaves the list, so no second caller can get it.
HistoryTextCache::PagePtr HistoryTextCache::takeSpare()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < m_retired.size(); ++i) {
        // Nobody reads the page any more and no answer holds its text.
        if (m_retired.at(i).use_count() == 1 && m_retired.at(i)->text.isDetached())
            return m_retired.takeAt(i);
    }
    return std::make_shared<Page>();
}

QByteArray HistoryTextCache::pageText(Kind kind, int format, const TACandles &samples, int rows, double lastBarTime,
                                      double lastBarVolume, const QByteArray &tail)
{
    // Holding the pointers keeps takeSpare() in another thread from refilling a page that is
    // retired while it is read here.
    QList<PagePtr> kept;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const PagePtr &page : qAsConst(m_pages)) {
            if (page->kind == kind && page->format == format)
                kept.append(page);
        }
    }

    PagePtr page = takeSpare();
    page->kind = kind;
    page->format = format;
    page->rows = rows;
    page->samples = samples;
    page->begin.resize(rows);
    page->end.resize(rows);
    QByteArray &text = page->text;
    // Room for this page's rows at the size rows took last time: a small page never takes the
    // room of a large one.
    qint64 room = qint64(rows) * (kind == Candles ? candleRowBytes : tickRowBytes);
    if (!kept.isEmpty() && kept.first()->rows > 0)
        room = std::max(room, qint64(rows) * kept.first()->text.size() / kept.first()->rows);
    // For 1000 candles the estimate is 120000 bytes; if the latest matching page took 140 a row,
    // it becomes 140000. Reserving comes before resize(0), which in Qt 5 may otherwise give the
    // buffer away.
    text.reserve(int(std::min<qint64>(room + tail.size() + 256, std::numeric_limits<int>::max() / 2)));
    text.resize(0);

    int copied = 0;
    const Page *source = nullptr;
    const Page *mostCopiedFrom = nullptr;
    int mostCopied = 0;
    int hint = -1;
    int i = rows - 1;
    while (i >= 0) {
        // A stretch of rows a kept page has, in the same order, copied at once.
        int k = -1;
        // The newest row is always formatted, since for candles it carries the last-bar members.
        if (i < rows - 1) {
            if (source)
                k = findRow(*source, samples, i, hint);
            if (k < 0) {
                source = nullptr;
                for (const PagePtr &candidate : qAsConst(kept)) {
                    k = findRow(*candidate, samples, i, -1);
                    if (k >= 0) {
                        source = candidate.get();
                        break;
                    }
                }
            }
        }
        if (k < 0) {
            page->begin[i] = text.size();
            appendRowChunk(text, kind, format, samples, i, i == rows - 1, lastBarTime, lastBarVolume);
            page->end[i] = text.size();
            --i;
            continue;
        }
        int last = i; // the stretch runs from row i down to row `last`
        int lastK = k;
        // Both indexes move towards older rows, so the kept page's newest row, already refused by
        // findRow(), cannot slip into a stretch.
        while (last > 0 && lastK > 0 && sameRow(kind, samples, last - 1, source->samples, lastK - 1)) {
            --last;
            --lastK;
        }
        // Text runs newest first, so the stretch begins with row k and ends with the older row
        // lastK.
        const int from = source->begin.at(k);
        const int to = source->end.at(lastK);
        // If row k begins at 400 in the source and 250 bytes are written here, the offset is -150:
        // a chunk from 520 there begins at 370 here.
        const int offset = text.size() - from;
        text.append(source->text.constData() + from, to - from);
        for (int r = i; r >= last; --r) {
            const int sourceRow = k - (i - r);
            page->begin[r] = source->begin.at(sourceRow) + offset;
            page->end[r] = source->end.at(sourceRow) + offset;
        }
        const int stretch = i - last + 1;
        copied += stretch;
        // The longest single stretch decides, not the sum: in 1000 rows two stretches of 400 do
        // not retire their page, one of 500 does.
        if (stretch > mostCopied) {
            mostCopied = stretch;
            mostCopiedFrom = source;
        }
        hint = lastK - 1;
        i = last - 1;
    }
    // Added after the row ends are noted, so a later copy of rows never takes the tail along.
    text += tail;
    // Shares its data with the page, which keeps takeSpare() from reusing the buffer while the
    // answer holds it.
    const QByteArray result = text;

    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastCopied = copied;
    auto retire = [this](int index) {
        m_retired.prepend(m_pages.takeAt(index));
        while (m_retired.size() > maxRetired)
            m_retired.removeLast();
    };
    // The page most of this one came from is superseded by it.
    if (mostCopiedFrom && mostCopied * 2 >= rows) {
        // Another thread may have removed the page since the snapshot; then nothing is found and
        // nothing is retired.
        for (int j = 0; j < m_pages.size(); ++j) {
            if (m_pages.at(j).get() == mostCopiedFrom) {
                retire(j);
                break;
            }
        }
    }
    // A page of 63 rows is never copied from; it joins the spares for its buffer alone.
    if (rows >= minKeptRows)
        m_pages.prepend(std::move(page));
    else
        m_retired.prepend(std::move(page));
    while (m_pages.size() > m_maxPages)
        retire(m_pages.size() - 1);
    while (m_retired.size() > maxRetired)
        m_retired.removeLast();
    // Within the bytes: spare buffers go first, then the oldest pages; a page larger than the
    // whole allowance is not kept at all.
    qint64 bytes = keptBytesLocked();
    while (bytes > m_maxBytes && !m_retired.isEmpty()) {
        bytes -= bytesOf(*m_retired.constLast());
        m_retired.removeLast();
    }
    // The new page stands in front, so it is the last to go.
    while (bytes > m_maxBytes && !m_pages.isEmpty()) {
        bytes -= bytesOf(*m_pages.constLast());
        m_pages.removeLast();
    }
    return result;
}

} // namespace web
} // namespace hvapi
