#include "chart/interaction/CrossHairPlotPicker.h"

#include "chart/interaction/CrossHairPickerMachine.h"

#include <QCursor>
#include <QEnterEvent>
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

void CrossHairPlotPicker::startAt(const QPoint &pos)
{
    begin();
    append(pos);
    // The point is reported as appended only, and a move to the same point reports nothing:
    // what follows the cross (the chart's data tip) would wait for the next move.
    Q_EMIT QwtPicker::moved(pos);
}

void CrossHairPlotPicker::widgetEnterEvent(QEvent *event)
{
    QwtPlotPicker::widgetEnterEvent(event);
    QWidget *canvas = parentWidget();
    if (!canvas)
        return;
    // The pointer may come in without moving (a dialog or menu closing over the canvas): put
    // the cross under it now, as a move would, so the read-outs show the bar under the pointer
    // and not the one they showed before.
    const auto *enter = dynamic_cast<const QEnterEvent *>(event);
    const QPoint pos = enter ? enter->pos() : canvas->mapFromGlobal(QCursor::pos());
    if (!canvas->rect().contains(pos))
        return;
    if (isActive())
        move(pos);
    else
        startAt(pos);
}

void CrossHairPlotPicker::widgetMouseMoveEvent(QMouseEvent *event)
{
    if (!isActive())
        startAt(event->pos());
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
