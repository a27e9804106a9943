#pragma once

#include "platform/simbroker/SimBook.h"

#include <QByteArray>
#include <QString>

namespace simbroker {

struct SimConfig;

// The file that keeps the simulated accounts between runs: versioned JSON, written whole
// through a temporary file so a crash leaves the previous copy.
//   { "version": 1, "accounts": [...], "orders": [...], "trades": [...], "closedTrades": [...],
//     "messages": [...], "subscriptions": {offerId: status}, "counters": {...},
//     "day": n, "dayRealised": {accountId: money} }
class AccountStore
{
public:
    static constexpr int kVersion = 1;

    enum ReadStatus { Missing, Read, Unusable };

    static QByteArray toJson(const SimBook &book);
    // Checks the text against the configuration (every account and instrument must be known,
    // ids unique). `sourceName` names the file in error texts.
    static bool fromJson(const QByteArray &json, const QString &sourceName, const SimConfig &config, SimBook *out,
                         QString *error);

    static ReadStatus read(const QString &path, const SimConfig &config, SimBook *out, QString *error);
    static bool write(const QString &path, const SimBook &book, QString *error);
    // Renames a file that cannot be used so a fresh account can start without losing it;
    // returns the new name, or an empty string (and *error) when it could not be moved.
    static QString keepAside(const QString &path, QString *error);
};

} // namespace simbroker
