#pragma once

#include <QString>
#include <QStringList>

// Where the program keeps its files. The two roots are set once by the application object's
// constructor (a root not set yet takes its default on first use); every other function
// derives from them.

void initDataDir(const QString &path = QString());
void initShareDir(const QString &path = QString());

QString dataDir(const QString &subFolder = QString());
QString shareDir(const QString &subFolder = QString());
QString configFile(const QString &fileName = QString(), const QString &subFolder = QString());
QString downloadsDir();

QStringList pluginPaths();
QStringList scriptPaths();
QStringList indicatorPaths();
QStringList templatePaths();
