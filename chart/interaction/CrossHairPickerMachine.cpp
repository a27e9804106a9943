/*
 * Answers a mouse move with Move and nothing else, so the picker using it must begin and end the
 * selection itself.
 */
#include "chart/interaction/CrossHairPickerMachine.h"

#include <QEvent>

CrossHairPickerMachine::CrossHairPickerMachine()
    : QwtPickerMachine(PointSelection)
{
}

QList<QwtPickerMachine::Command> CrossHairPickerMachine::transition(const QwtEventPattern &, const QEvent *event)
{
    QList<Command> commands;
    if (event->type() == QEvent::MouseMove)
        commands << Move;
    return commands;
}
