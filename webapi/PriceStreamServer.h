#pragma once

#include "platform/qhttpserver/QHttpServerLimits.h"

#include <QObject>
#include <QPointer>

class QHttpRequest;
class QHttpResponse;
class QHttpServer;

namespace hvapi {
namespace web {

class RequestHandlerFactory;

// The local HTTP market-data API. Serves from the calling (GUI) thread. Listens on the
// loopback addresses and answers requests naming this machine only, unless remote access is
// switched on.
class PriceStreamServer : public QObject
{
    Q_OBJECT

public:
    explicit PriceStreamServer(QObject *parent = nullptr);
    ~PriceStreamServer() override;

    void setPort(quint16 port) { m_port = port; }
    quint16 port() const { return m_port; }
    void setRequestHandlerFactory(RequestHandlerFactory *factory);
    RequestHandlerFactory *requestHandlerFactory() const { return m_factory.data(); }
    // Listen on every address and answer any Host; takes effect at the next start().
    void setRemoteAccess(bool on) { m_remoteAccess = on; }
    bool remoteAccess() const { return m_remoteAccess; }
    void setLimits(const QHttpServerLimits &limits);

    // Listens at the port (VANTOREL_WEBQUERY_PORT overrides it when it holds a port number);
    // returns whether the server listens.
    bool start();
    bool isListening() const { return m_listening; }
    // The port actually listened on.
    quint16 serverPort() const;
    QHttpServer *httpServer() const { return m_server; }
    // Why the last start() failed.
    QString errorString() const;

    // Whether a Host (or Origin) names this machine: localhost, *.localhost or a loopback
    // address, with or without a port (1 to 65535).
    static bool isLoopbackHost(const QString &host);
    // Whether a request target is other than a path (one that starts with "/", "//" included),
    // and then its authority into *authority: the host of an absolute-form target, empty for a
    // target that is neither a path nor a URL with one.
    static bool targetAuthority(const QByteArray &target, QString *authority);

public slots:
    // Ends every open price stream with its disconnect message; the server goes on listening.
    void shutdown();
    void handleRequest(QHttpRequest *request, QHttpResponse *response);

signals:
    void shutdownSignal(qlonglong msecs);

private:
    bool isLocalRequest(QHttpRequest *request) const;

    quint16 m_port = 8080;
    QHttpServer *m_server = nullptr;
    bool m_listening = false;
    bool m_remoteAccess = false;
    QHttpServerLimits m_limits;
    QPointer<RequestHandlerFactory> m_factory;
};

} // namespace web
} // namespace hvapi
