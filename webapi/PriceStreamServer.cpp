#include "webapi/PriceStreamServer.h"

#include "platform/qhttpserver/QHttpRequest.h"
#include "platform/qhttpserver/QHttpResponse.h"
#include "platform/qhttpserver/QHttpServer.h"
#include "webapi/RequestHandler.h"
#include "webapi/RequestHandlerFactory.h"
#include "webapi/WebQueryRequestHandler.h"

#include <QDateTime>
#include <QHostAddress>
#include <QUrl>

namespace hvapi {
namespace web {

PriceStreamServer::PriceStreamServer(QObject *parent) : QObject(parent)
{
}

PriceStreamServer::~PriceStreamServer()
{
    if (m_server)
        m_server->close();
}

void PriceStreamServer::setRequestHandlerFactory(RequestHandlerFactory *factory)
{
    m_factory = factory;
}

void PriceStreamServer::setLimits(const QHttpServerLimits &limits)
{
    m_limits = limits;
    if (m_server)
        m_server->setLimits(limits);
}

quint16 PriceStreamServer::serverPort() const
{
    return m_server ? m_server->serverPort() : 0;
}

QString PriceStreamServer::errorString() const
{
    return m_server ? m_server->errorString() : QString();
}

bool PriceStreamServer::start()
{
    if (m_listening)
        return true;
    if (!m_server) {
        m_server = new QHttpServer(this);
        m_server->setLimits(m_limits);
        connect(m_server, &QHttpServer::newRequest, this, &PriceStreamServer::handleRequest);
    }

    const QByteArray override = qgetenv("VANTOREL_WEBQUERY_PORT").trimmed();
    if (!override.isEmpty()) {
        bool ok = false;
        const uint port = override.toUInt(&ok);
        if (ok && port >= 1 && port <= 65535)
            m_port = quint16(port);
        else
            qWarning("PriceStreamServer: VANTOREL_WEBQUERY_PORT=%s is not a port number; using port %u",
                     override.constData(), unsigned(m_port));
    }

    qWarning("Running Streaming API on port %u", unsigned(m_port));
    if (m_remoteAccess) {
        m_listening = m_server->listen(QHostAddress::Any, m_port);
    } else {
        m_listening = m_server->listen(QHostAddress::LocalHost, m_port);
        // The IPv6 loopback too where the machine has it, so "localhost" works either way.
        if (m_listening)
            m_server->listen(QHostAddress::LocalHostIPv6, m_server->serverPort());
    }
    if (!m_listening)
        qWarning("-----> Failed: %s", qPrintable(m_server->errorString()));
    return m_listening;
}

void PriceStreamServer::shutdown()
{
    emit shutdownSignal(QDateTime::currentMSecsSinceEpoch());
}

bool PriceStreamServer::isLoopbackHost(const QString &hostAndPort)
{
    QString host = hostAndPort.trimmed().toLower();
    if (host.startsWith(QLatin1Char('['))) {
        const int close = host.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        host = host.mid(1, close - 1);
    } else if (host.count(QLatin1Char(':')) == 1) {
        host = host.left(host.indexOf(QLatin1Char(':')));
    }
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool PriceStreamServer::isLocalRequest(QHttpRequest *request) const
{
    // Programs send the Host they connected to; a browser sends the page's Host and Origin,
    // which on a rebound name is not this machine.
    const QString host = request->header(QStringLiteral("Host"));
    if (!host.isEmpty() && !isLoopbackHost(host))
        return false;
    if (request->hasHeader(QStringLiteral("Origin"))) {
        const QUrl origin(request->header(QStringLiteral("Origin")).trimmed());
        if (!origin.isValid() || origin.host().isEmpty() || !isLoopbackHost(origin.host()))
            return false;
    }
    return true;
}

void PriceStreamServer::handleRequest(QHttpRequest *request, QHttpResponse *response)
{
    if (!m_remoteAccess && !isLocalRequest(request)) {
        WebQueryRequestHandler::writeError(response, errors::foreignHost);
        return;
    }
    RequestHandler *handler = m_factory ? m_factory->createHandler(request) : nullptr;
    if (!handler) {
        response->writeHead(404);
        response->end();
        return;
    }
    // The handler goes with its response: after done(), or when the client leaves first.
    handler->setParent(response);
    connect(this, &PriceStreamServer::shutdownSignal, handler, &RequestHandler::shutdownSignal);
    handler->handle(request, response);
}

} // namespace web
} // namespace hvapi
