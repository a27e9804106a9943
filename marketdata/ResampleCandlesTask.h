#pragma once

#include "marketdata/ResampleTask.h"

namespace haverlund {
namespace brokerconnect {

// Resamples bars to an interval (see ResampleTask).
class ResampleCandlesTask : public ResampleTask
{
    Q_OBJECT

public:
    explicit ResampleCandlesTask(QObject *parent = nullptr);
};

} // namespace brokerconnect
} // namespace haverlund
