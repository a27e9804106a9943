/*
 * Supplies resampleTicks as the function; running it and reporting the result are left to
 * ResampleTask.
 */
#include "marketdata/ResampleTicksTask.h"

#include "marketdata/CandleResampling.h"

namespace haverlund {
namespace brokerconnect {

ResampleTicksTask::ResampleTicksTask(QObject *parent) : ResampleTask(&resampleTicks, parent) {}

} // namespace brokerconnect
} // namespace haverlund
