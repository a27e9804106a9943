#pragma once

#include "chart/AbstractBarData.h"

// The bars as they are.
class CandlestickData : public AbstractBarData
{
public:
    CandlestickData() = default;
    void setSamples(QSharedPointer<TACandles> samples) override;
};
