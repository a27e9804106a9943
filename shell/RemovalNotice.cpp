#include "shell/RemovalNotice.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolButton>

RemovalNotice::RemovalNotice(QWidget *parent)
    : QWidget(parent), m_text(new QLabel(this)), m_undo(new QToolButton(this)), m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("removalNotice"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_text->setObjectName(QStringLiteral("removalText"));
    // It names the user's files: a name is shown as written, never as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_undo->setObjectName(QStringLiteral("removalUndo"));
    m_undo->setText(tr("Undo"));
    m_close->setObjectName(QStringLiteral("removalClose"));
    m_close->setText(QStringLiteral("\u00d7"));
    m_close->setToolTip(tr("Close"));
    m_close->setAutoRaise(true);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_undo);
    layout->addWidget(m_close);
    connect(m_undo, &QToolButton::clicked, this, &RemovalNotice::undoLast);
    connect(m_close, &QToolButton::clicked, this, [this] {
        m_removed.clear();
        hide();
    });
    hide();
}

RemovalNotice *RemovalNotice::report(QWidget *origin, const RecoverableRemoval::Removed &removed)
{
    QWidget *window = origin ? origin->window() : nullptr;
    if (!window)
        return nullptr;
    RemovalNotice *notice = window->findChild<RemovalNotice *>(QStringLiteral("removalNotice"));
    if (!notice) {
        if (auto *main = qobject_cast<QMainWindow *>(window)) {
            // A window that had no status bar gets one, shown; one the user hid stays hidden.
            const bool had = main->findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly);
            QStatusBar *bar = main->statusBar();
            if (!had)
                bar->show();
            notice = new RemovalNotice(bar);
            bar->addPermanentWidget(notice);
        } else {
            notice = new RemovalNotice(window);
            if (auto *box = qobject_cast<QBoxLayout *>(window->layout()))
                box->addWidget(notice);
        }
    }
    notice->add(removed);
    return notice;
}

void RemovalNotice::add(const RecoverableRemoval::Removed &removed)
{
    if (!removed.isValid())
        return;
    m_removed.append(removed);
    showLatest();
}

QString RemovalNotice::text() const
{
    return m_text->text();
}

bool RemovalNotice::undoLast()
{
    if (m_removed.isEmpty())
        return false;
    const RecoverableRemoval::Removed latest = m_removed.constLast();
    QString error;
    if (!RecoverableRemoval::undo(latest, &error)) {
        m_text->setText(tr("\"%1\" was not brought back: %2").arg(QFileInfo(latest.original).fileName(), error));
        m_text->setToolTip(m_text->text());
        return false;
    }
    m_removed.removeLast();
    emit restored(latest.original);
    if (m_removed.isEmpty()) {
        m_text->setText(tr("\"%1\" is back.").arg(QFileInfo(latest.original).fileName()));
        m_text->setToolTip(QDir::toNativeSeparators(latest.original));
        m_undo->setEnabled(false);
        return true;
    }
    showLatest();
    return true;
}

void RemovalNotice::showLatest()
{
    const RecoverableRemoval::Removed &latest = m_removed.constLast();
    m_text->setText(RecoverableRemoval::describe(latest));
    // The whole of it, however narrow the status bar.
    m_text->setToolTip(tr("%1\nfrom %2\nto %3")
                           .arg(RecoverableRemoval::describe(latest), QDir::toNativeSeparators(latest.original),
                                QDir::toNativeSeparators(latest.keptAt)));
    m_undo->setEnabled(true);
    show();
}
