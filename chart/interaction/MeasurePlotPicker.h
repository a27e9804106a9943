#pragma once

#include "chart/interaction/PlotPicker.h"

// The measure tool: a dragged line whose tracker reads the distance from its start in bars and
// price points, the change in percent and the slope in points per minute.
class MeasurePlotPicker : public PlotPicker
{
    Q_OBJECT
public:
    MeasurePlotPicker(int xAxis, int yAxis, QWidget *canvas);
    ~MeasurePlotPicker() override;

    // The tracker's text for a pointer position when the measure starts at `from`.
    QString measureText(const QPointF &from, const QPointF &pos) const;

protected:
    QwtText trackerTextF(const QPointF &pos) const override;
};
