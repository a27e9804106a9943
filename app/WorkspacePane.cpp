/*
 * Filters the events that reach the sub-window itself while the layout is locked, and hands the
 * rest to QMdiSubWindow.
 */
#include "app/WorkspacePane.h"

#include "app/WorkspaceWidget.h"

#include <QInputEvent>
#include <QMdiArea>

WorkspacePane::WorkspacePane(QWidget *parent, Qt::WindowFlags flags) : QMdiSubWindow(parent, flags) {}

bool WorkspacePane::isLayoutLocked() const
{
    QMdiArea *area = mdiArea();
    // A pane outside an MDI area counts as unlocked, as does one whose area is not the direct
    // child of a WorkspaceWidget.
    if (!area)
        return false;
    auto *workspace = qobject_cast<WorkspaceWidget *>(area->parentWidget());
    return workspace && workspace->layoutLocked();
}

bool WorkspacePane::event(QEvent *event)
{
    if (isLayoutLocked()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            if (!(static_cast<QInputEvent *>(event)->modifiers() & Qt::ControlModifier)) {
                // Returning true keeps QMdiSubWindow from moving or resizing; ignore() leaves the
                // event open to the parent.
                event->ignore();
                return true;
            }
            break;
        case QEvent::KeyPress:
        case QEvent::ContextMenu:
            event->ignore();
            return true;
        default:
            break;
        }
    }
    return QMdiSubWindow::event(event);
}
