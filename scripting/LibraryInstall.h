#pragma once

#include <QString>

class QWidget;

// Asks for a file and copies it into one of the user's folders, never over a file that is
// there (the user is told). Each returns the installed path, empty when nothing was copied.
QString installStudyFile(QWidget *parent, const QString &indicatorsFolder);
QString installScriptFile(QWidget *parent, const QString &scriptsFolder);
QString installTemplateFile(QWidget *parent, const QString &templatesFolder);
QString installWatchlistFile(QWidget *parent, const QString &watchlistsFolder);
