#include "webapi/PriceHistoryResponder.h"

#include "marketdata/IPriceHistoryMediator.h"
#include "platform/qhttpserver/QHttpResponse.h"
#include "webapi/WebQueryRequestHandler.h"

#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace hvapi {
namespace web {

qint64 sampleTime(double msecs)
{
    if (!std::isfinite(msecs) || std::fabs(msecs) >= 9.2e18)
        return 0;
    return qint64(msecs);
}

namespace {
// Unsent output beyond which the next page waits.
constexpr qint64 maxUnsentBytes = 16 * 1024;

// Rows present in every column; a ragged page is never read past its shortest column.
int completeRows(const TACandles &samples)
{
    return std::min({samples.open.size(), samples.high.size(), samples.low.size(), samples.close.size(),
                     samples.volume.size(), samples.openInterest.size(), samples.timestamp.size()});
}
} // namespace

QString PriceHistoryResponder::request(hvdata::IPriceHistoryMediator *mediator, const Query &query, int deliveredAtTo)
{
    if (!mediator)
        return QString();
    return mediator->requestDefaultFeedHistory(query.instrument, query.interval, query.from, query.to, query.count,
                                               query.includeWeekends, query.side, deliveredAtTo);
}

PriceHistoryResponder::PriceHistoryResponder(QHttpResponse *response, const QString &requestId)
    : BaseResponder(response), m_requestId(requestId)
{
    connect(&m_formatter, &QFutureWatcherBase::finished, this, &PriceHistoryResponder::onPageFormatted);
}

PriceHistoryResponder::~PriceHistoryResponder()
{
    if (m_mediator && !m_requestId.isEmpty())
        m_mediator->cancelRequest(m_requestId);
}

void PriceHistoryResponder::setPriceHistoryMediator(hvdata::IPriceHistoryMediator *mediator)
{
    m_mediator = mediator;
}

void PriceHistoryResponder::setTextCache(std::shared_ptr<HistoryTextCache> cache)
{
    m_cache = std::move(cache);
}

void PriceHistoryResponder::setQuery(const Query &query)
{
    m_query = query;
}

int PriceHistoryResponder::heldRows() const
{
    int rows = (m_formatting ? m_formattingRows : 0) + (m_hasReady ? m_readyRows : 0);
    for (const Page &page : m_pages)
        rows += page.rows;
    return rows;
}

void PriceHistoryResponder::onRequestFinished(QString requestId, QSharedPointer<TACandles> samples,
                                              QString nextRequestId, double lastBarTime, double lastBarVolume)
{
    if (isFinished() || requestId.isEmpty() || requestId != m_requestId)
        return;
    m_requestId = nextRequestId;
    if (!m_headersSent) {
        QHttpResponse *out = response();
        out->setHeader(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
        out->setHeader(QStringLiteral("Transfer-Encoding"), QStringLiteral("chunked"));
        out->writeHead(200);
        m_headersSent = true;
    }
    Page page;
    if (samples) {
        // A copy of the columns shares their data: another receiver of the same page that
        // changes it changes its own copy, never what the pool thread reads.
        page.samples = *samples;
        page.rows = completeRows(page.samples);
    }
    page.lastBarTime = lastBarTime;
    page.lastBarVolume = lastBarVolume;
    page.last = nextRequestId.isEmpty();
    noteOldest(page);
    m_pages.append(page);
    // One page held alone is the one being written, however large: the client is behind only
    // when pages wait behind it.
    const int heldPages = m_pages.size() + (m_formatting || m_hasReady ? 1 : 0);
    if (!page.last && heldPages > 1 && heldRows() > maxHeldRows)
        pause();
    formatNext();
}

void PriceHistoryResponder::noteOldest(const Page &page)
{
    if (page.rows == 0)
        return;
    const qint64 oldest = sampleTime(page.samples.timestamp.at(0));
    int count = 0;
    while (count < page.rows && sampleTime(page.samples.timestamp.at(count)) == oldest)
        ++count;
    // Ticks of one millisecond may straddle two pages.
    if (m_acceptedRows > 0 && oldest == m_oldestTime)
        m_oldestCount += count;
    else
        m_oldestCount = count;
    m_oldestTime = oldest;
    m_acceptedRows += page.rows;
}

void PriceHistoryResponder::pause()
{
    // The feed has asked for the next page already: cancelled, and asked again from the
    // oldest row taken once the client has caught up. Only a range pages on; an answer of a
    // count alone is never held beyond the bound.
    if (m_query.instrument.isEmpty() || !m_query.from.isValid() || !m_mediator || m_requestId.isEmpty()
        || m_acceptedRows == 0)
        return;
    m_mediator->cancelRequest(m_requestId);
    m_requestId.clear();
    m_paused = true;
}

void PriceHistoryResponder::resume()
{
    QHttpResponse *out = response();
    if (!m_paused || isFinished() || m_formatting || m_hasReady || !m_pages.isEmpty() || !out->isConnected())
        return;
    if (waitsForDrain(out))
        return;
    m_paused = false;
    // Nothing older is wanted; ticks of the start's millisecond may still come.
    const qint64 from = m_query.from.toMSecsSinceEpoch();
    if (m_oldestTime < from || (m_oldestTime == from && kind() == HistoryTextCache::Candles)) {
        endAnswer();
        return;
    }
    Query rest = m_query;
    rest.to = QDateTime::fromMSecsSinceEpoch(m_oldestTime, Qt::UTC);
    const QString id = request(m_mediator, rest, m_oldestCount);
    if (id.isEmpty()) {
        // The rest cannot be had: the client must not take a cut history for a whole one.
        setFinished();
        out->abort();
        return;
    }
    m_requestId = id;
}

void PriceHistoryResponder::endAnswer()
{
    m_pages.clear();
    setFinished();
    QHttpResponse *out = response();
    out->writeChunks(lastChunk(), true);
    out->end();
}

QByteArray PriceHistoryResponder::pageText(const std::shared_ptr<HistoryTextCache> &cache,
                                           HistoryTextCache::Kind kind, int format, const Page &page)
{
    const QByteArray tail = page.last ? lastChunk() : QByteArray();
    if (cache)
        return cache->pageText(kind, format, page.samples, page.rows, page.lastBarTime, page.lastBarVolume, tail);
    HistoryTextCache once(1);
    return once.pageText(kind, format, page.samples, page.rows, page.lastBarTime, page.lastBarVolume, tail);
}

void PriceHistoryResponder::formatNext()
{
    if (isFinished() || m_formatting || m_hasReady)
        return;
    if (m_pages.isEmpty()) {
        resume();
        return;
    }
    const Page page = m_pages.takeFirst();
    const HistoryTextCache::Kind kind = this->kind();
    const int format = dateTimeFormat();
    if (page.rows < poolRows) {
        hold(pageText(m_cache, kind, format, page), page.rows, page.last);
        return;
    }
    m_formatting = true;
    m_formattingLast = page.last;
    m_formattingRows = page.rows;
    m_formatter.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [cache = m_cache, kind, format, page] {
        return pageText(cache, kind, format, page);
    }));
}

