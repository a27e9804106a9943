#pragma once

#include "marketdata/HistoricalOffer.h"
#include "marketdata/TACandles.h"

#include "platform/brokerconnect/BCPtr.h"

#include <QFutureWatcher>
#include <QObject>
#include <QSharedPointer>

class IBCMarketDataSnapshotResponseReader;

namespace haverlund {
namespace brokerconnect {

// Turns one snapshot answer into a series of the requested side, resampled to the requested
// interval when it was fetched finer. Answers of 300 rows or more are parsed and resampled on
// the global thread pool, in one task. Reports exactly once, on its own thread: requestFinished or requestFailed
// (code 1: no rows), then finished.
class PrepareCandlesTask : public QObject
{
    Q_OBJECT

public:
    explicit PrepareCandlesTask(QObject *parent = nullptr);
    ~PrepareCandlesTask() override;

    static constexpr int PoolThreshold = 300;

signals:
    void requestFinished(QString requestId, QSharedPointer<TACandles> samples, double lastBarTime,
                         double lastBarVolume);
    void requestFailed(QString requestId, int errorCode);
    void finished();

public slots:
    void run(IBCMarketDataSnapshotResponseReader *reader, HistoricalOffer::Price side, QString reqId,
             QString timeFrame, bool resample, bool includeWeekends);
    void onFinished();
    void onResamplingFinished(QSharedPointer<TACandles> samples);

private:
    void handOn(QSharedPointer<TACandles> series);

    QFutureWatcher<QSharedPointer<TACandles>> m_watcher;
    BCPtr<IBCMarketDataSnapshotResponseReader> m_reader;
    bool m_bars = false;
    QString m_timeFrame;
    bool m_resample = false;
    bool m_includeWeekends = false;
    QString m_reqId;
    double m_lastBarTime = 0;
    double m_lastBarVolume = 0;
};

} // namespace brokerconnect
} // namespace haverlund
