/*
 * Keeps the standing failures in a map keyed by write name and rebuilds one shared box from the
 * whole map when a failure is new or its reason has changed. A success only drops the map entry,
 * so text already on screen stays as it is until the next rebuild.
 */
#include "app/WriteFailureNotice.h"

#include "shell/PlainMessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>

WriteFailureNotice::WriteFailureNotice(QWidget *window) : QObject(window), m_window(window)
{
}

bool WriteFailureNotice::failed(const QString &write, const QString &text, const QString &reason)
{
    const auto known = m_failures.constFind(write);
    // Only the reason is compared: a new text with the old reason is neither stored nor shown.
    if (known != m_failures.constEnd() && known->reason == reason)
        return false;
    m_failures.insert(write, {text, reason});
    show();
    return true;
}

void WriteFailureNotice::succeeded(const QString &write)
{
    m_failures.remove(write);
}

void WriteFailureNotice::show()
{
    QStringList lines;
    for (const Failure &failure : qAsConst(m_failures))
        lines.append(failure.text + QStringLiteral("\n") + tr("Why: %1").arg(failure.reason));
    // Closing deletes the box, which nulls the QPointer; a later failure then builds a new one.
    if (!m_box) {
        m_box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), QString(), QMessageBox::Ok,
                                m_window);
        m_box->setObjectName(QStringLiteral("writeFailureNotice"));
        m_box->setAttribute(Qt::WA_DeleteOnClose);
        // The window goes on working while the message is open.
        m_box->setWindowModality(Qt::NonModal);
    }
    m_box->setText(lines.join(QStringLiteral("\n\n")));
    PlainMessageBox::keepPlain(m_box);
    m_box->show();
    m_box->raise();
}

void WriteFailureNotice::waitUntilClosed()
{
    if (!m_box || !m_box->isVisible())
        return;
    // Shown again as a modal one: the window waits for it.
    m_box->hide();
    // Qt applies a changed modality only when a window is next shown, hence the hide before it.
    m_box->setWindowModality(Qt::WindowModal);
    m_box->exec();
}
