#include "shell/RemovalNotice.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolButton>

#include <algorithm>

RemovalNotice::RemovalNotice(QWidget *parent)
    : QWidget(parent), m_text(new QLabel(this)), m_undo(new QToolButton(this)), m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("removalNotice"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_text->setObjectName(QStringLiteral("removalText"));
    // It names the user's files: a name is shown as written, never as markup.
    m_text->setTextFormat(Qt::PlainText);
    // It takes the width there is and fits its words to it, however long they are: a narrow
    // window must not cut the reason off.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_text->setMinimumWidth(0);
    m_text->installEventFilter(this);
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
    // The window's own: a dialog it owns (Options over a main window) has a notice of its own.
    RemovalNotice *notice = nullptr;
    for (RemovalNotice *candidate : window->findChildren<RemovalNotice *>(QStringLiteral("removalNotice"))) {
        if (candidate->window() == window)
            notice = candidate;
    }
    if (!notice) {
        if (auto *main = qobject_cast<QMainWindow *>(window)) {
            // A window that had no status bar gets one, shown; one the user hid stays hidden.
            const bool had = main->findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly);
            QStatusBar *bar = main->statusBar();
            if (!had)
                bar->show();
            notice = new RemovalNotice(bar);
            bar->addPermanentWidget(notice, 1);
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
    return m_said;
}

QString RemovalNotice::shownText() const
{
    return m_text->text();
}

void RemovalNotice::say(const QString &text, const QString &toolTip, const RecoverableRemoval::Removed &about)
{
    m_said = text;
    m_paths.clear();
    // Every folder on the way to where it was and where it is kept: the words name some of them.
    for (QString path : {about.original, about.keptAt, about.trashInfo, RecoverableRemoval::deletedFolder()}) {
        while (path.count(QLatin1Char('/')) > 1) {
            m_paths.append(QDir::toNativeSeparators(path));
            path = QFileInfo(path).absolutePath();
        }
    }
    m_text->setToolTip(toolTip);
    fit();
}

void RemovalNotice::fit()
{
    const int width = m_text->contentsRect().width();
    const QFontMetrics metrics = m_text->fontMetrics();
    // One line if the shortened paths make it fit; else as few lines as hold it with the paths
    // shortened no more than they must be for that.
    QString shown = fitted(m_said, m_paths, metrics, width);
    for (int lines = 2; lines <= 3 && width > 0 && metrics.horizontalAdvance(shown) > width; ++lines) {
        const QString longer = fitted(m_said, m_paths, metrics, width * lines - metrics.averageCharWidth() * 8 * (lines - 1));
        const int height = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, longer).height();
        if ((height + metrics.lineSpacing() / 2) / metrics.lineSpacing() <= lines) {
            shown = longer;
            break;
        }
    }
    const bool wrap = metrics.horizontalAdvance(shown) > width;
    if (m_text->wordWrap() != wrap)
        m_text->setWordWrap(wrap);
    if (m_text->text() != shown)
        m_text->setText(shown);
    // As tall as its lines at this width: a wrapped label would otherwise ask for the height of
    // a narrow guess.
    if (width > 0) {
        const int lines = wrap ? metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, shown).height()
                               : metrics.height();
        const int height = qMax(lines, metrics.height()) + m_text->height() - m_text->contentsRect().height();
        if (m_text->minimumHeight() != height || m_text->maximumHeight() != height)
            m_text->setFixedHeight(height);
    }
}

bool RemovalNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text && event->type() == QEvent::Resize)
        fit();
    return QWidget::eventFilter(watched, event);
}

QString RemovalNotice::fitted(const QString &text, const QStringList &paths, const QFontMetrics &metrics, int width)
{
    QString shown = text;
    if (width <= 0 || metrics.horizontalAdvance(shown) <= width)
        return shown;
    QStringList longestFirst = paths;
    std::sort(longestFirst.begin(), longestFirst.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &path : qAsConst(longestFirst)) {
        const int at = shown.indexOf(path);
        if (path.isEmpty() || at < 0)
            continue;
        // Never shorter than the ellipsis and the last part of the path.
        const QString last = QStringLiteral("\u2026/") + path.section(QLatin1Char('/'), -1);
        const int over = metrics.horizontalAdvance(shown) - width;
        const int room = qMax(metrics.horizontalAdvance(path) - over, metrics.horizontalAdvance(last));
        const QString shorter = metrics.elidedText(path, Qt::ElideMiddle, room);
        if (shorter.size() < path.size())
            shown.replace(at, path.size(), shorter);
        if (metrics.horizontalAdvance(shown) <= width)
            break;
    }
    return shown;
}

bool RemovalNotice::undoLast()
{
    if (m_removed.isEmpty())
        return false;
    const RecoverableRemoval::Removed latest = m_removed.constLast();
    QString error;
    if (!RecoverableRemoval::undo(latest, &error)) {
        const QString said = tr("\"%1\" was not brought back: %2").arg(QFileInfo(latest.original).fileName(), error);
        say(said, said, latest);
        return false;
    }
    m_removed.removeLast();
    emit restored(latest.original);
    if (m_removed.isEmpty()) {
        say(tr("\"%1\" is back.").arg(QFileInfo(latest.original).fileName()), QDir::toNativeSeparators(latest.original),
            latest);
        m_undo->setEnabled(false);
        return true;
    }
    showLatest();
    return true;
}

void RemovalNotice::showLatest()
{
    const RecoverableRemoval::Removed &latest = m_removed.constLast();
    // The tooltip has the whole of it, with both places.
    say(RecoverableRemoval::describe(latest),
        tr("%1\nfrom %2\nto %3")
            .arg(RecoverableRemoval::describe(latest), QDir::toNativeSeparators(latest.original),
                 QDir::toNativeSeparators(latest.keptAt)),
        latest);
    m_undo->setEnabled(true);
    show();
}
