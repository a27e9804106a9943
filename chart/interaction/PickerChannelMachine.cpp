#include "chart/interaction/PickerChannelMachine.h"

#include <QKeyEvent>
#include <QMouseEvent>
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
        if (eventPattern.mouseMatch(QwtEventPattern::MouseSelect1, static_cast<const QMouseEvent *>(event))) {
            if (state() == 0) {
                commands << Begin << Append << Append;
                setState(1);
            } else {
                commands << Append;
                setState(state() + 1);
            }
        }
        break;
    case QEvent::MouseButtonRelease:
        if (state() == 1) {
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
    case QEvent::KeyPress: {
        const auto *ke = static_cast<const QKeyEvent *>(event);
        if (ke->isAutoRepeat() || !eventPattern.keyMatch(QwtEventPattern::KeySelect1, ke))
            break;
        if (state() == 0) {
            commands << Begin << Append << Append;
            setState(1);
        } else if (state() == 3) {
            commands << End;
            setState(0);
        } else {
            commands << Append;
            setState(state() + 1);
        }
        break;
    }
    default:
        break;
    }
    return commands;
}
