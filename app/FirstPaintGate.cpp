#include "app/FirstPaintGate.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

FirstPaintGate::FirstPaintGate(QWidget *window) : QObject(window), m_window(window)
{
    m_unexposed.setSingleShot(true);
    m_unexposed.setInterval(unexposedWaitMs);
    connect(&m_unexposed, &QTimer::timeout, this, &FirstPaintGate::open);
    m_window->installEventFilter(this);
}

void FirstPaintGate::whenPainted(std::function<void()> work)
{
    m_work.push_back(std::move(work));
    if (m_open)
        QMetaObject::invokeMethod(this, &FirstPaintGate::runWork, Qt::QueuedConnection);
}

bool FirstPaintGate::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_open && watched == m_window && event->type() == QEvent::Show) {
        // Its platform window is made by now, and exposed after this.
        if (!m_handle && m_window->windowHandle()) {
            m_handle = m_window->windowHandle();
            m_handle->installEventFilter(this);
        }
        m_unexposed.start();
    } else if (!m_open && watched == m_handle && event->type() == QEvent::Expose && m_handle->isExposed()) {
        // The window paints and flushes its picture as it handles this event: the work comes
        // after, from the event loop.
        QMetaObject::invokeMethod(this, &FirstPaintGate::open, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void FirstPaintGate::open()
{
    if (m_open)
        return;
    m_open = true;
    m_unexposed.stop();
    m_window->removeEventFilter(this);
    if (m_handle)
        m_handle->removeEventFilter(this);
    runWork();
}

void FirstPaintGate::runWork()
{
    // Work may give more work: each in turn, the later after.
    while (!m_work.empty()) {
        std::function<void()> work = std::move(m_work.front());
        m_work.erase(m_work.begin());
        work();
    }
}
