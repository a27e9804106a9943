#include "marketdata/ResampleCandlesTask.h"

#include "marketdata/CandleResampling.h"

namespace haverlund {
namespace forexconnect {

ResampleCandlesTask::ResampleCandlesTask(QObject *parent) : ResampleTask(&resampleCandles, parent) {}

} // namespace forexconnect
} // namespace haverlund
