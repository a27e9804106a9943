/*
 * Turns scale values into bar names through a rounding that other scale classes can share.
 */
#include "reports/BarChartScaleDraw.h"

#include <cmath>

BarChartScaleDraw::BarChartScaleDraw(const QVector<QString> &names) : m_names(names)
{
    enableComponent(QwtScaleDraw::Ticks, false);
}

int BarChartScaleDraw::barIndex(double value)
{
    // Floor, since a plain cast would turn -0.6 into bar 0 instead of -1.
    return int(std::floor(value + 0.5));
}

QwtText BarChartScaleDraw::label(double value) const
{
    const int index = barIndex(value);
    if (index < 0 || index >= m_names.size())
        return QwtText();
    return QwtText(m_names.at(index), QwtText::AutoText);
}
