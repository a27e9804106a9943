#pragma once

#include "session/PasswordKeyStore.h"

namespace haverlund::brokerconnect {

// The key in the system's credential store (QtKeychain); never the library's plain-text
// fallback. The calls wait for the store's answer without taking user input.
class KeychainKeyStore : public PasswordKeyStore
{
public:
    explicit KeychainKeyStore(const QString &service);

    Result read(QByteArray *key, QString *problem) override;
    bool write(const QByteArray &key, QString *problem) override;
    void remove() override;

private:
    QString m_service;
};

} // namespace haverlund::brokerconnect
