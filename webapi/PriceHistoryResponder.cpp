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
    m_pages.append(page);
    formatNext();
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
    if (isFinished() || m_formatting || m_hasReady || m_pages.isEmpty())
        return;
    const Page page = m_pages.takeFirst();
    const HistoryTextCache::Kind kind = this->kind();
    const int format = dateTimeFormat();
    if (page.rows < poolRows) {
        hold(pageText(m_cache, kind, format, page), page.last);
        return;
    }
    m_formatting = true;
    m_formattingLast = page.last;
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
    hold(m_formatter.result(), m_formattingLast);
}

void PriceHistoryResponder::hold(const QByteArray &text, bool last)
{
    m_ready = text;
    m_readyLast = last;
    m_hasReady = true;
    writeReady();
}

void PriceHistoryResponder::writeReady()
{
    QHttpResponse *out = response();
    if (!m_hasReady || isFinished() || !out->isConnected())
        return;
    // The next page once the last has gone to the network (a head or a few bytes may wait):
    // drained() comes back here.
    if (out->pendingBytes() > maxUnsentBytes) {
        if (!m_drainConnected) {
            connect(out, &QHttpResponse::drained, this, &PriceHistoryResponder::writeReady);
            m_drainConnected = true;
        }
        return;
    }
    // Handed over whole: the connection holds the text (shared, not copied) until the network
    // has taken it.
    const QByteArray text = m_ready;
    m_ready.clear();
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
    m_requestId.clear();
    setFinished();
    m_pages.clear();
    m_ready.clear();
    m_hasReady = false;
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
