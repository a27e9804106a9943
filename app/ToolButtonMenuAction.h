#pragma once

#include <QPointer>
#include <QWidgetAction>

class QMenu;
class ToolButton;

// One tool-bar button standing for a family of actions: it shows and triggers the member
// chosen last from its menu. The button belongs to the tool bar, the menu to the button and
// the members to whoever created them; this action only remembers them.
class ToolButtonMenuAction : public QWidgetAction
{
    Q_OBJECT
public:
    explicit ToolButtonMenuAction(QWidget *parent);

    QMenu *menu() const;
    ToolButton *button() const;
    QAction *defaultAction() const;

public slots:
    void setDefaultAction(QAction *action);

protected:
    QWidget *createWidget(QWidget *parent) override;

private:
    QPointer<ToolButton> m_button;
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_defaultAction;
};
