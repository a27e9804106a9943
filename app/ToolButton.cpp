/*
 * A press that asks for the menu waits in showMenu() until it closes, then still reaches
 * QToolButton's own handling.
 */
#include "app/ToolButton.h"

#include <QMenu>
#include <QMouseEvent>

ToolButton::ToolButton(QWidget *parent) : QToolButton(parent) {}

void ToolButton::mousePressEvent(QMouseEvent *event)
{
    const bool wantsMenu = event->button() == Qt::RightButton || (event->modifiers() & Qt::ShiftModifier);
    if (wantsMenu && menu())
        showMenu();
    QToolButton::mousePressEvent(event);
}
