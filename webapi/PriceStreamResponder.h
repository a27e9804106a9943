#pragma once

#include "webapi/BaseResponder.h"

#include "marketdata/DataFeed.h"
#include "marketdata/PriceUpdate.h"

#include <QSet>
#include <QStringList>

#include <memory>

namespace hvapi {
namespace web {

class PriceJsonCache;
class StreamQuota;

// Keeps a chunked answer open and writes each live price of the chosen instruments as one
// chunk, a heartbeat every 10 s and a disconnect message at shut-down.
class PriceStreamResponder : public BaseResponder
{
    Q_OBJECT

public:
    explicit PriceStreamResponder(QHttpResponse *response);
    ~PriceStreamResponder() override;

    // The filter (empty: every update) and the start of the heartbeat.
    void setInstruments(const QStringList &instruments);
    QStringList instruments() const { return m_instrumentList; }
    void setJsonCache(std::shared_ptr<PriceJsonCache> cache);
    // The stream's place in the server's quota, given back when the stream ends.
    void holdQuota(std::shared_ptr<StreamQuota> quota);
    void setHeartbeatInterval(int msecs) { m_heartbeatIntervalMs = msecs; }
    int heartbeatInterval() const { return m_heartbeatIntervalMs; }

signals:
    void heartbeat(qlonglong msecs);

public slots:
    void onPriceUpdated(fx::DataFeed dataFeed, hvdata::marketdata::PriceUpdate priceUpdate);
    void writeHeartbeat(qlonglong msecs);
    void disconnectClient(qlonglong msecs);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void stopHeartbeat();
    void releaseQuota();

    QStringList m_instrumentList;
    QSet<QString> m_instruments;
    std::shared_ptr<PriceJsonCache> m_cache;
    std::shared_ptr<StreamQuota> m_quota;
    int m_heartbeatTimerId = 0;
    int m_heartbeatIntervalMs = 10000;
};

} // namespace web
} // namespace hvapi
