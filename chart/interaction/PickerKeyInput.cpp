/*
 * Shared steps that turn select keys and clicks into picker commands and advance the machine's
 * state. In pickerKeyInput the state just tells idle from running, so the length is open; the
 * counted functions use it to count inputs. The event is cast unchecked, so callers must have
 * tested its type.
 */
#include "chart/interaction/PickerKeyInput.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <qwt_event_pattern.h>

QList<QwtPickerMachine::Command> pickerKeyInput(QwtPickerMachine &machine, const QwtEventPattern &eventPattern,
                                                const QEvent *event)
{
    QList<QwtPickerMachine::Command> commands;
    const auto *ke = static_cast<const QKeyEvent *>(event);
    // A held key counts once, or it would flood the selection with points.
    if (ke->isAutoRepeat())
        return commands;
    if (eventPattern.keyMatch(QwtEventPattern::KeySelect1, ke)) {
        if (machine.state() == 0) {
            // Two points at once: the first stays at the start, the second is the one that Move
            // shifts.
            commands << QwtPickerMachine::Begin << QwtPickerMachine::Append << QwtPickerMachine::Append;
            machine.setState(1);
        } else {
            commands << QwtPickerMachine::Append;
        }
    } else if (eventPattern.keyMatch(QwtEventPattern::KeySelect2, ke) && machine.state() == 1) {
        commands << QwtPickerMachine::End;
        machine.setState(0);
    }
    return commands;
}

namespace {

// After k calls from idle the state is k and the selection holds k + 1 points.
QList<QwtPickerMachine::Command> addPoint(QwtPickerMachine &machine)
{
    QList<QwtPickerMachine::Command> commands;
    if (machine.state() == 0) {
        commands << QwtPickerMachine::Begin << QwtPickerMachine::Append << QwtPickerMachine::Append;
        machine.setState(1);
    } else {
        commands << QwtPickerMachine::Append;
        machine.setState(machine.state() + 1);
    }
    return commands;
}

} // namespace

QList<QwtPickerMachine::Command> pickerCountedPress(QwtPickerMachine &machine, const QwtEventPattern &eventPattern,
                                                    const QEvent *event)
{
    if (!eventPattern.mouseMatch(QwtEventPattern::MouseSelect1, static_cast<const QMouseEvent *>(event)))
        return {};
    return addPoint(machine);
}

QList<QwtPickerMachine::Command> pickerCountedKeyInput(QwtPickerMachine &machine, const QwtEventPattern &eventPattern,
                                                       const QEvent *event, int points)
{
    const auto *ke = static_cast<const QKeyEvent *>(event);
    if (ke->isAutoRepeat() || !eventPattern.keyMatch(QwtEventPattern::KeySelect1, ke))
        return {};
    // Tested before adding, or the state would run past the last point. With points at 3, the
    // fourth key ends the input.
    if (machine.state() == points) {
        machine.setState(0);
        return {QwtPickerMachine::End};
    }
    return addPoint(machine);
}
