#include "webapi/PriceHistoryResponder.h"

#include "marketdata/IPriceHistoryMediator.h"
#include "platform/qhttpserver/QHttpResponse.h"
#include "webapi/WebQueryRequestHandler.h"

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
constexpr int sliceBytes = 16 * 1024;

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
    QHttpResponse *out = response();
    if (!m_headersSent) {
        out->setHeader(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
        out->setHeader(QStringLiteral("Transfer-Encoding"), QStringLiteral("chunked"));
        out->writeHead(200);
        m_headersSent = true;
    }
    const int rows = samples ? completeRows(*samples) : 0;
    if (rows > 0) {
        // Rows go out in slices of a few kilobytes: the buffers stay small and reused rather
        // than one fresh allocation the size of the page.
        if (m_row.capacity() < 256)
            m_row.reserve(256);
        if (m_slice.capacity() < sliceBytes + 512)
            m_slice.reserve(sliceBytes + 512);
        for (int i = rows - 1; i >= 0; --i) {
            m_row.resize(0);
            appendRow(m_row, *samples, i, i == rows - 1, lastBarTime, lastBarVolume);
            appendChunk(m_slice, m_row);
            if (m_slice.size() >= sliceBytes || i == 0) {
                out->write(m_slice);
                m_slice.resize(0);
            }
        }
    }
    if (nextRequestId.isEmpty()) {
        out->end(lastChunk());
        setFinished();
    }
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
        out->abort();
        return;
    }
    WebQueryRequestHandler::writeError(out, errors::serviceUnavailable.code, errors::serviceUnavailable.status,
                                       error);
}

} // namespace web
} // namespace hvapi
