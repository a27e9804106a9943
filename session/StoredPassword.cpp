#include "session/StoredPassword.h"

#include "session/PasswordCipher.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

namespace haverlund::forexconnect {

const char *const kSavedPasswordUnreadable = "saved password unreadable";

namespace {

QMutex &passphraseMutex()
{
    static QMutex mutex;
    return mutex;
}

QString &currentPassphrase()
{
    static QString value = defaultSessionPassphrase();
    return value;
}

} // namespace

QString defaultSessionPassphrase()
{
    // Every stored form written so far was made with this value; keep it as the default.
    return QStringLiteral("hV7rN2qLx9Tc4WmZ");
}

QString sessionPassphrase()
{
    QMutexLocker lock(&passphraseMutex());
    return currentPassphrase();
}

void setSessionPassphrase(const QString &passphrase)
{
    QMutexLocker lock(&passphraseMutex());
    currentPassphrase() = passphrase.isEmpty() ? defaultSessionPassphrase() : passphrase;
}

void loadSessionPassphrase(const QString &iniFile)
{
    QSettings settings(iniFile, QSettings::IniFormat);
    setSessionPassphrase(settings.value(QStringLiteral("session/passphrase")).toString());
}

QByteArray encryptStoredPassword(const QByteArray &password)
{
    return passwordProtectEncrypt(password, sessionPassphrase());
}

QByteArray decryptStoredPassword(const QByteArray &stored, QString *error)
{
    if (error)
        error->clear();
    if (!isEncryptedPasswordForm(stored)) {
        // The older form: plain Base64. Text that is not Base64 is no password of ours either.
        const auto decoded = QByteArray::fromBase64Encoding(stored, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded && error)
            *error = QString::fromLatin1(kSavedPasswordUnreadable);
        return decoded ? decoded.decoded : QByteArray();
    }
    bool ok = false;
    const QByteArray plain = passwordProtectDecrypt(stored, sessionPassphrase(), &ok);
    if (!ok && error)
        *error = QString::fromLatin1(kSavedPasswordUnreadable);
    return plain;
}

bool isLegacyStoredPassword(const QByteArray &stored)
{
    return !stored.isEmpty() && !isEncryptedPasswordForm(stored);
}

QByteArray upgradeStoredPassword(const QByteArray &stored)
{
    if (!isLegacyStoredPassword(stored))
        return stored;
    QString error;
    const QByteArray password = decryptStoredPassword(stored, &error);
    if (!error.isEmpty())
        return stored;
    const QByteArray encrypted = encryptStoredPassword(password);
    return encrypted.isEmpty() ? stored : encrypted;
}

} // namespace haverlund::forexconnect
