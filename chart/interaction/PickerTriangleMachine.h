#pragma once

#include <qwt_picker_machine.h>

// A fixed number of clicks (three here, more in the subclasses); the selection holds the clicked
// points and a last point at the final click.
class PickerTriangleMachine : public QwtPickerMachine
{
public:
    PickerTriangleMachine();
    QList<Command> transition(const QwtEventPattern &eventPattern, const QEvent *event) override;
    virtual int pointCount() const;
};
