/*
 * Labels bars by date: the scale value is rounded to a bar index, which picks the date to be
 * formatted.
 */
#include "reports/BarChartDateScaleDraw.h"

#include "reports/BarChartScaleDraw.h"

BarChartDateScaleDraw::BarChartDateScaleDraw(const QVector<double> &dates, Qt::TimeSpec timeSpec)
    : QwtDateScaleDraw(timeSpec)
    , m_dates(dates)
{
}

void BarChartDateScaleDraw::setGrouping(QwtDate::IntervalType interval)
{
    m_format = dateFormat(interval);
    // Qwt keeps finished labels, which would still show the old format.
    invalidateCache();
}

QwtText BarChartDateScaleDraw::label(double value) const
{
    const int index = BarChartScaleDraw::barIndex(value);
    if (index < 0 || index >= m_dates.size())
        return QwtText();
    return QwtText(QwtDate::toString(toDateTime(m_dates.at(index)), m_format, QwtDate::FirstThursday));
}
