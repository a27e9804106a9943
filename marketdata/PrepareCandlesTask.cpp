/*
 * Parses a market-data snapshot into candles or ticks and resamples it if asked, inline for small
 * answers and on the pool for large ones. Whichever way run takes, the result ends in
 * onResamplingFinished, which emits the signals. Request id, flags and last-bar values wait in
 * members until then, so one object serves one run at a time.
 */
#include "marketdata/PrepareCandlesTask.h"

#include "marketdata/CandleParsing.h"
#include "marketdata/CandleResampling.h"
#include "marketdata/ResampleCandlesTask.h"
#include "marketdata/ResampleTicksTask.h"

#include "platform/brokerconnect/IBCResponseReaders.h"

#include <QtConcurrent>

namespace haverlund {
namespace brokerconnect {

PrepareCandlesTask::PrepareCandlesTask(QObject *parent) : QObject(parent)
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &PrepareCandlesTask::onFinished);
}

PrepareCandlesTask::~PrepareCandlesTask() = default;

void PrepareCandlesTask::run(IBCMarketDataSnapshotResponseReader *reader, HistoricalOffer::Price side,
                             QString reqId, QString timeFrame, bool resample, bool includeWeekends)
{
    m_bars = reader && reader->isBar();
    m_timeFrame = timeFrame;
    m_resample = resample;
    m_includeWeekends = includeWeekends;
    m_reqId = reqId;
    if (!reader) {
        onResamplingFinished({});
        return;
    }

    if (reader->size() < PoolThreshold) {
        if (m_bars) {
            m_lastBarTime = lastBarTimeOf(reader);
            QSharedPointer<TACandles> series = candlesFromReader(reader, side);
            m_lastBarVolume = reader->getLastBarVolume();
            handOn(series);
        } else {
            handOn(ticksFromReader(reader, side));
        }
        return;
    }

    // The pool thread reads through its own reference while this one may read the
    // last-bar volume: the reader allows concurrent reads.
    m_reader = BCPtr<IBCMarketDataSnapshotResponseReader>::retain(reader);
    // Parsed and resampled in one go: one trip to the pool and back, not two.
    const bool bars = m_bars;
    // The lambda captures copies and its own reader reference, not this, so the pool thread
    // touches no member.
    m_watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [r = m_reader, side, bars, resample,
                                                                        timeFrame, includeWeekends] {
        QSharedPointer<TACandles> series = bars ? candlesFromReader(r.get(), side) : ticksFromReader(r.get(), side);
        if (!resample || !series)
            return series;
        return bars ? resampleCandles(series, timeFrame, includeWeekends)
                    : resampleTicks(series, timeFrame, includeWeekends);
    }));
    // The watcher reports the end through this thread's event loop, so these values are set before
    // onFinished runs, even if the pool finishes first.
    if (m_bars) {
        m_lastBarTime = lastBarTimeOf(reader);
        m_lastBarVolume = reader->getLastBarVolume();
    }
}

void PrepareCandlesTask::onFinished()
{
    m_reader = nullptr;
    onResamplingFinished(m_watcher.result());
}

void PrepareCandlesTask::handOn(QSharedPointer<TACandles> series)
{
    if (!m_resample || !series) {
        onResamplingFinished(series);
        return;
    }
    // The cast gives both branches of the conditional one type; pointers to two different derived
    // classes have none in common.
    ResampleTask *task = m_bars ? static_cast<ResampleTask *>(new ResampleCandlesTask) : new ResampleTicksTask;
    // Both connections come before run, so that signals emitted during it are not lost.
    connect(task, &ResampleTask::requestFinished, this, &PrepareCandlesTask::onResamplingFinished);
    connect(task, &ResampleTask::finished, task, &QObject::deleteLater);
    task->run(series, m_timeFrame, m_includeWeekends);
}

void PrepareCandlesTask::onResamplingFinished(QSharedPointer<TACandles> samples)
{
    // A null series, such as the one passed on for a null reader, counts as a failure just like an
    // empty one.
    if (samples && !samples->isEmpty())
        emit requestFinished(m_reqId, samples, m_lastBarTime, m_lastBarVolume);
    else
        emit requestFailed(m_reqId, 1);
    emit finished();
}

} // namespace brokerconnect
} // namespace haverlund
