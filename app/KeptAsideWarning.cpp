#include "app/KeptAsideWarning.h"

#include "shell/Folders.h"
#include "shell/PlainMessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

KeptAsideWarning::KeptAsideWarning(QWidget *window) : QObject(window), m_window(window)
{
    m_window->installEventFilter(this);
}

void KeptAsideWarning::add(const QString &notice)
{
    if (notice.isEmpty() || m_notices.contains(notice))
        return;
    m_notices.append(notice);
    if (m_box) {
        m_box->setInformativeText(listText());
        return;
    }
    // Notices of one start come within a few event-loop turns: they go in one warning, over
    // a window the user sees.
    if (!m_scheduled && m_window->isVisible()) {
        m_scheduled = true;
        QTimer::singleShot(0, this, &KeptAsideWarning::showWarning);
    }
}

bool KeptAsideWarning::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Show && !m_box && !m_notices.isEmpty() && !m_scheduled) {
        m_scheduled = true;
        QTimer::singleShot(0, this, &KeptAsideWarning::showWarning);
    }
    return QObject::eventFilter(watched, event);
}

void KeptAsideWarning::showWarning()
{
    m_scheduled = false;
    if (m_box || m_notices.isEmpty() || !m_window->isVisible())
        return;
    m_box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(),
                            tr("Files that could not be used were set aside; %1 goes on without them.")
                                .arg(QCoreApplication::applicationName()),
                            QMessageBox::Ok, m_window);
    m_box->setAttribute(Qt::WA_DeleteOnClose);
    m_box->setInformativeText(listText());
    // The notices name files of the user's: a name is shown as it is, never read as rich text.
    PlainMessageBox::keepPlain(m_box);
    connect(m_box, &QDialog::finished, this, [this] {
        m_notices.clear();
        m_box.clear();
    });
    // Not exec(): start-up goes on while the warning is open.
    m_box->open();
}

QString KeptAsideWarning::listText() const
{
    QStringList lines;
    for (const QString &notice : m_notices)
        lines.append(QStringLiteral("\u2022 ") + notice);
    lines.append(tr("The user data folder is %1.").arg(QDir::toNativeSeparators(dataDir())));
    return lines.join(QStringLiteral("\n\n"));
}
