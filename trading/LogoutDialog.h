#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// The "Goodbye" splash shown while the session disconnects; its opener closes it.
class LogoutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LogoutDialog(QWidget *parent = nullptr);

private:
    QLabel *m_label;
    QProgressBar *m_progressBar;
};
