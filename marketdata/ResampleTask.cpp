/*
 * Runs a resampling function directly for short series and on the global thread pool for longer
 * ones, and reports both ways through the same two signals.
 */
#include "marketdata/ResampleTask.h"

#include <QtConcurrent>

namespace haverlund {
namespace brokerconnect {

ResampleTask::ResampleTask(Resample resample, QObject *parent) : QObject(parent), m_resample(resample)
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &ResampleTask::onFinished);
}

void ResampleTask::run(QSharedPointer<TACandles> samples, QString resolution, bool includeWeekends)
{
    // 99 rows are handled here, 100 go to the pool. The direct path emits before run() returns, so
    // receivers have to be connected beforehand.
    if (!samples || samples->size() < PoolThreshold) {
        emit requestFinished(m_resample(samples, resolution, includeWeekends));
        emit finished();
        return;
    }
    m_watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), m_resample, samples, resolution,
                                          includeWeekends));
}

void ResampleTask::onFinished()
{
    emit requestFinished(m_watcher.result());
    emit finished();
}

} // namespace brokerconnect
} // namespace haverlund
