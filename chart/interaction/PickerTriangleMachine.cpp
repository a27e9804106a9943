/*
 * Collects a fixed number of clicks, which subclasses change through pointCount alone. The state
 * counts the clicks so far, and the release that finds it at the full count ends the input.
 */
#include "chart/interaction/PickerTriangleMachine.h"

#include "chart/interaction/PickerKeyInput.h"

#include <QEvent>
#include <qwt_event_pattern.h>

PickerTriangleMachine::PickerTriangleMachine()
    : QwtPickerMachine(PolygonSelection)
{
}

int PickerTriangleMachine::pointCount() const
{
    return 3;
}

QList<QwtPickerMachine::Command> PickerTriangleMachine::transition(const QwtEventPattern &eventPattern,
                                                                   const QEvent *event)
{
    QList<Command> commands;
    const int n = pointCount();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        commands << pickerCountedPress(*this, eventPattern, event);
        break;
    case QEvent::MouseButtonRelease:
        // With three points the releases in states 1 and 2 do nothing. The third press adds the
        // fourth point, which still follows the mouse until its release.
        if (state() == n) {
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
        commands << pickerCountedKeyInput(*this, eventPattern, event, n);
        break;
    default:
        break;
    }
    return commands;
}
