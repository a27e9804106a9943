#pragma once

#include <QDialog>

class QBrokerConnect;
class QLabel;
class QProgressBar;

// The "Goodbye" splash shown while the session disconnects; its opener closes it.
class LogoutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LogoutDialog(QWidget *parent = nullptr);

    // Logs the session out and shows the splash, modal, until the session reports that it
    // is disconnected or `limitMs` pass. Closing the splash is not the closing of a last
    // window (that would log out again), and a call while the splash is up returns at once:
    // a broker that never confirms the logout gets one splash, then the program goes on.
    static void logOutAndWait(QBrokerConnect *session, int limitMs);

private:
    QLabel *m_label;
    QProgressBar *m_progressBar;
};
