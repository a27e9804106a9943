#include "shell/SettingsFileCheck.h"

#include "shell/ContainedFileRemoval.h"
#include "shell/FileWriter.h"
#include "shell/IniEdit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <exception>

namespace {

const QByteArray kByteOrderMark("\xef\xbb\xbf");

bool writeFile(const QString &path, const QByteArray &data)
{
    return FileWriter::write(path, data).ok;
}

// Whether every line of text that Qt cannot read is a '#' comment, which Qt does not know.
bool onlyHashCommentsUnread(const QByteArray &text)
{
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith('[') && !line.startsWith(';') && !line.startsWith('#')
            && !line.contains('='))
            return false;
    }
    return true;
}

// Qt's own reading of the INI file at path (whose text, when given, is `text`); empty when it
// reads whole.
QString parseProblem(const QString &path, int *keyCount, const QByteArray &text = QByteArray())
{
    try {
        QSettings settings(path, QSettings::IniFormat);
        const int keys = settings.allKeys().size(); // parses every group, and so builds every stored variant
        // Read where it lies, '#' comments are lines Qt cannot read.
        if (settings.status() != QSettings::NoError && (text.isNull() || !onlyHashCommentsUnread(text)))
            return QStringLiteral("it is not in the INI form");
        if (keyCount)
            *keyCount = keys;
    } catch (const std::exception &) {
        return QStringLiteral("a stored value cannot be built");
    }
    return QString();
}

// The check on a scratch copy of data; false when no copy could be made (no temporary folder,
// or a full one), which says nothing of the text.
bool checkOnCopy(const QByteArray &data, int *keyCount, QString *problem)
{
    // Parse everything on a scratch copy: a value that throws leaves Qt's cached state of
    // that file broken, and the copy is never used again. Qt reports lines it cannot parse
    // (and would drop at the next write) as a format error once every group is parsed.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return false;
    const QString copyPath = scratch.filePath(QStringLiteral("check.ini"));
    // '#' lines are comments as much as ';' lines, which are all Qt knows.
    if (!writeFile(copyPath, IniEdit::withSemicolonComments(data)))
        return false;
    *problem = parseProblem(copyPath, keyCount);
    return true;
}

// INI text in UTF-8 as Qt writes it without a codec, everything beyond ASCII escaped; null
// when Qt cannot read it whole.
QByteArray asQtIniText(const QByteArray &utf8)
{
    QTemporaryDir scratch;
    const QString in = scratch.filePath(QStringLiteral("in.ini"));
    if (!scratch.isValid() || !writeFile(in, utf8))
        return QByteArray();
    try {
        QSettings source(in, QSettings::IniFormat);
        source.setIniCodec("UTF-8");
        const QStringList keys = source.allKeys();
        if (source.status() != QSettings::NoError)
            return QByteArray();
        IniEdit target(scratch.filePath(QStringLiteral("out.ini")), IniEdit::Anew);
        for (const QString &key : keys)
            target.settings()->setValue(key, source.value(key));
        const QByteArray text = target.text();
        return text.isNull() ? QByteArray("") : text;
    } catch (const std::exception &) {
        return QByteArray();
    }
}

} // namespace

QString SettingsFileCheck::problem(const QString &path)
{
    return problem(path, maximumSize);
}

QString SettingsFileCheck::problem(const QString &path, qint64 sizeLimit)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    if (info.size() > sizeLimit)
        return QStringLiteral("it is larger than %1 MiB").arg(sizeLimit / (1024 * 1024));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("it cannot be opened (%1)").arg(file.errorString());
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("it cannot be read (%1)").arg(file.errorString());
    return problemOfFile(path, data);
}

QString SettingsFileCheck::problemOfText(const QByteArray &data, int *keyCount)
{
    QString problem;
    if (!checkOnCopy(data, keyCount, &problem))
        return QStringLiteral("no scratch copy to check it on");
    return problem;
}

QString SettingsFileCheck::problemOfFile(const QString &path, const QByteArray &data, int *keyCount)
{
    QString problem;
    if (checkOnCopy(data, keyCount, &problem))
        return problem;
    // No copy could be made (a full temporary folder): that is no fault of the file, which is
    // checked where it lies instead.
    return parseProblem(path, keyCount, data.isNull() ? QByteArray("") : data);
}

bool SettingsFileCheck::mayRewrite(const QString &path)
{
    const QString why = problem(path);
    if (why.isEmpty())
        return true;
    qWarning("%s cannot be read whole (%s); settings are not written to it", qPrintable(QDir::toNativeSeparators(path)),
             qPrintable(why));
    return false;
}

bool SettingsFileCheck::dropByteOrderMark(const QString &path, QString *reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason) {
            const QFileInfo info(path);
            *reason = info.isDir() ? FileWriter::reasonFor(EISDIR, path)
                      : !QFileInfo(info.absolutePath()).isDir() ? FileWriter::reasonFor(ENOENT, path)
                                                                : file.errorString();
        }
        return false;
    }
    if (file.peek(kByteOrderMark.size()) != kByteOrderMark)
        return false;
    // Not read whole when every check would refuse the file anyway.
    if (file.size() > maximumDocumentSize)
        return false;
    QByteArray text = file.readAll().mid(kByteOrderMark.size());
    file.close();
    // Qt reads bytes beyond ASCII as Latin-1 when no mark says otherwise: such text is
    // written again in Qt's own escapes, so that it keeps the meaning the mark gave it.
    if (std::any_of(text.cbegin(), text.cend(), [](char c) { return uchar(c) >= 0x80; })) {
        text = asQtIniText(text);
        if (text.isNull())
            return false;
    }
    const FileWriteResult written = FileWriter::write(path, text);
    if (!written.ok && reason)
        *reason = written.reason;
    return written.ok;
}

QString SettingsFileCheck::keepAside(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    // Renamed beside itself, by its exact path, in its own folder.
    const QString full = info.absoluteFilePath();
    const QString stem = full + QStringLiteral(".unreadable-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = stem;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n);
    return ContainedFileRemoval::rename(full, aside, info.absolutePath()) ? aside : QString();
}

QString SettingsFileCheck::keepAsideIfUnusable(const QString &path)
{
    // The mark goes only from a file that is read then: one that cannot be used is kept aside
    // as the user had it, mark and all.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.peek(kByteOrderMark.size()) == kByteOrderMark
        && file.size() <= maximumSize) {
        const QByteArray text = file.readAll().mid(kByteOrderMark.size());
        file.close();
        if (problemOfText(text).isEmpty())
            dropByteOrderMark(path);
    }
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
