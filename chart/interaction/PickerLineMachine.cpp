/*
 * Turns a mouse drag, or select keys, into a line. A mouse drag runs in state 2 and keyboard input
 * in state 1, so each is ended by its own means.
 */
#include "chart/interaction/PickerLineMachine.h"

#include "chart/interaction/PickerKeyInput.h"

#include <QMouseEvent>
#include <qwt_event_pattern.h>

PickerLineMachine::PickerLineMachine()
    : QwtPickerMachine(PolygonSelection)
{
}

QList<QwtPickerMachine::Command> PickerLineMachine::transition(const QwtEventPattern &eventPattern,
                                                               const QEvent *event)
{
    QList<Command> commands;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (eventPattern.mouseMatch(QwtEventPattern::MouseSelect1, static_cast<const QMouseEvent *>(event))
            && state() == 0) {
            // Both points start at the press; Move then carries the second along until the
            // release.
            commands << Begin << Append << Append;
            setState(2);
        }
        break;
    case QEvent::MouseButtonRelease:
        // A line begun by key is in state 1, so a mouse release does not end it.
        if (state() == 2) {
            commands << End;
            setState(0);
        }
        break;
    case QEvent::MouseMove:
    case QEvent::Wheel:
        if (state() != 0)
            commands << Move;
        break;
    case QEvent::KeyPress:
        commands << pickerKeyInput(*this, eventPattern, event);
        break;
    default:
        break;
    }
    return commands;
}
