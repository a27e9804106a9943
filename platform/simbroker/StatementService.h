#pragma once

#include "platform/simbroker/AccountStatement.h"
#include "platform/simbroker/LocalHttpListener.h"
#include "platform/simbroker/SimBook.h"

#include <QByteArray>
#include <QUrl>
#include <QUrlQuery>

#include <memory>
#include <mutex>

namespace simbroker {

class SimBroker;

// The broker's account-statement service: serves the statement of an account, built from the
// broker's books, at the report address the broker hands out. The address carries a signature
// of its parameters under a key made when the service starts, so the listener, open to every
// program of the machine, serves only the statements the broker gave out, unchanged.
class StatementService
{
public:
    // The broker must outlive the service; its accounts were funded at `openedMs`.
    StatementService(const SimBroker &broker, qint64 openedMs);
    ~StatementService();

    // For a loopback base address, starts listening (once; on the base's port, another when
    // that one is taken) and points the address at the listener. Any other base is left as it
    // is (the statement is served elsewhere). False when the listener cannot start.
    bool prepare(QUrl *base);
    // Adds the signature of the report parameters ("account", "from", "to", "format", "type",
    // "lang") to the query.
    void sign(QUrlQuery *query) const;
    bool isListening() const;
    quint16 port() const;

    // The answer to one request of the listener.
    LocalHttpListener::Reply handle(const QByteArray &method, const QUrl &target) const;

    // The books of one account as they stand now.
    StatementBooks books(const QByteArray &accountId) const;
    // When the account was funded: this broker's start, or its first kept record when earlier.
    qint64 fundedMs(const QByteArray &accountId) const;

    // "yyyyMMdd" or "yyyyMMddThhmmss", UTC; an end (`endOfDay`) takes in the whole day or
    // second. -1 when malformed.
    static qint64 parseDate(const QString &text, bool endOfDay);

private:
    QByteArray signature(const QUrlQuery &query) const;
    qint64 fundedMs(const QByteArray &accountId, const SimBook &book) const;

    const SimBroker &m_broker;
    const qint64 m_openedMs;
    QByteArray m_key;
    QString m_path;
    mutable std::mutex m_mutex;
    std::unique_ptr<LocalHttpListener> m_listener;
};

} // namespace simbroker
