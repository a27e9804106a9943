#include "webapi/PriceHistoryResponder.h"

#include "marketdata/IPriceHistoryMediator.h"
#include "platform/qhttpserver/QHttpResponse.h"
#include "webapi/WebQueryRequestHandler.h"

#include <QTimerEvent>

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
constexpr int sliceBytes = 64 * 1024;
// Rows formatted in one pass of the event loop (some tens of microseconds).
constexpr int rowsPerPass = 500;
// Unsent output beyond which formatting waits for the client.
constexpr qint64 maxUnsentBytes = 64 * 1024;
constexpr int waitForClientMs = 5;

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
    const int rows = samples ? completeRows(*samples) : 0;
    m_pages.append(Page{samples, rows, rows - 1, lastBarTime, lastBarVolume, nextRequestId.isEmpty()});
    writePending();
}

void PriceHistoryResponder::writePending()
{
    m_writeTimer.stop();
    QHttpResponse *out = response();
    if (isFinished() || !out->isConnected())
        return;
    // Text is made no faster than the client takes it: a slow client holds pages, not their
    // text, and many answers at once never hold the event loop for long.
    if (out->pendingBytes() > maxUnsentBytes) {
        m_writeTimer.start(waitForClientMs, this);
        return;
    }
    if (m_row.capacity() < 256)
        m_row.reserve(256);
    if (m_slice.capacity() < sliceBytes + 512)
        m_slice.reserve(sliceBytes + 512);
    int budget = rowsPerPass;
    while (!m_pages.isEmpty() && budget > 0) {
        Page &page = m_pages.first();
        for (; page.next >= 0 && budget > 0; --page.next, --budget) {
            m_row.resize(0);
            appendRow(m_row, *page.samples, page.next, page.next == page.rows - 1, page.lastBarTime,
                      page.lastBarVolume);
            appendChunk(m_slice, m_row);
            if (m_slice.size() >= sliceBytes) {
                out->write(m_slice);
                m_slice.resize(0);
            }
        }
        if (page.next >= 0)
            break;
        const bool last = page.last;
        m_pages.removeFirst();
        if (last) {
            m_slice += lastChunk();
            out->end(m_slice);
            m_slice.resize(0);
            m_pages.clear();
            setFinished();
            return;
        }
    }
    if (!m_slice.isEmpty()) {
        out->write(m_slice);
        m_slice.resize(0);
    }
    if (!m_pages.isEmpty())
        m_writeTimer.start(0, this);
}

void PriceHistoryResponder::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_writeTimer.timerId()) {
        writePending();
        return;
    }
    BaseResponder::timerEvent(event);
}

void PriceHistoryResponder::onRequestFailed(QString requestId, QString error)
{
    if (isFinished() || requestId.isEmpty() || requestId != m_requestId)
        return;
    m_requestId.clear();
    setFinished();
    QHttpResponse *out = response();
    if (m_headersSent) {
        // No terminating chunk: the client must not take a cut history for a whole one.
        m_pages.clear();
        m_writeTimer.stop();
        out->abort();
        return;
    }
    WebQueryRequestHandler::writeError(out, errors::serviceUnavailable.code, errors::serviceUnavailable.status,
                                       error);
}

} // namespace web
} // namespace hvapi
