#pragma once

#include "marketdata/TACandles.h"

#include <QByteArray>
#include <QList>
#include <QVector>

#include <memory>
#include <mutex>

namespace hvapi {
namespace web {

// The text of history pages already written, kept so that rows asked for again are copied
// rather than formatted again: clients poll for the latest few thousand candles, and between
// two polls only the newest rows change. A row is copied only when its time and every value
// it shows are bit for bit those of the row the text was made from, so an answer is the same
// bytes as one formatted afresh. The text buffers of pages no answer holds any more are used
// again, so that a poll neither formats nor takes fresh memory for what it repeats. What it
// keeps, text and columns of kept pages and the buffers waiting to be used again, stays within
// a number of bytes. Shared by the responders of a server; safe from any thread.
class HistoryTextCache
{
public:
    enum Kind { Candles, Ticks };

    explicit HistoryTextCache(int maxPages = 16, qint64 maxBytes = 8 * 1024 * 1024);

    // The chunks of a page, newest row first, the newest carrying the last-bar members
    // (candles); `tail` is appended (the last chunk of an answer). The page is kept for later
    // answers.
    QByteArray pageText(Kind kind, int format, const TACandles &samples, int rows, double lastBarTime,
                        double lastBarVolume, const QByteArray &tail = QByteArray());

    // One row's chunk, formatted.
    static void appendRowChunk(QByteArray &out, Kind kind, int format, const TACandles &samples, int i,
                               bool newestOfPage, double lastBarTime, double lastBarVolume);

    int keptPages() const;
    // What the kept pages and the buffers waiting to be used again take.
    qint64 keptBytes() const;
    // Rows of the last page made that were copied, for tests and benchmarks.
    int lastCopiedRows() const;

private:
    // A page as written: its columns (shared with the answer's page, never changed) and where
    // each row's chunk lies in its text, which runs newest first.
    struct Page
    {
        Kind kind = Candles;
        int format = 0;
        int rows = 0;
        TACandles samples;
        QVector<int> begin;
        QVector<int> end;
        QByteArray text;
    };
    using PagePtr = std::shared_ptr<Page>;

    // Whether row i of `a` and row k of `b` show the same text.
    static bool sameRow(Kind kind, const TACandles &a, int i, const TACandles &b, int k);
    // The row of a kept page that shows the same as row i, the page's newest row excepted;
    // -1 if none. `hint` is tried first.
    static int findRow(const Page &page, const TACandles &samples, int i, int hint);
    // A page to fill: one whose text no answer holds any more, or a new one.
    PagePtr takeSpare();
    static qint64 bytesOf(const Page &page);
    qint64 keptBytesLocked() const;

    const int m_maxPages;
    const qint64 m_maxBytes;
    mutable std::mutex m_mutex;
    QList<PagePtr> m_pages;   // most recent first
    QList<PagePtr> m_retired; // left the cache; their buffers are used again once free
    int m_lastCopied = 0;
};

} // namespace web
} // namespace hvapi
