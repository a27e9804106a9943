#pragma once

#include "platform/qhttpserver/QHttpRequest.h"
#include "platform/qhttpserver/QHttpResponse.h"
#include "platform/qhttpserver/QHttpServerLimits.h"

#include <QBasicTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>

class QHttpConnection;
class QTcpServer;

// A small embedded HTTP/1.1 server on the calling thread's event loop. newRequest() is
// emitted once per request, after its headers are parsed and its body has been read; the
// request and response belong to the server. Requests of one connection are answered in
// order; an answer with a declared length keeps the connection open for the next one.
class QHttpServer : public QObject
{
    Q_OBJECT

public:
    explicit QHttpServer(QObject *parent = nullptr);
    ~QHttpServer() override;

    // Starts listening on one more address; may be called for several addresses (say the IPv4
    // and IPv6 loopback). Returns whether that address listens.
    bool listen(const QHostAddress &address, quint16 port);
    // Stops listening; open connections go on.
    void close();
    bool isListening() const;
    // The port of the first address that listens, 0 when none does.
    quint16 serverPort() const;
    QList<QHostAddress> serverAddresses() const;
    QString errorString() const { return m_errorString; }

    void setLimits(const QHttpServerLimits &limits);
    QHttpServerLimits limits() const { return m_limits; }
    int connectionCount() const;

signals:
    void newRequest(QHttpRequest *request, QHttpResponse *response);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void onNewConnection(QTcpServer *listener);
    // Frees a place under the connection limit; false when every connection is busy.
    bool makeRoom();
    void limitClosing();
    void sweepTimeouts();
    int sweepIntervalMs() const;

    QList<QTcpServer *> m_listeners;
    QList<QPointer<QHttpConnection>> m_connections;
    QHttpServerLimits m_limits;
    QBasicTimer m_sweepTimer;
    QBasicTimer m_acceptTimer;   // the end of this pass's accepting
    int m_acceptedThisPass = 0;
    QString m_errorString;
};
