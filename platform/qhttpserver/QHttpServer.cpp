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
        m_connections.removeAll(nullptr);
        auto *connection = new QHttpConnection(socket, m_limits, this);
        if (m_connections.size() >= m_limits.maxConnections) {
            connection->reject(503);
            continue;
        }
        m_connections.append(connection);
        connect(connection, &QHttpConnection::newRequest, this, &QHttpServer::newRequest);
    }
    if (!m_sweepTimer.isActive())
        m_sweepTimer.start(sweepIntervalMs(), Qt::CoarseTimer, this);
}

int QHttpServer::sweepIntervalMs() const
{
    return qBound(10, qMin(m_limits.requestTimeoutMs, m_limits.writeStallTimeoutMs) / 4, 1000);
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
    // Rejected connections are not tracked; a client that never takes its refusal is cut by
    // the socket's own close.
    if (m_connections.isEmpty())
        m_sweepTimer.stop();
}
