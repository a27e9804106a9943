/*
 * Lets the user pick a file and copies it into one of the library folders. The four public
 * functions differ only in title, filter and folder; installWith does the work and returns the new
 * path, or an empty string when nothing was installed.
 */
#include "scripting/LibraryInstall.h"

#include "scripting/LibraryFiles.h"
#include "scripting/ScriptFiles.h"
#include "shell/PlainMessageBox.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// Empty has two causes: a cancelled dialog, which says nothing, and a failed copy, which is
// explained in a message box before the return.
QString installWith(QWidget *parent, const QString &title, const QString &filter, const QString &folder)
{
    // The dialog starts in the target folder. A file picked right there already has its name
    // taken, so install() refuses it.
    const QString source = QFileDialog::getOpenFileName(parent, title, folder, filter);
    if (source.isEmpty())
        return QString();
    QString error;
    const QString installed = LibraryFiles::install(source, folder, &error);
    if (installed.isEmpty()) {
        // The error names the file: shown as it stands, never as rich text.
        QMessageBox box(QMessageBox::Information, title, error, QMessageBox::Ok, parent);
        // Must come before exec(), which shows the box and waits for it to close.
        PlainMessageBox::keepPlain(&box);
        box.exec();
    }
    return installed;
}

// These are free functions without a class's tr(), so the translation context is named here.
QString tr(const char *text)
{
    return QCoreApplication::translate("LibraryInstall", text);
}

} // namespace

QString installStudyFile(QWidget *parent, const QString &indicatorsFolder)
{
    return installWith(parent, tr("Select JavaScript Document"), ScriptFiles::scriptFilter(), indicatorsFolder);
}

QString installScriptFile(QWidget *parent, const QString &scriptsFolder)
{
    return installWith(parent, tr("Select JavaScript Document"), ScriptFiles::scriptFilter(), scriptsFolder);
}

QString installTemplateFile(QWidget *parent, const QString &templatesFolder)
{
    return installWith(parent, tr("Select Template"), tr("Vantorel Chart Template (*.ini)"), templatesFolder);
}

QString installWatchlistFile(QWidget *parent, const QString &watchlistsFolder)
{
    return installWith(parent, tr("Select Watchlist"), QString(), watchlistsFolder);
}
