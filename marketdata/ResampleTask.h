#pragma once

#include "marketdata/TACandles.h"

#include <QFutureWatcher>
#include <QObject>
#include <QSharedPointer>

namespace haverlund {
namespace brokerconnect {

// Resamples a series to an interval with the given function: in the calling thread below 100
// rows, else on the global thread pool. Reports once (requestFinished, then finished) on its
// own thread. ResampleCandlesTask and ResampleTicksTask pick the function.
class ResampleTask : public QObject
{
    Q_OBJECT

public:
    using Resample = QSharedPointer<TACandles> (*)(QSharedPointer<TACandles> samples, QString resolution,
                                                   bool includeWeekends);

    static constexpr int PoolThreshold = 100;

signals:
    void requestFinished(QSharedPointer<TACandles> samples);
    void finished();

public slots:
    void run(QSharedPointer<TACandles> samples, QString resolution, bool includeWeekends);
    void onFinished();

protected:
    ResampleTask(Resample resample, QObject *parent);

private:
    Resample m_resample;
    QFutureWatcher<QSharedPointer<TACandles>> m_watcher;
};

} // namespace brokerconnect
} // namespace haverlund
