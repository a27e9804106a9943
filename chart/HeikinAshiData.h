#pragma once

#include "chart/AbstractBarData.h"

// Heikin-Ashi bars computed from the bars.
class HeikinAshiData : public AbstractBarData
{
public:
    HeikinAshiData() = default;
    void setSamples(QSharedPointer<TACandles> samples) override;
};
