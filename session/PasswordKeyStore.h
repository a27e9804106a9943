#pragma once

#include <QByteArray>
#include <QString>

namespace haverlund::brokerconnect {

// A place that keeps the per-user key of saved passwords.
class PasswordKeyStore
{
public:
    enum Result { Found, Missing, Unavailable };

    virtual ~PasswordKeyStore() = default;
    // Missing: the place answers but holds no key yet; Unavailable: it cannot be used.
    virtual Result read(QByteArray *key, QString *problem) = 0;
    virtual bool write(const QByteArray &key, QString *problem) = 0;
    virtual void remove() = 0;
};

} // namespace haverlund::brokerconnect
