#pragma once

#include "FakeWebMediator.h"
#include "qhttpserver/HttpTestClient.h"

#include "platform/qhttpserver/QHttpServer.h"
#include "webapi/PriceStreamServer.h"
#include "webapi/WebQueryRequestHandlerFactory.h"

#include <QByteArray>

// Sets an environment variable (or removes it, for a null value) for one scope and puts the
// old state back however the scope is left.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// The API as the application builds it, over a fake market-data front, on an ephemeral
// loopback port.
struct ApiFixture
{
    explicit ApiFixture(const QHttpServerLimits &limits = QHttpServerLimits())
    {
        factory.setPriceHistoryMediator(&mediator);
        server.setRequestHandlerFactory(&factory);
        server.setLimits(limits);
        server.setPort(0);
        ScopedEnv noOverride("VANTOREL_WEBQUERY_PORT", QByteArray());
        listening = server.start();
    }

    quint16 port() const { return server.serverPort(); }

    HttpReply get(const QByteArray &target, const QByteArray &headers = QByteArray())
    {
        HttpTestClient client(port());
        if (!client.waitConnected())
            return HttpReply();
        client.get(target, headers);
        return client.waitReply();
    }

    FakeWebMediator mediator;
    hvapi::web::WebQueryRequestHandlerFactory factory;
    hvapi::web::PriceStreamServer server;
    bool listening = false;
};

inline QSharedPointer<TACandles> candles(const QList<TACandle> &rows)
{
    auto out = QSharedPointer<TACandles>::create();
    for (const TACandle &row : rows)
        out->append(row);
    return out;
}
