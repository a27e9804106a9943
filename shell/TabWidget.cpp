/*
 * One event filter serves the tab bar and each inserted page: a double-click changes the star, a
 * title or modified change copies the page's title to its tab. That copy replaces the whole text,
 * a star added by double-click included.
 */
#include "shell/TabWidget.h"

#include <QMouseEvent>
#include <QTabBar>

TabWidget::TabWidget(QWidget *parent) : QTabWidget(parent)
{
    tabBar()->installEventFilter(this);
    tabBar()->setStyleSheet(QStringLiteral("QTabBar::close-button { subcontrol-position: left; }"));
}

void TabWidget::tabInserted(int index)
{
    QTabWidget::tabInserted(index);
    if (QWidget *page = widget(index))
        page->installEventFilter(this);
}

bool TabWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tabBar() && event->type() == QEvent::MouseButtonDblClick) {
        const int tab = tabBar()->tabAt(static_cast<QMouseEvent *>(event)->pos());
        // tabAt() gives -1 beside the tabs.
        if (tab >= 0 && tab == currentIndex()) {
            const QChar star(marker);
            QString text = tabText(tab);
            if (text.contains(star)) {
                // A star elsewhere in the text is left alone, and no second one is added.
                if (text.endsWith(star)) {
                    text.chop(1);
                    setTabText(tab, text);
                }
            } else {
                setTabText(tab, text + star);
            }
        }
    } else if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::ModifiedChange) {
        if (watched->isWidgetType()) {
            auto *page = static_cast<QWidget *>(watched);
            const int index = indexOf(page);
            // A page taken out of the widget still has this filter; its index is then -1.
            if (index != -1)
                setTabText(index, page->windowTitle());
        }
    }
    return QTabWidget::eventFilter(watched, event);
}
