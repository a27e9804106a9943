/*
 * Turns live price updates, heartbeats and the final disconnect message into chunks on one open
 * response. setInstruments() sets the filter and starts the timer, so the heartbeat interval has
 * to be set before it. Once disconnectClient() marks the answer finished, later updates and
 * heartbeats write nothing.
 */
#include "webapi/PriceStreamResponder.h"

#include "platform/qhttpserver/QHttpResponse.h"
#include "webapi/PriceJsonCache.h"
#include "webapi/StreamQuota.h"

#include <QDateTime>
#include <QTimerEvent>

namespace hvapi {
namespace web {

PriceStreamResponder::PriceStreamResponder(QHttpResponse *response) : BaseResponder(response)
{
    // The timer only emits the signal; this connection does the writing.
    connect(this, &PriceStreamResponder::heartbeat, this, &PriceStreamResponder::writeHeartbeat);
}

PriceStreamResponder::~PriceStreamResponder()
{
    releaseQuota();
}

void PriceStreamResponder::setInstruments(const QStringList &instruments)
{
    m_instrumentList = instruments;
    m_instruments = QSet<QString>(instruments.begin(), instruments.end());
    // A second call replaces the running timer, so one heartbeat runs at a time.
    stopHeartbeat();
    if (!isFinished())
        m_heartbeatTimerId = startTimer(m_heartbeatIntervalMs, Qt::CoarseTimer);
}

void PriceStreamResponder::setJsonCache(std::shared_ptr<PriceJsonCache> cache)
{
    m_cache = std::move(cache);
}

void PriceStreamResponder::holdQuota(std::shared_ptr<StreamQuota> quota)
{
    // Gives back a place held before. The new one must be taken already: this class only ever
    // releases.
    releaseQuota();
    m_quota = std::move(quota);
}

void PriceStreamResponder::releaseQuota()
{
    if (m_quota) {
        m_quota->release();
        // The reset keeps the destructor from giving the same place back twice after
        // disconnectClient().
        m_quota.reset();
    }
}

void PriceStreamResponder::stopHeartbeat()
{
    if (m_heartbeatTimerId) {
        killTimer(m_heartbeatTimerId);
        m_heartbeatTimerId = 0;
    }
}

void PriceStreamResponder::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_heartbeatTimerId && m_heartbeatTimerId) {
        emit heartbeat(QDateTime::currentMSecsSinceEpoch());
        return;
    }
    BaseResponder::timerEvent(event);
}

void PriceStreamResponder::onPriceUpdated(fx::DataFeed, hvdata::marketdata::PriceUpdate priceUpdate)
{
    if (isFinished())
        return;
    if (!m_instruments.isEmpty() && !m_instruments.contains(priceUpdate.symbol))
        return;
    QHttpResponse *out = response();
    if (!out->isConnected())
        return;
    if (m_cache) {
        out->write(m_cache->tickChunk(priceUpdate.symbol, priceUpdate.time, priceUpdate.bid, priceUpdate.ask,
                                      dateTimeFormat()));
    } else {
        out->write(chunk(PriceJsonCache::tickJson(priceUpdate.symbol, priceUpdate.time, priceUpdate.bid,
                                                  priceUpdate.ask, dateTimeFormat())));
    }
}

void PriceStreamResponder::writeHeartbeat(qlonglong msecs)
{
    if (isFinished())
        return;
    QByteArray json = "{\"heartbeat\":{\"time\":\"";
    appendTime(json, msecs, dateTimeFormat());
    json += "\"}}";
    response()->write(chunk(json));
}

void PriceStreamResponder::disconnectClient(qlonglong msecs)
{
    if (isFinished())
        return;
    stopHeartbeat();
    // Marked finished before the response ends, so a repeated shut-down or a late update returns
    // early and nothing follows the last chunk.
    setFinished();
    releaseQuota();
    QByteArray json = "{\"disconnect\":{\"time\":\"";
    appendTime(json, msecs, dateTimeFormat());
    json += "\"}}";
    QByteArray out = chunk(json);
    // The message and the closing chunk go out in one end() call.
    out += lastChunk();
    response()->end(out);
}

} // namespace web
} // namespace hvapi
