/*
 * Turns mouse and key events into the picker commands for a channel. The state counts the steps:
 * the press gives 1, the release 2, the second press 3, and its release ends the input at 0.
 */
#include "chart/interaction/PickerChannelMachine.h"

#include "chart/interaction/PickerKeyInput.h"

#include <QEvent>
#include <qwt_event_pattern.h>

PickerChannelMachine::PickerChannelMachine()
    : QwtPickerMachine(PolygonSelection)
{
}

QList<QwtPickerMachine::Command> PickerChannelMachine::transition(const QwtEventPattern &eventPattern,
                                                                  const QEvent *event)
{
    QList<Command> commands;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        commands << pickerCountedPress(*this, eventPattern, event);
        break;
    case QEvent::MouseButtonRelease:
        if (state() == 1) {
            // Fixes the end of the base line: the added point is now the last, and Move shifts the
            // last point.
            commands << Append;
            setState(2);
        } else if (state() == 3) {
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
        // By keyboard, three select keys place the four points and a fourth ends the input.
        commands << pickerCountedKeyInput(*this, eventPattern, event, 3);
        break;
    default:
        break;
    }
    return commands;
}
