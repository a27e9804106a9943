#pragma once

#include <qwt_date.h>
#include <qwt_date_scale_draw.h>

#include <QString>
#include <QVector>

// Labels bar i of a bar chart with the i-th date (QwtDate::toDouble form), in the format of
// the grouping's interval.
class BarChartDateScaleDraw : public QwtDateScaleDraw
{
public:
    BarChartDateScaleDraw(const QVector<double> &dates, Qt::TimeSpec timeSpec);

    void setGrouping(QwtDate::IntervalType interval);
    QString labelFormat() const { return m_format; }

    QwtText label(double value) const override;

private:
    QVector<double> m_dates;
    QString m_format;
};
