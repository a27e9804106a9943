/*
 * Gives the base class a resize event whose old size is the new size of the event before, or an
 * invalid QSize the first time.
 */
#include "chart/QwtPlotRescalerEx.h"

#include <QResizeEvent>

QwtPlotRescalerEx::QwtPlotRescalerEx(QWidget *canvas, int referenceAxis, QwtPlotRescaler::RescalePolicy policy)
    : QwtPlotRescaler(canvas, referenceAxis, policy)
{
}

void QwtPlotRescalerEx::canvasResizeEvent(QResizeEvent *event)
{
    QResizeEvent built(event->size(), m_lastSize);
    m_lastSize = event->size();
    QwtPlotRescaler::canvasResizeEvent(&built);
}
