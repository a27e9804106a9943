#include "chartwindow/AtomicSettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryFile>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("AtomicSettingsFile", text);
}

} // namespace

AtomicSettingsFile::AtomicSettingsFile(const QString &path) : m_path(path)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        m_error = tr("Cannot create the folder %1.").arg(QDir::toNativeSeparators(info.absolutePath()));
        return;
    }
    m_scratch.reset(new QTemporaryFile(info.absolutePath() + QStringLiteral("/.XXXXXX.") + info.fileName()));
    if (!m_scratch->open()) {
        m_error = m_scratch->errorString();
        m_scratch.reset();
        return;
    }
    m_scratch->close();
    m_settings.reset(new QSettings(m_scratch->fileName(), QSettings::IniFormat));
}

AtomicSettingsFile::~AtomicSettingsFile()
{
    m_settings.reset();
}

bool AtomicSettingsFile::commit(QString *error)
{
    auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!m_settings)
        return fail(m_error);
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        return fail(tr("Cannot write %1.").arg(QDir::toNativeSeparators(m_path)));
    const QStringList keys = m_settings->allKeys();
    m_settings.reset();
    QFile scratch(m_scratch->fileName());
    if (!scratch.open(QIODevice::ReadOnly))
        return fail(scratch.errorString());
    const QByteArray content = scratch.readAll();
    // QSettings reports no error when the disk filled during its last write and leaves the file
    // cut short. It writes each key on a line of its own and ends every line: count them (a
    // QSettings of that path would answer from its cache, not from the file).
    if (!keys.isEmpty()) {
        int lines = 0;
        for (const QByteArray &line : content.split('\n'))
            lines += !line.startsWith('[') && line.contains('=') ? 1 : 0;
        if (!content.endsWith('\n') || lines != keys.size())
            return fail(tr("Cannot write %1: it was cut short (is the disk full?)").arg(QDir::toNativeSeparators(m_path)));
    }
    QSaveFile target(m_path);
    if (!target.open(QIODevice::WriteOnly) || target.write(content) != content.size() || !target.flush() || !target.commit())
        return fail(tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(m_path), target.errorString()));
    return true;
}
