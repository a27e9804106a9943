/*
 * Stores the password key as the content of one file at m_path. Reading tells a file that isn't
 * there (Missing) from one that is there but can't be used (Unavailable), and failures in read and
 * write prefix the path to the reason they report through the optional problem pointer.
 */
#include "session/FileKeyStore.h"

#include "shell/ContainedFileRemoval.h"
#include "shell/FileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace haverlund::brokerconnect {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr int kMaxKeyFileSize = 1024;

} // namespace

FileKeyStore::FileKeyStore(const QString &path) : m_path(path) {}

PasswordKeyStore::Result FileKeyStore::read(QByteArray *key, QString *problem)
{
    const QFileInfo info(m_path);
    // QFileInfo::exists() follows links, so a link to a vanished target would look absent; testing
    // isSymLink() as well makes it Unavailable instead of Missing.
    if (!info.exists() && !info.isSymLink())
        return Missing;
    const auto fail = [problem, this](const QString &why) {
        if (problem)
            *problem = m_path + QStringLiteral(": ") + why;
        return Unavailable;
    };
    if (info.isSymLink() || !info.isFile())
        return fail(QStringLiteral("not a plain file"));
    // A file of exactly 1024 bytes still passes; 1025 is refused before anything is read.
    if (info.size() > kMaxKeyFileSize)
        return fail(QStringLiteral("too large"));
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // Whitespace at the ends, such as a newline added by an editor, is not part of the key, so a
    // file holding only a newline counts as empty.
    const QByteArray text = file.readAll().trimmed();
    if (text.isEmpty())
        return fail(QStringLiteral("empty"));
    // A key others could read protects nothing from them: close it again.
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                               | QFileDevice::ReadOther | QFileDevice::WriteOther
                                               | QFileDevice::ExeOther;
    // Mode 0640, for example, has ReadGroup set and goes back to 0600.
    if (info.permissions() & others)
        file.setPermissions(kOwnerOnly);
    *key = text;
    return Found;
}

bool FileKeyStore::write(const QByteArray &key, QString *problem)
{
    const auto fail = [problem, this](const QString &why) {
        if (problem)
            *problem = m_path + QStringLiteral(": ") + why;
        return false;
    };
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return fail(QStringLiteral("the folder cannot be made"));
    // Made private before the key is in it, however the old file was.
    const FileWriteResult written = FileWriter::write(m_path, key, FileWriter::OwnerOnly);
    if (!written.ok)
        return fail(written.reason);
    return QFile::setPermissions(m_path, kOwnerOnly) || fail(QStringLiteral("cannot be made private"));
}

void FileKeyStore::remove()
{
    const QString path = QDir::cleanPath(QFileInfo(m_path).absoluteFilePath());
    ContainedFileRemoval::removeFile(path, QFileInfo(path).absolutePath());
}

} // namespace haverlund::brokerconnect
