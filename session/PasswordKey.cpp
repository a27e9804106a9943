#include "session/PasswordKey.h"

#include "session/PasswordKeyStore.h"
#include "session/StoredPassword.h"
#include <QRandomGenerator>

namespace haverlund::brokerconnect {

namespace {

QByteArray randomKey()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), int(sizeof words)).toHex();
}

} // namespace

PasswordKey PasswordKey::obtain(PasswordKeyStore *keychain, PasswordKeyStore &file)
{
    PasswordKey key;
    QString fileProblem;
    QByteArray fileKey;
    const PasswordKeyStore::Result inFile = file.read(&fileKey, &fileProblem);

    if (keychain) {
        QByteArray stored;
        QString problem;
        switch (keychain->read(&stored, &problem)) {
        case PasswordKeyStore::Found:
            key.current = QString::fromLatin1(stored);
            if (inFile == PasswordKeyStore::Found && fileKey != stored)
                key.former << QString::fromLatin1(fileKey);
            return key;
        case PasswordKeyStore::Missing: {
            // A key made where no store answered moves into the store that now does.
            const QByteArray made = inFile == PasswordKeyStore::Found ? fileKey : randomKey();
            if (!keychain->write(made, &problem))
                break;
            // The file is the only other copy: it goes only once the store gives the key back.
            QByteArray back;
            QString readProblem;
            if (keychain->read(&back, &readProblem) == PasswordKeyStore::Found && back == made) {
                if (inFile == PasswordKeyStore::Found)
                    file.remove();
                key.current = QString::fromLatin1(made);
                return key;
            }
            // A store that does not keep what it took: the file keeps (or gets) the key, and
            // what the store holds at the next start makes the file's key a former one.
            if (inFile == PasswordKeyStore::Missing && file.write(made, &fileProblem)) {
                key.current = QString::fromLatin1(made);
                return key;
            }
            break;
        }
        case PasswordKeyStore::Unavailable:
            break;
        }
    }

    if (inFile == PasswordKeyStore::Found) {
        key.current = QString::fromLatin1(fileKey);
        return key;
    }
    if (inFile == PasswordKeyStore::Missing) {
        const QByteArray made = randomKey();
        if (file.write(made, &fileProblem)) {
            key.current = QString::fromLatin1(made);
            return key;
        }
    }
    // A key kept nowhere would make every password saved in this run unreadable at the next.
    key.notice = QStringLiteral("The key of saved passwords cannot be kept (%1); they are protected by the "
                                "built-in key only in this run")
                     .arg(fileProblem);
    return key;
}

void PasswordKey::install(const QString &namedPassphrase) const
{
    QStringList formerKeys = former;
    if (!namedPassphrase.isEmpty())
        formerKeys << namedPassphrase;
    formerKeys << defaultSessionPassphrase();
    formerKeys.removeAll(current);
    formerKeys.removeDuplicates();
    setSessionPassphrase(current);
    setFormerPassphrases(current.isEmpty() ? QStringList() : formerKeys);
}

} // namespace haverlund::brokerconnect
