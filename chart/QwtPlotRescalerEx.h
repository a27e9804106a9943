#pragma once

#include <QSize>
#include <qwt_plot_rescaler.h>

// Rescales from the canvas size it saw last, not from the old size the widget system reports.
class QwtPlotRescalerEx : public QwtPlotRescaler
{
public:
    QwtPlotRescalerEx(QWidget *canvas, int referenceAxis, QwtPlotRescaler::RescalePolicy policy);

protected:
    void canvasResizeEvent(QResizeEvent *event) override;

private:
    QSize m_lastSize;
};
