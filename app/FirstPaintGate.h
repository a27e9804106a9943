#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

class QWidget;
class QWindow;

// Holds a window's start-up work that runs scripts until the window has been shown and painted
// once: a script that freezes the program then does so under the window's picture (and the
// status that names the study), not in a black window the user cannot tell from a dead one. A
// window shown but not exposed (minimized, on no screen) lets the work go after a short while.
class FirstPaintGate : public QObject
{
    Q_OBJECT

public:
    // How long a window shown and not exposed holds the work.
    static constexpr int unexposedWaitMs = 2000;

    explicit FirstPaintGate(QWidget *window);

    // Runs `work` from the event loop once the window has been painted; at once (from the
    // event loop) when it has been already. Work given earlier runs earlier.
    void whenPainted(std::function<void()> work);
    // Whether the window has been painted (or its wait is over).
    bool isOpen() const { return m_open; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open();
    void runWork();

    QWidget *m_window;
    QPointer<QWindow> m_handle;
    std::vector<std::function<void()>> m_work;
    QTimer m_unexposed;
    bool m_open = false;
};
