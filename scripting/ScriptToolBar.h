#pragma once

#include <QKeySequence>
#include <QString>

class QAction;
class QToolBar;

// The parts the script windows' tool bars share.
namespace ScriptToolBar {

QAction *addAction(QToolBar *bar, const char *icon, const QString &text, const QKeySequence &key = QKeySequence());
// An expanding spacer and the "JavaScript" label at the right end.
void addTrailer(QToolBar *bar);

} // namespace ScriptToolBar
