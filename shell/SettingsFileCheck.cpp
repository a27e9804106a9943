#include "shell/SettingsFileCheck.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <exception>

QString SettingsFileCheck::problem(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    if (info.size() > maximumSize)
        return QStringLiteral("it is larger than %1 MiB").arg(maximumSize / (1024 * 1024));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("it cannot be opened (%1)").arg(file.errorString());
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("it cannot be read (%1)").arg(file.errorString());
    file.close();

    // Parse everything on a scratch copy: a value that throws leaves Qt's cached state of
    // that file broken, and the copy is never used again. Qt reports lines it cannot parse
    // (and would drop at the next write) as a format error once every group is parsed.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return QStringLiteral("no scratch folder to check it in");
    const QString copyPath = scratch.filePath(QStringLiteral("check.ini"));
    QFile copy(copyPath);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(data) != data.size())
        return QStringLiteral("no scratch copy to check it on");
    copy.close();
    try {
        QSettings settings(copyPath, QSettings::IniFormat);
        settings.allKeys(); // parses every group, and so builds every stored variant
        if (settings.status() != QSettings::NoError)
            return QStringLiteral("it is not in the INI form");
    } catch (const std::exception &) {
        return QStringLiteral("a stored value cannot be built");
    }
    return QString();
}

QString SettingsFileCheck::keepAside(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    const QString stem = path + QStringLiteral(".unreadable-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = stem;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n);
    return QFile::rename(path, aside) ? aside : QString();
}

QString SettingsFileCheck::keepAsideIfUnusable(const QString &path)
{
    const QString reason = problem(path);
    if (reason.isEmpty())
        return QString();
    const QString name = QFileInfo(path).fileName();
    const QString aside = keepAside(path);
    if (aside.isEmpty())
        return QStringLiteral("%1 cannot be used (%2) and could not be moved aside; defaults are used and it is "
                              "not rewritten")
            .arg(name, reason);
    return QStringLiteral("%1 cannot be used (%2); it was kept as %3 and defaults are used")
        .arg(name, reason, QFileInfo(aside).fileName());
}
