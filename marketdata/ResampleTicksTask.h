#pragma once

#include "marketdata/TACandles.h"

#include <QFutureWatcher>
#include <QObject>
#include <QSharedPointer>

namespace haverlund {
namespace forexconnect {

// Resamples ticks to an interval: in the calling thread below 100 rows, else on the global
// thread pool. Reports once (requestFinished, then finished) on its own thread.
class ResampleTicksTask : public QObject
{
    Q_OBJECT

public:
    explicit ResampleTicksTask(QObject *parent = nullptr);

    static constexpr int PoolThreshold = 100;

signals:
    void requestFinished(QSharedPointer<TACandles> samples);
    void finished();

public slots:
    void run(QSharedPointer<TACandles> samples, QString resolution, bool includeWeekends);
    void onFinished();

private:
    QFutureWatcher<QSharedPointer<TACandles>> m_watcher;
};

} // namespace forexconnect
} // namespace haverlund
