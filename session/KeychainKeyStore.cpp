/*
 * Keeps the password key in the system's credential store through QtKeychain. Each operation
 * builds a job on the stack and passes it to run(), which blocks until the job has finished, so
 * callers can read its result straight away.
 */
#include "session/KeychainKeyStore.h"

#include <QEventLoop>

#include <qt5keychain/keychain.h>

namespace haverlund::brokerconnect {

namespace {

const QString kEntry = QStringLiteral("password-key");

QKeychain::Error run(QKeychain::Job &job)
{
    // The job lives on the caller's stack and is read after it finishes, so it must not delete
    // itself.
    job.setAutoDelete(false);
    // Without a credential store the job fails instead of saving the key as plain text.
    job.setInsecureFallback(false);
    job.setKey(kEntry);
    bool done = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&done, &loop] {
        done = true;
        loop.quit();
    });
    job.start();
    // If the job finished inside start(), quit() came before the loop ran and exec() would wait
    // forever.
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error();
}

} // namespace

KeychainKeyStore::KeychainKeyStore(const QString &service) : m_service(service) {}

PasswordKeyStore::Result KeychainKeyStore::read(QByteArray *key, QString *problem)
{
    QKeychain::ReadPasswordJob job(m_service);
    const QKeychain::Error error = run(job);
    if (error == QKeychain::EntryNotFound)
        return Missing;
    if (error != QKeychain::NoError) {
        if (problem)
            *problem = job.errorString();
        return Unavailable;
    }
    *key = job.binaryData();
    return Found;
}

bool KeychainKeyStore::write(const QByteArray &key, QString *problem)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setBinaryData(key);
    if (run(job) == QKeychain::NoError)
        return true;
    if (problem)
        *problem = job.errorString();
    return false;
}

void KeychainKeyStore::remove()
{
    QKeychain::DeletePasswordJob job(m_service);
    run(job);
}

} // namespace haverlund::brokerconnect
