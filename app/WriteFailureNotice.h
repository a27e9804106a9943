#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class QMessageBox;
class QWidget;

// Writes the program starts by itself (the autosave, the settings at the close) that fail: each
// is told once, in a message over the window that stays until the user closes it, and told
// again only when its reason changes. A write that succeeds again ends its notice, so that a
// later failure is told anew. A status-bar message would be gone before it is seen, and the
// same failure every few minutes in a new box would bury the window.
class WriteFailureNotice : public QObject
{
    Q_OBJECT

public:
    explicit WriteFailureNotice(QWidget *window);

    // The write named `write` failed: `text` says what that means, `reason` why it failed. True
    // when the user was told now, false when this reason was told before.
    bool failed(const QString &write, const QString &text, const QString &reason);
    // The write named `write` succeeded.
    void succeeded(const QString &write);

    // Waits, as a window does that is about to go, until the user has closed the open message.
    void waitUntilClosed();

    // The open message, or null.
    QMessageBox *box() const { return m_box; }

private:
    struct Failure
    {
        QString text;
        QString reason;
    };
    void show();

    QWidget *m_window;
    QMap<QString, Failure> m_failures;
    QPointer<QMessageBox> m_box;
};
