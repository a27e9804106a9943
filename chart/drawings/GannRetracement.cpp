/*
 * Reuses the whole of Fib with another type, key and set of levels.
 */
#include "chart/drawings/GannRetracement.h"

#include "chart/drawings/DrawingType.h"

namespace drawingobjects {

QVector<StyledLevel> GannRetracement::defaultGannLevels()
{
    QVector<StyledLevel> levels = styledLevels({0.0, 0.25, 0.5, 0.75, 1.0});
    // The exact comparison holds because 0.5 has an exact binary form.
    for (StyledLevel &level : levels)
        level.enabled = level.value == 0.5;
    return levels;
}

GannRetracement::GannRetracement()
{
    // Replaces the Fibonacci levels that the base constructor has already set.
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
