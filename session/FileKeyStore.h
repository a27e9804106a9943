#pragma once

#include "session/PasswordKeyStore.h"

namespace haverlund::brokerconnect {

// The key in a file only the user can read (mode 0600), where no credential store answers.
class FileKeyStore : public PasswordKeyStore
{
public:
    explicit FileKeyStore(const QString &path);

    QString path() const { return m_path; }

    Result read(QByteArray *key, QString *problem) override;
    bool write(const QByteArray &key, QString *problem) override;
    void remove() override;

private:
    QString m_path;
};

} // namespace haverlund::brokerconnect
