#pragma once

#include <qwt_plot_magnifier.h>

// Zooms with Ctrl and the wheel and with the plus and minus keys ("=" counts as "+"). The time
// axis zooms about its right end so the newest bars stay in place; value axes about their centre.
class PlotMagnifier : public QwtPlotMagnifier
{
    Q_OBJECT
public:
    explicit PlotMagnifier(QWidget *canvas);
    ~PlotMagnifier() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void rescale(double factor) override;
};
