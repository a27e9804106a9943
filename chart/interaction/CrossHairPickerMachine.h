#pragma once

#include <qwt_picker_machine.h>

// A point that follows every mouse move.
class CrossHairPickerMachine : public QwtPickerMachine
{
public:
    CrossHairPickerMachine();
    QList<Command> transition(const QwtEventPattern &eventPattern, const QEvent *event) override;
};
