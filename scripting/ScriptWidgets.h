#pragma once

#include <QKeySequence>
#include <QString>

class QAction;
class QJSEdit;
class QSplitter;
class QTextEdit;
class QToolBar;
class QWidget;

// The parts the script windows share.
namespace ScriptWidgets {

// An action on the bar; its key works while the focus is in the bar's parent widget.
QAction *addAction(QToolBar *bar, const char *icon, const QString &text, const QKeySequence &key = QKeySequence());
// An expanding spacer and the "JavaScript" label at the right end.
void addTrailer(QToolBar *bar);
// A vertical splitter with a code editor above a read-only result view.
QSplitter *editorOverResult(QWidget *parent, QJSEdit **editor, QTextEdit **result);

} // namespace ScriptWidgets
