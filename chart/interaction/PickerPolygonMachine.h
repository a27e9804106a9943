#pragma once

#include <qwt_picker_machine.h>

// An open polygon of any length: a click per point; a double click ends at the clicked point, a
// right click with the point under the mouse as the last.
class PickerPolygonMachine : public QwtPickerMachine
{
public:
    PickerPolygonMachine();
    QList<Command> transition(const QwtEventPattern &eventPattern, const QEvent *event) override;
};
