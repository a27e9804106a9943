#pragma once

#include "chartwindow/AbstractDraggable.h"

#include <QPoint>

class QWidget;

namespace haverlund {

// Lets the user move its parent widget with the left mouse button.
class Draggable : public AbstractDraggable
{
    Q_OBJECT

public:
    explicit Draggable(QObject *parent);
    ~Draggable() override;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on);
    QPoint grabOffset() const { return m_grabOffset; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QWidget *parentWidget() const;

    bool m_enabled = false;
    QPoint m_grabOffset;
};

} // namespace haverlund
