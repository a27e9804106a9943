/*
 * Adds actions and a closing label to a tool bar.
 */
#include "scripting/ScriptToolBar.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>

namespace ScriptToolBar {

QAction *addAction(QToolBar *bar, const char *icon, const QString &text, const QKeySequence &key)
{
    QAction *action = bar->addAction(QIcon(QString::fromLatin1(icon)), text);
    if (!key.isEmpty())
        action->setShortcut(key);
    return action;
}

void addTrailer(QToolBar *bar)
{
    // Takes up the spare width and so pushes the label to the end; actions added after the trailer
    // would land behind the label.
    auto *spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    bar->addWidget(spacer);
    bar->addWidget(new QLabel(QStringLiteral("<small>JavaScript</small>"), bar));
}

} // namespace ScriptToolBar
