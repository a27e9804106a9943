/*
 * Sorts the parent's events by type before casting them for the handlers. The constructor installs
 * nothing: handlers run only once this object is installed as an event filter on its parent.
 * Events of other objects are passed over.
 */
#include "chartwindow/AbstractDraggable.h"

#include <QEvent>
#include <QMouseEvent>

namespace haverlund {

AbstractDraggable::AbstractDraggable(QObject *parent) : QObject(parent) {}

AbstractDraggable::~AbstractDraggable() = default;

bool AbstractDraggable::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: mousePressEvent(static_cast<QMouseEvent *>(event)); break;
        case QEvent::MouseButtonRelease: mouseReleaseEvent(static_cast<QMouseEvent *>(event)); break;
        case QEvent::MouseMove: mouseMoveEvent(static_cast<QMouseEvent *>(event)); break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace haverlund
