/*
 * Turns saved password text into bytes and back, using one process-wide current key and a list of
 * former ones. Reading splits by form: the Base64 form is only decoded, the encrypted form is
 * tried with the current key and then with each former one. Writing uses the current key alone.
 * The upgrade step joins the two and hands its input back wherever it fails, so its result can be
 * stored without a check.
 */
#include "session/StoredPassword.h"

#include "session/PasswordCipher.h"

#include <QMutex>
#include <QMutexLocker>

namespace haverlund::brokerconnect {

const char *const kSavedPasswordUnreadable = "saved password unreadable";

namespace {

// Guards both values below. Their accessors take no lock and return references, so a caller must
// hold this mutex while it uses them. It is not recursive: call sessionPassphrase() only without
// it.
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

QStringList &formerPassphrases()
{
    static QStringList value;
    return value;
}

// The password and, when asked, whether it was under the current key.
QByteArray decryptEncrypted(const QByteArray &stored, bool *ok, bool *current = nullptr)
{
    QString phrase;
    QStringList former;
    {
        // Copies both values under the lock, so the cipher itself runs without it.
        QMutexLocker lock(&passphraseMutex());
        phrase = currentPassphrase();
        former = formerPassphrases();
    }
    QByteArray plain = passwordProtectDecrypt(stored, phrase, ok);
    // Taken before the former keys are tried, since *ok may still turn true for one of those.
    if (current)
        *current = *ok;
    // Stops at the first key that works; when none does, *ok stays false.
    for (int i = 0; !*ok && i < former.size(); ++i)
        plain = passwordProtectDecrypt(stored, former.at(i), ok);
    return plain;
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

void setFormerPassphrases(const QStringList &passphrases)
{
    QMutexLocker lock(&passphraseMutex());
    formerPassphrases() = passphrases;
}

QByteArray encryptStoredPassword(const QByteArray &password)
{
    return passwordProtectEncrypt(password, sessionPassphrase());
}

QByteArray decryptStoredPassword(const QByteArray &stored, QString *error)
{
    // Cleared first, so that an empty text afterwards means success; upgradeStoredPassword relies
    // on this.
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
    const QByteArray plain = decryptEncrypted(stored, &ok);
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
    if (stored.isEmpty())
        return stored;
    QByteArray password;
    if (isLegacyStoredPassword(stored)) {
        QString error;
        password = decryptStoredPassword(stored, &error);
        if (!error.isEmpty())
            return stored;
    } else {
        bool ok = false;
        bool current = true;
        password = decryptEncrypted(stored, &ok, &current);
        // Only a value opened by a former key goes on from here, so a second upgrade changes
        // nothing.
        if (!ok || current)
            return stored;
    }
    QByteArray encrypted = encryptStoredPassword(password);
    password.fill('\0');
    return encrypted.isEmpty() ? stored : encrypted;
}

} // namespace haverlund::brokerconnect
