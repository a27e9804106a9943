#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The session layer's wrapping of the password cipher: one key for every saved broker and
// proxy password, the user's own (see PasswordKey). Values stored under a former key (the
// old built-in pass phrase, or one named in config.ini) are still read, and re-stored under
// the current key by upgradeStoredPassword.

namespace haverlund::brokerconnect {

extern const char *const kSavedPasswordUnreadable; // "saved password unreadable"

QString defaultSessionPassphrase();
QString sessionPassphrase();
void setSessionPassphrase(const QString &passphrase);
// Keys that stored values may still be under; they are tried after the current one.
void setFormerPassphrases(const QStringList &passphrases);

// UTF-8 bytes of the typed password -> stored form (empty on failure).
QByteArray encryptStoredPassword(const QByteArray &password);
// Stored form -> password bytes. The older plain Base64 form (no ":") is still read. A
// three-field value that does not decrypt yields empty and, through `error`, the text
// "saved password unreadable": it must never be used as a password.
QByteArray decryptStoredPassword(const QByteArray &stored, QString *error = nullptr);
// True for a non-empty value in the older plain Base64 form, which must be re-stored by
// `upgradeStoredPassword`.
bool isLegacyStoredPassword(const QByteArray &stored);
// The value to write back: a legacy value, or one that only a former key opens, encrypted
// under the current key; anything else unchanged. Returns the input unchanged when it cannot
// be read or encryption fails, so nothing is lost.
QByteArray upgradeStoredPassword(const QByteArray &stored);

} // namespace haverlund::brokerconnect
