/*
 * Runs a Save As dialog and settles on one final path before the caller writes anything. The
 * suffix taken from the current filter is handed to the dialog, then checked again on the result,
 * and a name changed by that second step goes through the replace question here. An empty string
 * means there is nothing to write.
 */
#include "shell/SaveFileName.h"

#include "shell/PlainMessageBox.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

QString SaveFileName::suffixOf(const QString &filter)
{
    // Only the first pattern counts: "Images (*.png *.jpg)" gives "png", while "All files (*.*)"
    // is cut to "*" and so gives nothing.
    const int star = filter.indexOf(QLatin1String("*."));
    if (star < 0)
        return QString();
    QString suffix = filter.mid(star + 2);
    const int end = suffix.indexOf(QRegularExpression(QStringLiteral("[ );]")));
    if (end >= 0)
        suffix.truncate(end);
    return suffix == QLatin1String("*") ? QString() : suffix;
}

QString SaveFileName::ask(QWidget *parent, const QString &title, const QString &proposed, const QStringList &filters,
                          const QString &selectedFilter, const QString &objectName)
{
    QFileDialog dialog(parent, title);
    if (!objectName.isEmpty())
        dialog.setObjectName(objectName);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    // value(0) yields an empty string for an empty list, so a call without filters sets no suffix.
    const QString first = selectedFilter.isEmpty() ? filters.value(0) : selectedFilter;
    if (!first.isEmpty())
        dialog.selectNameFilter(first);
    // Qt's own dialog adds this suffix before its question about a name that exists.
    dialog.setDefaultSuffix(suffixOf(first));
    // Keeps the suffix in step when the user switches type, since the check after exec() reads it
    // back.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString &filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    if (QFileInfo(proposed).isDir()) {
        dialog.setDirectory(proposed);
    } else if (!proposed.isEmpty()) {
        const QFileInfo info(proposed);
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString chosen = dialog.selectedFiles().constFirst();
    if (chosen.isEmpty() || QFileInfo(chosen).fileName().isEmpty())
        return QString();
    QString name = chosen;
    // Whatever follows the last dot counts as a suffix: "plan" becomes "plan.png", but "plan.v2"
    // stays.
    if (QFileInfo(name).suffix().isEmpty() && !dialog.defaultSuffix().isEmpty())
        name += QLatin1Char('.') + dialog.defaultSuffix();
    // A dialog of the system may leave the suffix to us: then nobody asked about this name.
    if (name != chosen && !mayReplace(parent, title, name))
        return QString();
    return name;
}

bool SaveFileName::mayReplace(QWidget *parent, const QString &title, const QString &path)
{
    // exists() follows links, so a link whose target is gone needs the second test to count as
    // taken.
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    return PlainMessageBox::question(parent, title,
                                      tr("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(path)),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}
