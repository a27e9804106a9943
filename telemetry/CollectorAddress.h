#pragma once

#include <QString>
#include <QUrl>

class QSettings;

namespace tlm {

// The address of a collection service that reports leave the machine for: http or https with
// a host, nothing else. The crash-report upload and the usage telemetry read theirs from the
// settings the same way.
class CollectorAddress
{
public:
    static bool isAcceptable(const QUrl &url);
    // The text as a warning may show it: whatever could be a user name or password, everything
    // before the last "@" after the scheme, is left out.
    static QString withoutUserInfo(const QString &text);
    // A message of the network layer about `url`, which names the address whole, password
    // included: the address as it shows there without its user name and password.
    static QString withoutUserInfo(const QString &message, const QUrl &url);
    // The address that `settings` holds under `key` when it is acceptable; `fallback` when the
    // key is absent, and also when it is not, then with a warning that begins with `owner` and
    // calls the setting `what`.
    static QUrl fromSettings(const QSettings &settings, const QString &key, const QUrl &fallback, const char *owner,
                             const char *what);
};

} // namespace tlm
