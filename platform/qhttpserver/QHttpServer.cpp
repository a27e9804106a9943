#include "platform/qhttpserver/QHttpServer.h"

#include "platform/qhttpserver/QHttpConnection.h"
#include "platform/qhttpserver/QHttpListener.h"
#include "platform/qhttpserver/QHttpRequest.h"
#include "platform/qhttpserver/QHttpResponse.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimerEvent>

QHttpServer::QHttpServer(QObject *parent) : QObject(parent)
{
}

QHttpServer::~QHttpServer()
{
    close();
    // Connections are children; they flush what was written before they go.
}

bool QHttpServer::listen(const QHostAddress &address, quint16 port)
{
    auto *listener = new QHttpListener(this);
    if (!listener->listen(address, port)) {
        m_errorString = listener->errorString();
        delete listener;
        return false;
    }
    connect(listener, &QTcpServer::newConnection, this, [this, listener] { onNewConnection(listener); });
    m_listeners.append(listener);
    return true;
}

void QHttpServer::close()
{
    for (QTcpServer *listener : qAsConst(m_listeners)) {
        listener->close();
        listener->deleteLater();
    }
    m_listeners.clear();
}

bool QHttpServer::isListening() const
{
    return !m_listeners.isEmpty();
}

quint16 QHttpServer::serverPort() const
{
    return m_listeners.isEmpty() ? 0 : m_listeners.first()->serverPort();
}

QList<QHostAddress> QHttpServer::serverAddresses() const
{
    QList<QHostAddress> addresses;
    for (const QTcpServer *listener : m_listeners)
        addresses.append(listener->serverAddress());
    return addresses;
}

void QHttpServer::setLimits(const QHttpServerLimits &limits)
{
    m_limits = limits;
}

int QHttpServer::connectionCount() const
{
    int count = 0;
    for (const auto &connection : m_connections) {
        if (connection)
            ++count;
    }
    return count;
}

void QHttpServer::onNewConnection(QTcpServer *listener)
{
    while (QTcpSocket *socket = listener->nextPendingConnection()) {
        auto *connection = new QHttpConnection(socket, m_limits, this);
        connect(connection, &QHttpConnection::newRequest, this, &QHttpServer::newRequest);
        const bool room = makeRoom();
        m_connections.append(connection);
        if (!room)
            connection->reject(503);
    }
    limitClosing();
    if (!m_sweepTimer.isActive())
        m_sweepTimer.start(sweepIntervalMs(), Qt::CoarseTimer, this);
}

bool QHttpServer::makeRoom()
{
    m_connections.removeAll(nullptr);
    int open = 0;
    for (const auto &connection : qAsConst(m_connections)) {
        if (!connection->isClosing())
            ++open;
    }
    if (open < m_limits.maxConnections)
        return true;
    // The connection that has waited longest without a request gives way: a client holding
    // many idle or half-sent connections cannot starve the others. Half-sent requests go
    // before connections that have sent nothing yet (a new client's request may be on its
    // way). One whose request has in fact arrived is served instead and the next one is tried.
    for (;;) {
        QHttpConnection *oldest = nullptr;
        for (const auto &connection : qAsConst(m_connections)) {
            if (!connection || connection->isClosing() || connection->hasRequestInProgress())
                continue;
            if (!oldest)
                oldest = connection;
            else if (connection->hasPartialRequest() != oldest->hasPartialRequest())
                oldest = connection->hasPartialRequest() ? connection.data() : oldest;
            else if (connection->readySinceMs() < oldest->readySinceMs())
                oldest = connection;
        }
        if (!oldest)
            return false;
        QPointer<QHttpConnection> candidate(oldest);
        candidate->takeInput();
        if (!candidate || candidate->isClosing() || candidate->hasRequestInProgress())
            continue;
        candidate->giveWay();
        return true;
    }
}

void QHttpServer::limitClosing()
{
    // Closing connections wait for their clients a little; beyond a number of them the
    // oldest are cut, so closing costs no more than a bounded set of sockets.
    m_connections.removeAll(nullptr);
    int closing = 0;
    for (const auto &connection : qAsConst(m_connections)) {
        if (connection->isClosing())
            ++closing;
    }
    for (int i = 0; closing > m_limits.maxLingeringConnections && i < m_connections.size(); ++i) {
        QHttpConnection *connection = m_connections.at(i);
        if (connection && connection->isClosing() && !connection->hasRequestInProgress()) {
            connection->cut();
            --closing;
        }
    }
    m_connections.removeAll(nullptr);
}

int QHttpServer::sweepIntervalMs() const
{
    const int shortest = qMin(qMin(m_limits.requestTimeoutMs, m_limits.headTimeoutMs),
                              qMin(m_limits.writeStallTimeoutMs, m_limits.lingerTimeoutMs));
    return qBound(10, shortest / 4, 1000);
}

void QHttpServer::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_sweepTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    sweepTimeouts();
}

void QHttpServer::sweepTimeouts()
{
    m_connections.removeAll(nullptr);
    const qint64 now = QHttpConnection::monotonicMs();
    // checkTimeouts may drop a connection; walk a copy.
    const QList<QPointer<QHttpConnection>> connections = m_connections;
    for (const auto &connection : connections) {
        if (connection)
            connection->checkTimeouts(now);
    }
    m_connections.removeAll(nullptr);
    if (m_connections.isEmpty())
        m_sweepTimer.stop();
}
