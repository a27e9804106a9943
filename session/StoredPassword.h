#pragma once

#include <QByteArray>
#include <QString>

// The session layer's wrapping of the password cipher: one pass phrase for every saved
// broker and proxy password. The pass phrase is a setting (config.ini, group "session",
// key "passphrase") whose default is the value all existing stored forms were written with.

namespace haverlund::forexconnect {

extern const char *const kSavedPasswordUnreadable; // "saved password unreadable"

QString defaultSessionPassphrase();
QString sessionPassphrase();
void setSessionPassphrase(const QString &passphrase);
// Reads group "session", key "passphrase" of the given INI file; missing or empty keeps the default.
void loadSessionPassphrase(const QString &iniFile);

// UTF-8 bytes of the typed password -> stored form (empty on failure).
QByteArray encryptStoredPassword(const QByteArray &password);
// Stored form -> password bytes. The older plain Base64 form (no ":") is still read. A
// three-field value that does not decrypt yields empty and, through `error`, the text
// "saved password unreadable": it must never be used as a password.
QByteArray decryptStoredPassword(const QByteArray &stored, QString *error = nullptr);
// True for a non-empty value in the older plain Base64 form, which the next save should
// replace by `upgradeStoredPassword`.
bool isLegacyStoredPassword(const QByteArray &stored);
// The value to write back: a legacy value re-encrypted, anything else unchanged. Returns
// the input unchanged when encryption fails, so nothing is lost.
QByteArray upgradeStoredPassword(const QByteArray &stored);

} // namespace haverlund::forexconnect
