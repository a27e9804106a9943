#include "marketdata/ResampleCandlesTask.h"

#include "marketdata/CandleResampling.h"

#include <QtConcurrent>

namespace haverlund {
namespace forexconnect {

ResampleCandlesTask::ResampleCandlesTask(QObject *parent) : QObject(parent)
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &ResampleCandlesTask::onFinished);
}

void ResampleCandlesTask::run(QSharedPointer<TACandles> samples, QString resolution, bool includeWeekends)
{
    if (!samples || samples->size() < PoolThreshold) {
        emit requestFinished(resampleCandles(samples, resolution, includeWeekends));
        emit finished();
        return;
    }
    m_watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &resampleCandles, samples, resolution,
                                          includeWeekends));
}

void ResampleCandlesTask::onFinished()
{
    emit requestFinished(m_watcher.result());
    emit finished();
}

} // namespace forexconnect
} // namespace haverlund
