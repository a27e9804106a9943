#include "marketdata/ResampleTicksTask.h"

#include "marketdata/CandleResampling.h"

namespace haverlund {
namespace forexconnect {

ResampleTicksTask::ResampleTicksTask(QObject *parent) : ResampleTask(&resampleTicks, parent) {}

} // namespace forexconnect
} // namespace haverlund
