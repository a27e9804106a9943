/*
 * Supplies resampleCandles as the function; running it and reporting the result are left to
 * ResampleTask.
 */
#include "marketdata/ResampleCandlesTask.h"

#include "marketdata/CandleResampling.h"

namespace haverlund {
namespace brokerconnect {

ResampleCandlesTask::ResampleCandlesTask(QObject *parent) : ResampleTask(&resampleCandles, parent) {}

} // namespace brokerconnect
} // namespace haverlund
