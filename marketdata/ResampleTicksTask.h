#pragma once

#include "marketdata/ResampleTask.h"

namespace haverlund {
namespace brokerconnect {

// Resamples ticks to an interval (see ResampleTask).
class ResampleTicksTask : public ResampleTask
{
    Q_OBJECT

public:
    explicit ResampleTicksTask(QObject *parent = nullptr);
};

} // namespace brokerconnect
} // namespace haverlund
