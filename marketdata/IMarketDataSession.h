#pragma once

#include "platform/brokerconnect/BCPtr.h"

#include <QByteArray>
#include <QString>

#include <functional>

class IBCRequest;
class IBCResponse;
class QObject;

// What the broker-side market-data services need of the session that owns them: sending a
// request on the session's tracked path, and a trading setting of the account. The session
// facade implements it and hands itself over when it creates the services; without one
// (tools and tests on a bare SDK session) they fall back to their own listener.
class IMarketDataSession
{
public:
    virtual ~IMarketDataSession() = default;

    using Completed = std::function<void(QByteArray requestId, BCPtr<IBCResponse> response)>;
    using Failed = std::function<void(QByteArray requestId, QByteArray error)>;

    // Sends the request; its answer reaches `completed` or `failed` in the thread of
    // `context`, and never after `context` is gone. False when nothing was sent.
    virtual bool sendMarketDataRequest(IBCRequest *request, QObject *context, Completed completed,
                                       Failed failed) = 0;

    // True when the instrument's daily open is the previous day's close.
    virtual bool usePreviousDailyBar(const QString &instrument) const = 0;
};
