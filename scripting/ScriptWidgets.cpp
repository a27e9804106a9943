#include "scripting/ScriptWidgets.h"

#include "scripting/QJSEdit.h"

#include <QAction>
#include <QLabel>
#include <QSplitter>
#include <QTextEdit>
#include <QToolBar>

namespace ScriptWidgets {

QAction *addAction(QToolBar *bar, const char *icon, const QString &text, const QKeySequence &key)
{
    QAction *action = bar->addAction(QIcon(QString::fromLatin1(icon)), text);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        // Only while the focus is in this console, editor or sheet: the main window and the tabs
        // of the script window use the same keys for their own commands.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        if (QWidget *owner = bar->parentWidget())
            owner->addAction(action);
    }
    return action;
}

void addTrailer(QToolBar *bar)
{
    auto *spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    bar->addWidget(spacer);
    bar->addWidget(new QLabel(QStringLiteral("<small>JavaScript</small>"), bar));
}

QSplitter *editorOverResult(QWidget *parent, QJSEdit **editor, QTextEdit **result)
{
    auto *splitter = new QSplitter(Qt::Vertical, parent);
    *editor = new QJSEdit(splitter);
    *result = new QTextEdit(splitter);
    (*result)->setReadOnly(true);
    splitter->addWidget(*editor);
    splitter->addWidget(*result);
    return splitter;
}

} // namespace ScriptWidgets
