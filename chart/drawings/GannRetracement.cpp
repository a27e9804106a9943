#include "chart/drawings/GannRetracement.h"

#include "chart/drawings/DrawingType.h"

namespace drawingobjects {

QVector<StyledLevel> GannRetracement::defaultGannLevels()
{
    QVector<StyledLevel> levels;
    for (double v : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        StyledLevel level;
        level.value = v;
        level.enabled = v == 0.5;
        levels.append(level);
    }
    return levels;
}

GannRetracement::GannRetracement()
{
    setLevels(defaultGannLevels());
}

int GannRetracement::drawingType() const
{
    return GannRetracementType;
}

QString GannRetracement::key() const
{
    return QStringLiteral("gann_retracement");
}

} // namespace drawingobjects
