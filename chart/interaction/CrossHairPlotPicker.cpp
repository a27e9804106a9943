#include "chart/interaction/CrossHairPlotPicker.h"

#include "chart/interaction/CrossHairPickerMachine.h"

#include <QMouseEvent>
#include <QWidget>

CrossHairPlotPicker::CrossHairPlotPicker(int xAxis, int yAxis, QWidget *canvas)
    : QwtPlotPicker(xAxis, yAxis, canvas)
{
    setRubberBand(CrossRubberBand);
    canvas->setMouseTracking(true);
    setStateMachine(new CrossHairPickerMachine);
}

CrossHairPlotPicker::~CrossHairPlotPicker() = default;

void CrossHairPlotPicker::setDisabled(bool disable)
{
    // End the cross as the mouse leaving would: left active, it would come back at the point where
    // picking began, not under the mouse, until the next move.
    if (disable && isActive())
        end(true);
    setEnabled(!disable);
}

void CrossHairPlotPicker::doAppend(const QPoint &pos)
{
    if (!isActive())
        begin();
    append(pos);
}

void CrossHairPlotPicker::doMove(const QPoint &pos)
{
    move(pos);
}

void CrossHairPlotPicker::doEnd(bool ok)
{
    end(ok);
}

void CrossHairPlotPicker::doEnd()
{
    end(true);
}

void CrossHairPlotPicker::widgetMouseMoveEvent(QMouseEvent *event)
{
    if (!isActive()) {
        begin();
        append(event->pos());
    }
    QwtPlotPicker::widgetMouseMoveEvent(event);
}

void CrossHairPlotPicker::widgetLeaveEvent(QEvent *event)
{
    end(true);
    QwtPlotPicker::widgetLeaveEvent(event);
}

QwtText CrossHairPlotPicker::trackerTextF(const QPointF &) const
{
    return QwtText();
}
