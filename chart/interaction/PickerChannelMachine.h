#pragma once

#include <qwt_picker_machine.h>

// A channel: drag the base line, release, move to the offset, click. Four points: base start, base
// end, offset, and the final click.
class PickerChannelMachine : public QwtPickerMachine
{
public:
    PickerChannelMachine();
    QList<Command> transition(const QwtEventPattern &eventPattern, const QEvent *event) override;
};
