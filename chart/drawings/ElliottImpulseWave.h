#pragma once

#include "chart/drawings/ElliottWave.h"

namespace drawingobjects {

// The impulse wave: six points numbered as five waves.
class ElliottImpulseWave : public ElliottWave
{
public:
    ElliottImpulseWave();

    int drawingType() const override;
    QString key() const override;
    int anchorCount() const override;
    QStringList labelsOfDegree(int degree) const override;
};

} // namespace drawingobjects
