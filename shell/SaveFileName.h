#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class QWidget;

// Asks for the name of a file to write. A name typed without a suffix gets the chosen type's
// before anyone asks whether to replace a file of that name, so that the question is about the
// file that will be written.
class SaveFileName
{
    Q_DECLARE_TR_FUNCTIONS(SaveFileName)

public:
    // The name chosen, with its suffix, or empty when the user cancelled or would not replace
    // the file. `proposed` is a file name or a folder to start in. `filters` are "PNG (*.png)" and the like; `selectedFilter`, when given, is chosen
    // first and gives the suffix.
    static QString ask(QWidget *parent, const QString &title, const QString &proposed, const QStringList &filters,
                       const QString &selectedFilter = QString(), const QString &objectName = QString());

    // Whether a file may be written at path: true when nothing is there, or when the user,
    // asked in the words every Save As uses, agrees to replace it.
    static bool mayReplace(QWidget *parent, const QString &title, const QString &path);

    // "png" for "PNG (*.png)"; empty for a filter without a "*." pattern.
    static QString suffixOf(const QString &filter);
};
