#include "workspace/WorkspaceFolder.h"

#include "shell/ContainedFileRemoval.h"
#include "shell/ImageFileWriter.h"
#include "shell/SettingsFileCheck.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSettings>

#include <algorithm>
#include <cctype>

namespace WorkspaceFolder {

namespace {

const QString kScreenshot = QStringLiteral("screenshot.png");
const QString kStaging = QStringLiteral(".tmp");
const QString kBackup = QStringLiteral("backup");

QString tr(const char *text)
{
    return QCoreApplication::translate("WorkspaceFolder", text);
}

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

QStringList files(const QString &folder, const QStringList &filters = {})
{
    return QDir(folder).entryList(filters, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
}

// Makes the folder (one of the workspace's own, inside it) exist and hold no files; its
// sub-folders are left alone. Each file goes by its exact path, checked to lie in the workspace.
bool emptyFolder(const QString &folder, const QString &workspace, QString *error)
{
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder))
        return fail(error, tr("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));
    for (const QString &name : files(folder)) {
        QString why;
        if (!ContainedFileRemoval::removeFile(dir.filePath(name), workspace, &why))
            return fail(error, tr("Cannot remove %1: %2").arg(QDir::toNativeSeparators(dir.filePath(name)), why));
    }
    return true;
}

// A pane file is sound when it is not empty and reads back as an INI file.
bool checkPaneFile(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0)
        return fail(error, tr("%1 was not written").arg(QDir::toNativeSeparators(path)));
    QSettings settings(path, QSettings::IniFormat);
    settings.allKeys();
    if (settings.status() != QSettings::NoError)
        return fail(error, tr("%1 cannot be read back").arg(QDir::toNativeSeparators(path)));
    return true;
}

bool moveFiles(const QString &from, const QString &to, const QStringList &names, const QString &workspace,
               QStringList *moved, QString *error)
{
    for (const QString &name : names) {
        const QString source = from + QLatin1Char('/') + name;
        const QString target = to + QLatin1Char('/') + name;
        if (!ContainedFileRemoval::rename(source, target, workspace))
            return fail(error, tr("Cannot move %1 to %2")
                                   .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(target)));
        if (moved)
            moved->append(name);
    }
    return true;
}

// A file cut short ends inside its last line, as Qt ends every line it writes. The cut shows
// when the value there is one Qt writes in parentheses or quotes and it lacks its end; a cut
// elsewhere leaves a shorter file that reads as one.
bool endsInsideAValue(const QByteArray &data)
{
    if (data.isEmpty() || data.endsWith('\n') || data.endsWith('\r'))
        return false;
    const int start = std::max(data.lastIndexOf('\n'), data.lastIndexOf('\r')) + 1;
    const QByteArray line = data.mid(start).trimmed();
    const int equals = line.indexOf('=');
    // A comment, or a line without a key that the INI check judges.
    if (line.startsWith(';') || equals < 0)
        return false;
    const QByteArray value = line.mid(equals + 1).trimmed();
    // @ByteArray(...), @Variant(...), @Point(...), @Size(...), @Rect(...)
    if (value.startsWith('@') && !value.endsWith(')')) {
        int i = 1;
        while (i < value.size() && std::isalpha(uchar(value.at(i))))
            ++i;
        if (i > 1 && i < value.size() && value.at(i) == '(')
            return true;
    }
    int quotes = 0;
    for (int i = 0; i < value.size(); ++i) {
        if (value.at(i) == '\\')
            ++i;
        else if (value.at(i) == '"')
            ++quotes;
    }
    return quotes % 2 == 1;
}

} // namespace

QString unreadable(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    if (!info.isFile() || info.size() > SettingsFileCheck::maximumDocumentSize)
        return SettingsFileCheck::problem(path, SettingsFileCheck::maximumDocumentSize);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return tr("it cannot be opened (%1)").arg(file.errorString());
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return tr("it cannot be read (%1)").arg(file.errorString());
    if (data.contains('\0'))
        return tr("it holds binary data");
    if (endsInsideAValue(data))
        return tr("it ends in the middle of a value");
    int keys = 0;
    const QString problem = SettingsFileCheck::problemOfFile(path, data, &keys);
    if (!problem.isEmpty())
        return problem;
    if (keys == 0)
        return tr("it is empty");
    return QString();
}

QString keepAsideIfUnreadable(const QString &path)
{
    SettingsFileCheck::dropByteOrderMark(path);
    const QString reason = unreadable(path);
    if (reason.isEmpty())
        return QString();
    const QString name = QFileInfo(path).fileName();
    const QString aside = SettingsFileCheck::keepAside(path);
    if (aside.isEmpty())
        return tr("%1 cannot be read (%2) and could not be moved aside").arg(name, reason);
    return tr("%1 cannot be read (%2); it was kept as %3").arg(name, reason, QFileInfo(aside).fileName());
}

QString suffix(Kind kind)
{
    switch (kind) {
    case Chart:
        return QStringLiteral("chart");
    case WatchList:
        return QStringLiteral("watchlist");
    case Ticket:
        return QStringLiteral("ticket");
    case NewsFeed:
        return QStringLiteral("feed");
    case KindCount:
        break;
    }
    return {};
}

