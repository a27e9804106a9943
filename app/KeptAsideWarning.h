#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QWidget;

// Files the program could not read and set aside (workspace documents, config.ini, the saved
// logins, the demo account, the price alerts) and a script that ended the last run: told in
// one warning over the window, shown once
// the window is, that stays until the user closes it. A status-bar message is soon replaced by
// the next, and the log is seldom in view.
class KeptAsideWarning : public QObject
{
    Q_OBJECT

public:
    explicit KeptAsideWarning(QWidget *window);

    // A notice that comes while the warning is open joins it; later ones open a new warning.
    void add(const QString &notice);

    // The open warning, or null.
    QMessageBox *box() const { return m_box; }
    // The notices of the open or coming warning.
    QStringList notices() const { return m_notices; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showWarning();
    QString listText() const;

    QWidget *m_window;
    QStringList m_notices;
    QPointer<QMessageBox> m_box;
    bool m_scheduled = false;
};
