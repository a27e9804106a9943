/*
 * Names the reading of one settings group in a form that can be turned back into the group, and
 * removes such a group from the file when its reading did not finish. The removal runs strictly in
 * order: copy the whole file, drop the group, commit. A step that fails ends the work there, and
 * the returned text tells the user how far it got.
 */
#include "app/ConfigGroupSetAside.h"

#include "shell/FileWriter.h"
#include "shell/IniEdit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("ConfigGroupSetAside", text);
}

} // namespace

QString ConfigGroupSetAside::readName(const QString &configPath, const QString &group)
{
    return QFileInfo(configPath).absoluteFilePath() + QLatin1Char('[') + group + QLatin1Char(']');
}

QString ConfigGroupSetAside::groupOf(const QString &name, const QString &configPath)
{
    // Both directions use the absolute path, so a relative and an absolute spelling of the same
    // file agree. For /a/config.ini the name "/a/config.ini[panes]" gives panes, while
    // "/a/config.ini[]" fails the length check and "/a/config.ini[x][y]" the bracket check.
    const QString file = QFileInfo(configPath).absoluteFilePath() + QLatin1Char('[');
    if (!name.startsWith(file) || !name.endsWith(QLatin1Char(']')) || name.size() <= file.size() + 1)
        return QString();
    const QString group = name.mid(file.size(), name.size() - file.size() - 1);
    return group.contains(QLatin1Char('[')) || group.contains(QLatin1Char(']')) ? QString() : group;
}

QString ConfigGroupSetAside::setAside(const QString &configPath, const QString &group, bool crashed)
{
    const QFileInfo info(configPath);
    const QString application = QCoreApplication::applicationName();
    const QString how =
        crashed ? translated("%1 crashed while it applied the group [%2] of %3")
                      .arg(application, group, QDir::toNativeSeparators(info.absoluteFilePath()))
                : translated("%1 ended without quitting while it applied the group [%2] of %3 (a crash, or the "
                             "process was ended)")
                      .arg(application, group, QDir::toNativeSeparators(info.absoluteFilePath()));
    if (!info.isFile())
        return translated("%1; the file is no longer there.").arg(how);
    // The whole file first, beside it as an unreadable one is kept: what the group held can
    // come back from there.
    const QString stem = info.absoluteFilePath() + QStringLiteral(".unreadable-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = stem;
    // Copies made within the same second get -2, -3 and so on, so an earlier copy is not the
    // target of a later one.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n);
    const FileWriteResult copied = FileWriter::copy(info.absoluteFilePath(), aside);
    if (!copied.ok)
        return translated("%1, and the file could not be copied aside (%2): the group is applied again at the "
                          "next start until it is removed.")
            .arg(how, copied.reason);
    IniEdit file(info.absoluteFilePath());
    // Removes the group with all keys and subgroups below it. The group must not be empty, since
    // QSettings takes an empty key to mean everything in the current group.
    file.settings()->remove(group);
    // A problem reported by IniEdit counts as a failed write and commit() is not called.
    const FileWriteResult written = file.problem().isEmpty() ? file.commit() : FileWriteResult{false, file.problem()};
    if (!written.ok)
        return translated("%1, and the group could not be taken out of it (%2): it is applied again at the next "
                          "start until it is removed. The whole file was kept as %3.")
            .arg(how, written.reason, QFileInfo(aside).fileName());
    return translated("%1; that group was taken out of it and its defaults are used, the login and the other "
                      "settings stay. The whole file was kept as %2.")
        .arg(how, QFileInfo(aside).fileName());
}
