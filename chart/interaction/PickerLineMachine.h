#pragma once

#include <qwt_picker_machine.h>

// Press, drag, release: two points, the press and the release position. Return starts and adds,
// Space ends.
class PickerLineMachine : public QwtPickerMachine
{
public:
    PickerLineMachine();
    QList<Command> transition(const QwtEventPattern &eventPattern, const QEvent *event) override;
};
