#pragma once

#include <QByteArray>
#include <QString>

// Saved passwords are kept as "iterations:salthex:cipherhex" (PBKDF2(SHA-256) key,
// AES-256/CBC with PKCS#7 padding). The key derivation is slow on purpose, so both calls run
// the work on another thread while the calling thread keeps processing events other than
// user input.

namespace haverlund::brokerconnect {

constexpr int kPasswordIterations = 10000;

// The stored form, or empty on failure. Another count than kPasswordIterations makes a form
// that decryption refuses; it serves tests of the waiting only.
QByteArray passwordProtectEncrypt(const QByteArray &data, const QString &passphrase,
                                  int iterations = kPasswordIterations);
// The password bytes, or empty on failure (wrong pass phrase, damaged or foreign text, a
// count other than kPasswordIterations); `ok` tells an empty password from a failure.
QByteArray passwordProtectDecrypt(const QByteArray &stored, const QString &passphrase, bool *ok = nullptr);

// True when the text has the three-field encrypted form (as opposed to the older plain Base64).
bool isEncryptedPasswordForm(const QByteArray &stored);

// One-time initialisation of the crypto library; safe to call from several threads.
void initCryptoLibrary();

} // namespace haverlund::brokerconnect
