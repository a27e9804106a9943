#pragma once

#include <qwt_scale_draw.h>

#include <QString>
#include <QVector>

// Labels bar i of a bar chart with the i-th name (no ticks).
class BarChartScaleDraw : public QwtScaleDraw
{
public:
    explicit BarChartScaleDraw(const QVector<QString> &names);

    QwtText label(double value) const override;

    // The bar a scale value stands for: rounded to the nearest integer, halves upward.
    static int barIndex(double value);

private:
    QVector<QString> m_names;
};
