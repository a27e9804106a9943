#pragma once

#include "chart/drawings/ElliottWave.h"

namespace drawingobjects {

// The corrective wave: four points lettered as three waves.
class ElliottCorrectiveWave : public ElliottWave
{
public:
    ElliottCorrectiveWave();

    int drawingType() const override;
    QString key() const override;
    int anchorCount() const override;
    QStringList labelsOfDegree(int degree) const override;
};

} // namespace drawingobjects
