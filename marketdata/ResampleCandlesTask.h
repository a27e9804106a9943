#pragma once

#include "marketdata/ResampleTask.h"

namespace haverlund {
namespace forexconnect {

// Resamples bars to an interval (see ResampleTask).
class ResampleCandlesTask : public ResampleTask
{
    Q_OBJECT

public:
    explicit ResampleCandlesTask(QObject *parent = nullptr);
};

} // namespace forexconnect
} // namespace haverlund
