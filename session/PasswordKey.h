#pragma once

#include <QString>
#include <QStringList>

namespace haverlund::brokerconnect {

class PasswordKeyStore;

// The per-user random key of saved passwords (accounts, data feed, proxy): kept in the
// system's credential store where one answers, else in a file only the user can read, made
// on first use. Values written under an earlier key stay readable through `former`.
struct PasswordKey
{
    QString current;     // empty: no place keeps a key; the old built-in pass phrase serves
    QStringList former;  // keys that values may still be stored under, newest first
    QString notice;      // what the user should know, or empty

    // `keychain` may be null (no credential store on this system).
    static PasswordKey obtain(PasswordKeyStore *keychain, PasswordKeyStore &file);

    // Makes this the key of saved passwords; `namedPassphrase` (the one a config.ini may name,
    // group "session", key "passphrase", read with the rest of that file) and the old built-in
    // one count as former keys.
    void install(const QString &namedPassphrase) const;
};

} // namespace haverlund::brokerconnect
