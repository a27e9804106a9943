/*
 * Moves the parent widget with the left button: a press stores the grab offset, each mouse move
 * places the widget by it, and the release clears it. The cursor shows an open or closed hand to
 * match.
 */
#include "chartwindow/Draggable.h"

#include <QMouseEvent>
#include <QWidget>

namespace haverlund {

Draggable::Draggable(QObject *parent) : AbstractDraggable(parent) {}

Draggable::~Draggable() = default;

QWidget *Draggable::parentWidget() const
{
    return qobject_cast<QWidget *>(parent());
}

void Draggable::setEnabled(bool on)
{
    m_enabled = on;
    QWidget *w = parentWidget();
    if (!w)
        return;
    if (on) {
        w->installEventFilter(this);
        w->setCursor(Qt::OpenHandCursor);
    } else {
        w->removeEventFilter(this);
        w->unsetCursor();
    }
}

void Draggable::mousePressEvent(QMouseEvent *event)
{
    QWidget *w = parentWidget();
    if (!w || event->button() != Qt::LeftButton)
        return;
    event->accept();
    // Keeps the grabbed point under the pointer: a press at x 500 on a widget at 480 stores 20,
    // and a move to 530 puts the widget at 510.
    m_grabOffset = event->globalPos() - w->pos();
    w->setCursor(Qt::ClosedHandCursor);
}

void Draggable::mouseMoveEvent(QMouseEvent *event)
{
    QWidget *w = parentWidget();
    // A null offset means that no drag is under way.
    if (!w || m_grabOffset.isNull())
        return;
    event->accept();
    w->move(event->globalPos() - m_grabOffset);
}

void Draggable::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget *w = parentWidget();
    if (!w || event->button() != Qt::LeftButton)
        return;
    event->accept();
    m_grabOffset = QPoint();
    w->setCursor(Qt::OpenHandCursor);
}

} // namespace haverlund
