#pragma once

#include <qwt_picker_machine.h>

class QEvent;
class QwtEventPattern;

// The keyboard input of the line and polygon machines: the first select key starts the input with
// two points and each later one adds a point; the second select key ends it from state 1.
QList<QwtPickerMachine::Command> pickerKeyInput(QwtPickerMachine &machine, const QwtEventPattern &eventPattern,
                                                const QEvent *event);

// The machines of a fixed number of points (channel, triangle and more). A select click: the
// first starts the input with two points, each later one adds a point.
QList<QwtPickerMachine::Command> pickerCountedPress(QwtPickerMachine &machine, const QwtEventPattern &eventPattern,
                                                    const QEvent *event);
// Their keyboard input: as the clicks, and the select key at the last point ends the input.
QList<QwtPickerMachine::Command> pickerCountedKeyInput(QwtPickerMachine &machine, const QwtEventPattern &eventPattern,
                                                       const QEvent *event, int points);
