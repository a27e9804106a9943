/*
 * Collects a polygon of any length, with state 0 for idle and 1 for running. The last point
 * follows the mouse; each click leaves it in place and appends a new one to follow.
 */
#include "chart/interaction/PickerPolygonMachine.h"

#include "chart/interaction/PickerKeyInput.h"

#include <QMouseEvent>
#include <qwt_event_pattern.h>

PickerPolygonMachine::PickerPolygonMachine()
    : QwtPickerMachine(PolygonSelection)
{
}

QList<QwtPickerMachine::Command> PickerPolygonMachine::transition(const QwtEventPattern &eventPattern,
                                                                  const QEvent *event)
{
    QList<Command> commands;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *me = static_cast<const QMouseEvent *>(event);
        if (eventPattern.mouseMatch(QwtEventPattern::MouseSelect1, me)) {
            if (state() == 0) {
                commands << Begin << Append << Append;
                setState(1);
            } else {
                commands << Append;
            }
        } else if (eventPattern.mouseMatch(QwtEventPattern::MouseSelect2, me) && state() == 1) {
            commands << End;
            setState(0);
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (state() != 0) {
            // Qt delivers the first press of a double click as a normal press, which has already
            // appended a following point. Clicking A and double-clicking B gives A, B, B; Remove
            // drops the extra B before the end.
            commands << Remove << End;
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
