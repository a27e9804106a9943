#pragma once

#include "platform/forexconnect/O2G2Ptr.h"

#include <QByteArray>
#include <QString>

#include <functional>

class IO2GRequest;
class IO2GResponse;
class QObject;

// What the broker-side market-data services need of the session that owns them: sending a
// request on the session's tracked path, and a trading setting of the account. The session
// facade implements it and hands itself over when it creates the services; without one
// (tools and tests on a bare SDK session) they fall back to their own listener.
class IMarketDataSession
{
public:
    virtual ~IMarketDataSession() = default;

    using Completed = std::function<void(QByteArray requestId, O2G2Ptr<IO2GResponse> response)>;
    using Failed = std::function<void(QByteArray requestId, QByteArray error)>;

    // Sends the request; its answer reaches `completed` or `failed` in the thread of
    // `context`, and never after `context` is gone. False when nothing was sent.
    virtual bool sendMarketDataRequest(IO2GRequest *request, QObject *context, Completed completed,
                                       Failed failed) = 0;

    // True when the instrument's daily open is the previous day's close.
    virtual bool usePreviousDailyBar(const QString &instrument) const = 0;
};
