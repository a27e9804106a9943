/*
 * Defaults that studies may override: styles are ignored, and size 0 gives last index -1.
 */
#include "chart/AbstractStudy.h"

AbstractStudy::~AbstractStudy() = default;

void AbstractStudy::setColorScheme(const ColorScheme &scheme)
{
    m_colorScheme = scheme;
}

void AbstractStudy::setStyle(int) {}

int AbstractStudy::lastIndex() const
{
    return size() - 1;
}
