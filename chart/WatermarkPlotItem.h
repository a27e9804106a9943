#pragma once

#include <qwt_plot_textlabel.h>

// The large faint text behind the chart.
class WatermarkPlotItem : public QwtPlotTextLabel
{
public:
    enum { Rtti = 1104 };
    WatermarkPlotItem() = default;
    int rtti() const override { return Rtti; }
};
