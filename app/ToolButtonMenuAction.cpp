/*
 * Builds the button and its menu only when a container asks for a widget, so a default action set
 * earlier is stored and applied then.
 */
#include "app/ToolButtonMenuAction.h"

#include "app/ToolButton.h"

#include <QMenu>

ToolButtonMenuAction::ToolButtonMenuAction(QWidget *parent) : QWidgetAction(parent) {}

QMenu *ToolButtonMenuAction::menu() const
{
    // Null until createWidget() has run, and again once the button that owns the menu is deleted.
    return m_menu;
}

ToolButton *ToolButtonMenuAction::button() const
{
    return m_button;
}

QAction *ToolButtonMenuAction::defaultAction() const
{
    return m_defaultAction;
}

QWidget *ToolButtonMenuAction::createWidget(QWidget *parent)
{
    auto *button = new ToolButton(parent);
    auto *menu = new QMenu(button);
    menu->setTearOffEnabled(true);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    if (m_defaultAction)
        button->setDefaultAction(m_defaultAction);
    connect(menu, &QMenu::triggered, button, &QToolButton::setDefaultAction);
    // Another createWidget() call replaces both pointers, so they follow the newest button.
    m_button = button;
    m_menu = menu;
    return button;
}

void ToolButtonMenuAction::setDefaultAction(QAction *action)
{
    m_defaultAction = action;
    if (m_button)
        m_button->setDefaultAction(action);
}
