#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

class QHttpConnection;

// The answer to one request. Headers are collected until writeHead(); write() sends bytes as
// they are, with no framing of its own. Owned by the server library: it is destroyed when its
// connection goes away or after done(), so whoever parents objects to it gets them cleaned up
// with the connection. An answer whose end the client can find keeps the connection open for
// the next request: one with its length declared that sends exactly that many bytes, or a
// chunked one whose writer ends it with a well-formed last chunk.
class QHttpResponse : public QObject
{
    Q_OBJECT

public:
    ~QHttpResponse() override;

    // Replaces a header of the same name (compared case-insensitively).
    void setHeader(const QString &name, const QString &value);
    // Sends the status line and the headers set so far; later calls do nothing.
    void writeHead(int status);
    // Sends the bytes; writes the head with status 200 first when it is still unsent. Does
    // nothing after end() or once the client is gone.
    void write(const QByteArray &data);
    // Sends the bytes and finishes the answer; done() follows once everything is flushed.
    void end(const QByteArray &data = QByteArray());
    // For a chunked answer: whole chunks the caller has framed itself, ending with the last
    // chunk when `last`. Written like write(), but taken as well framed without reading it
    // through; anything else is read through as write() does.
    void writeChunks(const QByteArray &chunks, bool last);
    // A whole answer at once: the status, the headers set so far with Content-Length, and the
    // body, sent together.
    void respond(int status, const QByteArray &body);
    // Closes the connection after what was written so far, without finishing the answer, so
    // that the client can tell a cut answer from a complete one.
    void abort();

    bool isHeadWritten() const { return m_headWritten; }
    bool isFinished() const { return m_ended; }
    // Whether the client is still there to receive writes.
    bool isConnected() const;
    // Bytes written but not yet taken by the network.
    qint64 pendingBytes() const;
    // Whether the connection stays open for another request after this answer.
    bool keepsAlive() const { return m_keepAlive; }

signals:
    // Emitted once, after the finished answer has been flushed to the network. Not emitted
    // when the client goes away first.
    void done();
    // Emitted while the answer is unfinished, when what was written so far has all gone to
    // the network after some of it had to wait: a writer that holds back while
    // pendingBytes() is above 0 goes on here.
    void drained();

private:
    friend class QHttpConnection;
    QHttpResponse(QHttpConnection *connection, bool keepAliveAllowed, bool http10, bool headOnly);

    QByteArray headerValue(const QByteArray &lowerName) const;
    QByteArray formatHead(int status);
    void finish();
    void disconnected();
    void emitDone();
    void trackChunks(const char *data, int size);
    void writeBody(const QByteArray &data, bool track);

    QPointer<QHttpConnection> m_connection;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    bool m_keepAliveAllowed = false;
    bool m_http10 = false;
    bool m_headOnly = false; // a HEAD request: the body is counted, never sent
    bool m_keepAlive = false;
    bool m_headWritten = false;
    bool m_ended = false;
    bool m_aborted = false;
    bool m_closed = false;
    bool m_doneEmitted = false;
    qint64 m_contentLength = -1;
    qint64 m_bodyBytes = 0;
    // The chunk framing of a chunked body, followed as it is written.
    enum ChunkState { ChunkSize, ChunkSizeEnd, ChunkData, ChunkDataCr, ChunkDataLf, LastCr, LastLf, ChunksDone, ChunksBroken };
    bool m_chunked = false;
    ChunkState m_chunkState = ChunkSize;
    quint64 m_chunkRemaining = 0;
    int m_chunkDigits = 0;
};
