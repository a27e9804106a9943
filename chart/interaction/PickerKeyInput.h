#pragma once

#include <qwt_picker_machine.h>

class QEvent;
class QwtEventPattern;

// The keyboard input of the line and polygon machines: the first select key starts the input with
// two points and each later one adds a point; the second select key ends it from state 1.
QList<QwtPickerMachine::Command> pickerKeyInput(QwtPickerMachine &machine, const QwtEventPattern &eventPattern,
                                                const QEvent *event);
