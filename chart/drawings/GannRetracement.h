#pragma once

#include "chart/drawings/Fib.h"

namespace drawingobjects {

// A retracement at the Gann levels: halves and quarters, only the half shown at first.
class GannRetracement : public Fib
{
public:
    GannRetracement();

    int drawingType() const override;
    QString key() const override;
    static QVector<StyledLevel> defaultGannLevels();
};

} // namespace drawingobjects
