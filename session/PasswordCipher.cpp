#include "session/PasswordCipher.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <botan/auto_rng.h>
#include <botan/cipher_mode.h>
#include <botan/pbkdf.h>

#include <exception>
#include <memory>
#include <mutex>

namespace haverlund::brokerconnect {

namespace {

constexpr int kSaltSize = 16;
constexpr int kKeySize = 32;
constexpr int kBlockSize = 16;

Botan::secure_vector<uint8_t> deriveKey(const QString &passphrase, const QByteArray &salt, size_t iterations)
{
    const QByteArray phrase = passphrase.toUtf8();
    std::unique_ptr<Botan::PBKDF> pbkdf(Botan::get_pbkdf("PBKDF2(SHA-256)"));
    if (!pbkdf)
        throw std::runtime_error("PBKDF2(SHA-256) unavailable");
    return pbkdf
        ->derive_key(kKeySize, std::string(phrase.constData(), size_t(phrase.size())),
                     reinterpret_cast<const uint8_t *>(salt.constData()), size_t(salt.size()), iterations)
        .bits_of();
}

QByteArray runCipher(Botan::Cipher_Dir direction, const Botan::secure_vector<uint8_t> &key, const QByteArray &input)
{
    std::unique_ptr<Botan::Cipher_Mode> mode =
        Botan::Cipher_Mode::create(std::string("AES-256") + "/CBC/PKCS7", direction);
    if (!mode)
        throw std::runtime_error("AES-256/CBC unavailable");
    mode->set_key(key);
    // No IV is stored: the chain starts from zero bytes; the random salt makes each key unique.
    const std::vector<uint8_t> iv(kBlockSize, 0);
    mode->start(iv);
    Botan::secure_vector<uint8_t> buffer(input.constData(), input.constData() + input.size());
    mode->finish(buffer);
    return QByteArray(reinterpret_cast<const char *>(buffer.data()), int(buffer.size()));
}

QByteArray encryptNow(const QByteArray &data, const QString &passphrase, int iterations)
{
    try {
        Botan::AutoSeeded_RNG rng;
        QByteArray salt(kSaltSize, Qt::Uninitialized);
        rng.randomize(reinterpret_cast<uint8_t *>(salt.data()), size_t(salt.size()));
        const auto key = deriveKey(passphrase, salt, size_t(iterations));
        const QByteArray plain = salt.toBase64() + data.toBase64();
        const QByteArray cipher = runCipher(Botan::ENCRYPTION, key, plain);
        return QByteArray::number(iterations) + ':' + salt.toHex() + ':' + cipher.toHex();
    } catch (const std::exception &) {
        return QByteArray();
    }
}

QByteArray decryptNow(const QByteArray &stored, const QString &passphrase, bool *decrypted)
{
    *decrypted = false;
    const QList<QByteArray> fields = stored.split(':');
    bool ok = false;
    const int iterations = fields.value(0).toInt(&ok);
    const QByteArray salt = QByteArray::fromHex(fields.value(1));
    const QByteArray cipher = QByteArray::fromHex(fields.value(2));
    // Only the count the encryption writes: a count taken from the file unchecked lets a
    // damaged or planted value hold the login (and input) for minutes.
    if (!ok || iterations != kPasswordIterations || salt.size() != kSaltSize || cipher.isEmpty()
        || cipher.size() % kBlockSize != 0)
        return QByteArray();
    try {
        const auto key = deriveKey(passphrase, salt, size_t(iterations));
        const QByteArray plain = runCipher(Botan::DECRYPTION, key, cipher);
        // The salt leads the plain text: a wrong key whose garbage happens to end in valid
        // padding must not pass for the password.
        const QByteArray saltText = salt.toBase64();
        if (!plain.startsWith(saltText))
            return QByteArray();
        auto data = QByteArray::fromBase64Encoding(plain.mid(saltText.size()),
                                                   QByteArray::AbortOnBase64DecodingErrors);
        if (!data)
            return QByteArray();
        *decrypted = true;
        return *data;
    } catch (const std::exception &) {
        return QByteArray();
    }
}

template <typename Work>
QByteArray runOffThread(Work work)
{
    QFuture<QByteArray> future = QtConcurrent::run(work);
    if (QCoreApplication::instance() && QThread::currentThread()->eventDispatcher()) {
        // Keep repainting and timers alive, but take no clicks or keys meanwhile.
        QFutureWatcher<QByteArray> watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcher<QByteArray>::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return future.result();
}

} // namespace

QByteArray passwordProtectEncrypt(const QByteArray &data, const QString &passphrase, int iterations)
{
    if (iterations <= 0)
        return QByteArray();
    return runOffThread([data, passphrase, iterations] { return encryptNow(data, passphrase, iterations); });
}

QByteArray passwordProtectDecrypt(const QByteArray &stored, const QString &passphrase, bool *ok)
{
    // The flag is written by the task and read only after it has finished.
    auto decrypted = std::make_shared<bool>(false);
    const QByteArray result =
        runOffThread([stored, passphrase, decrypted] { return decryptNow(stored, passphrase, decrypted.get()); });
    if (ok)
        *ok = *decrypted;
    return result;
}

bool isEncryptedPasswordForm(const QByteArray &stored)
{
    return stored.contains(':');
}

void initCryptoLibrary()
{
    // Botan 2 needs no global set-up; the flag keeps the call idempotent and cheap.
    static std::mutex mutex;
    static bool done = false;
    std::lock_guard<std::mutex> lock(mutex);
    if (done)
        return;
    done = true;
}

} // namespace haverlund::brokerconnect
