#include "marketdata/ResampleTicksTask.h"

#include "marketdata/CandleResampling.h"

#include <QtConcurrent>

namespace haverlund {
namespace forexconnect {

ResampleTicksTask::ResampleTicksTask(QObject *parent) : QObject(parent)
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &ResampleTicksTask::onFinished);
}

void ResampleTicksTask::run(QSharedPointer<TACandles> samples, QString resolution, bool includeWeekends)
{
    if (!samples || samples->size() < PoolThreshold) {
        emit requestFinished(resampleTicks(samples, resolution, includeWeekends));
        emit finished();
        return;
    }
    m_watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &resampleTicks, samples, resolution,
                                          includeWeekends));
}

void ResampleTicksTask::onFinished()
{
    emit requestFinished(m_watcher.result());
    emit finished();
}

} // namespace forexconnect
} // namespace haverlund