void PriceHistoryResponder::onPageFormatted()
{
    if (!m_formatting)
        return;
    m_formatting = false;
    if (isFinished())
        return;
    hold(m_formatter.result(), m_formattingRows, m_formattingLast);
}

void PriceHistoryResponder::hold(const QByteArray &text, int rows, bool last)
{
    m_ready = text;
    m_readyRows = rows;
    m_readyLast = last;
    m_hasReady = true;
    writeReady();
}

bool PriceHistoryResponder::waitsForDrain(QHttpResponse *out)
{
    if (out->pendingBytes() <= maxUnsentBytes)
        return false;
    // drained() comes back to onDrained().
    if (!m_drainConnected) {
        connect(out, &QHttpResponse::drained, this, &PriceHistoryResponder::onDrained);
        m_drainConnected = true;
    }
    return true;
}

void PriceHistoryResponder::onDrained()
{
    if (m_hasReady)
        writeReady();
    else
        formatNext();
}

void PriceHistoryResponder::writeReady()
{
    QHttpResponse *out = response();
    if (!m_hasReady || isFinished() || !out->isConnected())
        return;
    // The next page once the last has gone to the network (a head or a few bytes may wait).
    if (waitsForDrain(out))
        return;
    // Handed over whole: the connection holds the text (shared, not copied) until the network
    // has taken it.
    const QByteArray text = m_ready;
    m_ready.clear();
    m_readyRows = 0;
    m_hasReady = false;
    // The text is whole chunks framed here: the connection need not read it through.
    if (m_readyLast) {
        m_pages.clear();
        setFinished();
        out->writeChunks(text, true);
        out->end();
        return;
    }
    out->writeChunks(text, false);
    formatNext();
}

void PriceHistoryResponder::onRequestFailed(QString requestId, QString error)
{
    if (isFinished() || requestId.isEmpty() || requestId != m_requestId)
        return;
    // Nothing more in the range after the pages so far: the history has ended, and what is
    // still held goes out before the end.
    if (m_headersSent && hvdata::IPriceHistoryMediator::isNoDataError(error)) {
        onRequestFinished(requestId, QSharedPointer<TACandles>(), QString(), 0, 0);
        return;
    }
    m_requestId.clear();
    setFinished();
    m_pages.clear();
    m_ready.clear();
    m_hasReady = false;
    m_paused = false;
    QHttpResponse *out = response();
    if (m_headersSent) {
        // No terminating chunk: the client must not take a cut history for a whole one.
        out->abort();
        return;
    }
    WebQueryRequestHandler::writeError(out, errors::serviceUnavailable.code, errors::serviceUnavailable.status,
                                       error);
}

} // namespace web
} // namespace hvapi