QStringList paneNameFilters()
{
    QStringList filters;
    for (int kind = 0; kind < KindCount; ++kind)
        filters.append(QStringLiteral("*.") + suffix(Kind(kind)));
    return filters;
}

QString ordinalText(int ordinal)
{
    return QStringLiteral("%1").arg(ordinal, 3, 10, QLatin1Char('0'));
}

QImage screenshotImage(const QImage &area)
{
    if (area.isNull())
        return area;
    return area.scaled(600, 450, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The new state, complete, in the staging folder, and checked before anything of the old state
// moves: every pane is there and reads back.
static bool stage(const QString &staging, const QString &folder, const QImage &screenshot,
                  const QVector<Pane> &panes, QString *error)
{
    // 1. The new state, complete, in the staging folder.
    if (!emptyFolder(staging, folder, error))
        return false;
    const QString stagedShot = staging + QLatin1Char('/') + kScreenshot;
    QString shotError;
    if (!screenshot.isNull() && !ImageFileWriter::write(screenshotImage(screenshot), stagedShot, "png", &shotError))
        return fail(error, shotError);
    int ordinal = 0;
    for (const Pane &pane : panes) {
        QString reason;
        if (!pane.write || !pane.write(staging, ordinalText(++ordinal), &reason))
            return fail(error, reason.isEmpty() ? tr("A %1 pane could not be written").arg(suffix(pane.kind))
                                                : reason);
    }

    // 2. Checked before anything of the old state moves: every pane is there and reads back.
    int counts[KindCount] = {};
    for (const Pane &pane : panes)
        ++counts[pane.kind];
    for (int kind = 0; kind < KindCount; ++kind) {
        const QStringList names = files(staging, {QStringLiteral("*.") + suffix(Kind(kind))});
        if (names.size() != counts[kind])
            return fail(error, tr("%1 of %2 %3 panes were written to %4")
                                   .arg(names.size())
                                   .arg(counts[kind])
                                   .arg(suffix(Kind(kind)), QDir::toNativeSeparators(staging)));
        for (const QString &name : names) {
            if (!checkPaneFile(staging + QLatin1Char('/') + name, error))
                return false;
        }
    }
    if (!screenshot.isNull() && QImageReader(stagedShot).size().isEmpty())
        return fail(error, tr("%1 cannot be read back").arg(QDir::toNativeSeparators(stagedShot)));
    return true;
}

bool save(const QString &path, const QImage &screenshot, const QVector<Pane> &panes, QString *error)
{
    const QFileInfo target(path);
    // Every file of the save is removed or moved by its exact path inside this folder.
    const QString folder = path.isEmpty() ? QString() : target.absoluteFilePath();
    if (folder.isEmpty() || !target.isDir())
        return fail(error, tr("The workspace folder %1 does not exist").arg(QDir::toNativeSeparators(folder)));

    // 1. and 2. in the staging folder; a failure takes the staging folder away again, so that no
    // empty ".tmp" is left in the workspace.
    const QString staging = folder + QLatin1Char('/') + kStaging;
    if (!stage(staging, folder, screenshot, panes, error)) {
        QString ignored;
        if (emptyFolder(staging, folder, &ignored))
            QDir(folder).rmdir(kStaging);
        return false;
    }

    // 3. The old state into "backup", the new one in. A move that fails puts back what moved.
    const QString backup = folder + QLatin1Char('/') + kBackup;
    if (!emptyFolder(backup, folder, error))
        return false;
    QStringList previous = files(folder, paneNameFilters());
    if (QFileInfo(folder + QLatin1Char('/') + kScreenshot).isFile())
        previous.append(kScreenshot);
    QStringList moved;
    if (!moveFiles(folder, backup, previous, folder, &moved, error)) {
        moveFiles(backup, folder, moved, folder, nullptr, nullptr);
        return false;
    }
    const QStringList staged = files(staging);
    QStringList movedIn;
    if (!moveFiles(staging, folder, staged, folder, &movedIn, error)) {
        for (const QString &name : qAsConst(movedIn))
            ContainedFileRemoval::rename(folder + QLatin1Char('/') + name, staging + QLatin1Char('/') + name, folder);
        moveFiles(backup, folder, moved, folder, nullptr, nullptr);
        return false;
    }
    QDir(folder).rmdir(kStaging);
    return true;
}

bool keepBackupAside(const QString &folder, QString *error)
{
    const QString backup = folder + QLatin1Char('/') + kBackup;
    const QFileInfo info(backup);
    if (!info.isDir() || info.isSymLink() || QDir(backup).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        return true;
    const QString stem = backup + QStringLiteral("-kept-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = stem;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n);
    return ContainedFileRemoval::rename(backup, aside, folder, error);
}

QVector<PaneFile> paneFiles(const QString &folder)
{
    QVector<PaneFile> result;
    for (int kind = 0; kind < KindCount; ++kind) {
        for (const QString &name : files(folder, {QStringLiteral("*.") + suffix(Kind(kind))}))
            result.append({Kind(kind), folder + QLatin1Char('/') + name});
    }
    return result;
}

} // namespace WorkspaceFolder
