#pragma once

#include <QObject>

class QMouseEvent;

namespace haverlund {

// An event filter on its parent widget that hands the parent's mouse presses, releases and
// moves to the three handlers; the events still reach the widget.
class AbstractDraggable : public QObject
{
    Q_OBJECT

public:
    explicit AbstractDraggable(QObject *parent);
    ~AbstractDraggable() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    virtual void mousePressEvent(QMouseEvent *event) = 0;
    virtual void mouseReleaseEvent(QMouseEvent *event) = 0;
    virtual void mouseMoveEvent(QMouseEvent *event) = 0;
};

} // namespace haverlund
