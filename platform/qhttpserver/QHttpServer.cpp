#include "platform/qhttpserver/QHttpServer.h"

#include "platform/qhttpserver/QHttpConnection.h"
#include "platform/qhttpserver/QHttpListener.h"
#include "platform/qhttpserver/QHttpRequest.h"
#include "platform/qhttpserver/QHttpResponse.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimerEvent>

namespace {
// Connections accepted in one pass of the event loop. A client that opens connections as fast
// as they are closed would otherwise keep the loop accepting, and nothing else is read: the
// rest wait in the listener until the next pass.
constexpr int acceptsPerPass = 4;
} // namespace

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
    // Beyond this many waiting to be taken, the listener stops accepting until one is taken.
    listener->setMaxPendingConnections(acceptsPerPass);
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
    // Past the pass's share the connection waits in the listener, which stops accepting once
    // it holds a few: the loop goes on to the connections it has, and the next pass takes
    // the waiting ones.
    if (m_acceptedThisPass >= acceptsPerPass) {
        if (!m_acceptTimer.isActive())
            m_acceptTimer.start(0, this);
        return;
    }
    while (m_acceptedThisPass < acceptsPerPass) {
        QTcpSocket *socket = listener->nextPendingConnection();
        if (!socket)
            break;
        if (++m_acceptedThisPass == 1)
            m_acceptTimer.start(0, this);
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
    // A connection that has never been served gives way before one that has: a client
    // flooding the server with connections that never complete a request only turns those
    // over, and a client that keeps using its connection keeps it. Within each kind half-sent
    // requests go before connections that have sent nothing yet (a new client's request may
    // be on its way), then the one that has waited longest. One whose request has in fact
    // arrived is served instead and the next one is tried.
    const auto givesWayBefore = [](const QHttpConnection *a, const QHttpConnection *b) {
        if (a->hasBeenServed() != b->hasBeenServed())
            return !a->hasBeenServed();
        if (a->hasPartialRequest() != b->hasPartialRequest())
            return a->hasPartialRequest();
        return a->readySinceMs() < b->readySinceMs();
    };
    for (;;) {
        QHttpConnection *oldest = nullptr;
        for (const auto &connection : qAsConst(m_connections)) {
            if (!connection || connection->isClosing() || connection->hasRequestInProgress())
                continue;
            if (!oldest || givesWayBefore(connection, oldest))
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
    if (event->timerId() == m_acceptTimer.timerId()) {
        // A new pass: the connections left waiting in the last one are taken now.
        m_acceptTimer.stop();
        m_acceptedThisPass = 0;
        for (QTcpServer *listener : qAsConst(m_listeners)) {
            if (listener->hasPendingConnections())
                onNewConnection(listener);
        }
        return;
    }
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
