#pragma once

#include "platform/qhttpserver/QHttpServerLimits.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>

#include <http_parser.h>

class QHttpRequest;
class QHttpResponse;
class QTcpSocket;

// One client connection of the server: parses requests with http-parser and answers them one
// at a time, in order. While an answer is in progress at most a little input is kept, so a
// client that sends ahead is held back by TCP rather than by our memory. A connection closes
// by sending its last answer, shutting its sending side and reading what the client still
// sends until the client closes (bounded in bytes and time): closing with unread input would
// reset the connection, and the client could lose the answer.
class QHttpConnection : public QObject
{
    Q_OBJECT

public:
    QHttpConnection(QTcpSocket *socket, const QHttpServerLimits &limits, QObject *parent);
    ~QHttpConnection() override;

    // Answers at once with a bare status and closes.
    void reject(int status);
    // Drops the client when a limit has run out; called by the server's sweep.
    void checkTimeouts(qint64 nowMs);

    // For the server's connection limit.
    // Whether a request has been handed out and its answer is not finished yet.
    bool hasRequestInProgress() const { return m_response != nullptr; }
    // Whether the connection is on its way out: it serves no further request.
    bool isClosing() const { return m_closing || m_closed; }
    // When the connection became ready for its next request: accepted, or its last answer sent.
    qint64 readySinceMs() const { return m_readyAtMs; }
    // Whether part of a request has come, but not all of it.
    bool hasPartialRequest() const { return m_receivedSinceReady && !m_response && !m_closing && !m_closed; }
    // Whether an answer has been sent whole on this connection.
    bool hasBeenServed() const { return m_served; }
    // Reads and parses what has arrived, so that a request already sent is served rather than
    // counted as missing.
    void takeInput();
    // Makes room for a new connection: a request that has begun to arrive is answered 503, an
    // idle connection is closed.
    void giveWay();
    // Closes at once, whatever is unsent or unread.
    void cut();

    // For the response.
    // now: send at once rather than with the other small pieces of this pass of the loop.
    // Large data is kept as given (implicitly shared) until the network has taken it.
    void writeOut(const QByteArray &data, bool now = false);
    void writeOut(const QByteArray &head, const QByteArray &body);
    void responseEnded(QHttpResponse *response);
    // Closes once what was written so far has gone out.
    void closeAfterFlush();
    qint64 pendingOutput() const;

    static qint64 monotonicMs();

signals:
    void newRequest(QHttpRequest *request, QHttpResponse *response);

protected:
    void timerEvent(QTimerEvent *event) override;

private slots:
    void onReadyRead();
    void onBytesWritten();
    void onDisconnected();

private:
    static int onMessageBegin(http_parser *parser);
    static int onUrl(http_parser *parser, const char *at, size_t length);
    static int onHeaderField(http_parser *parser, const char *at, size_t length);
    static int onHeaderValue(http_parser *parser, const char *at, size_t length);
    static int onHeadersComplete(http_parser *parser);
    static int onBody(http_parser *parser, const char *at, size_t length);
    static int onMessageComplete(http_parser *parser);
    static const http_parser_settings &parserSettings();

    bool readInput();
    void flushQueued();
    void send(const QByteArray &data);
    void pump();
    // Bytes the kernel took at once, 0 when it takes none now, -1 when the connection broke.
    int writeDirect(const char *data, int size);
    void parse();
    void dispatch();
    void maybeFinish();
    // Finishes a finished and flushed answer; true when the connection goes on to the next
    // request.
    bool finishResponse();
    void notifyDrained();
    void commitHeader();
    void lingerClose();
    void shutdownWrite();
    void drainInput();
    int fail(int status);
    int appendWithin(QByteArray &to, const char *at, size_t length, qint64 limit, int status);

    QTcpSocket *m_socket;
    QHttpServerLimits m_limits;
    http_parser m_parser;

    // The request being parsed.
    QByteArray m_url;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    QByteArray m_field;
    QByteArray m_value;
    bool m_lastWasValue = false;
    QByteArray m_body;
    qint64 m_headerBytes = 0;
    bool m_headComplete = false;
    int m_rejectStatus = 0;
    bool m_keepAliveRequested = false;
    bool m_http10 = false;
    bool m_upgrade = false;

    QByteArray m_pending;      // read but not yet parsed (requests sent ahead)
    QByteArray m_outBuffer;
    QPointer<QHttpRequest> m_request;
    QPointer<QHttpResponse> m_response;
    QBasicTimer m_finishTimer;
    QBasicTimer m_flushTimer;
    QByteArray m_queued;       // small writes gathered for one send
    // Large writes, held as given (shared, not copied) and handed to the socket as the
    // network takes them.
    QList<QByteArray> m_outQueue;
    int m_outOffset = 0;
    qint64 m_outQueuedBytes = 0;
    bool m_closing = false;    // no further request is read
    bool m_closed = false;
    bool m_lingering = false;  // the last answer is going out; input is read and dropped
    bool m_writeShut = false;  // our side of the connection is shut
    qint64 m_lingerStartMs = 0;
    qint64 m_lingerBytes = 0;
    qint64 m_readyAtMs = 0;    // when the connection became ready for its next request
    bool m_receivedSinceReady = false;
    bool m_served = false;     // an answer has been finished here
    qint64 m_requestStartMs = 0; // when the first byte of the request being read arrived
    qint64 m_lastProgressMs = 0;
};
