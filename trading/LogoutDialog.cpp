/*
 * Shows a modal farewell window while a broker session disconnects. logOutAndWait() ties the
 * window's closing to the session's disconnected signal and to a timer, asks the session to shut
 * down, then blocks in exec() until one of them closes it.
 */
#include "trading/LogoutDialog.h"

#include "session/QBrokerConnect.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

LogoutDialog::LogoutDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("LogoutDialog"));
    resize(400, 480);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setTextFormat(Qt::RichText);
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    // With minimum and maximum both 0 the bar shows a busy animation, as there is no progress to
    // measure.
    m_progressBar->setMaximum(0);
    m_progressBar->setValue(-1);
    layout->addWidget(m_progressBar);

    setWindowTitle(QStringLiteral("%1 %2").arg(QCoreApplication::organizationName(),
                                               QCoreApplication::applicationName()));
    m_label->setText(QStringLiteral("<p align=\"center\"><img src=\":/icons/vantorel.png\"></p>"
                                    "<h1 align=\"center\">%1</h1>")
                         .arg(tr("Goodbye")));
}

void LogoutDialog::logOutAndWait(QBrokerConnect *session, int limitMs)
{
    static bool waiting = false;
    if (!session || waiting)
        return;
    // Resets the flag on every return path, so a later logout can show its splash.
    const QScopedValueRollback<bool> guard(waiting, true);
    QPointer<LogoutDialog> splash = new LogoutDialog;
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->setAttribute(Qt::WA_QuitOnClose, false);
    connect(session, &QBrokerConnect::disconnected, splash.data(), &QWidget::close);
    QTimer::singleShot(limitMs, splash.data(), &QWidget::close);
    // The session may disconnect inside this call, so both closers are connected before it, and
    // the QPointer tells whether the splash still exists afterwards.
    session->shutdown();
    if (!splash)
        return;
    // The logout may have been confirmed at once.
    if (session->sessionState() == hvdata::session::Disconnected)
        delete splash.data();
    else
        splash->exec();
}
