#pragma once

// A raw HTTP client for socket tests on the server's own thread: it never blocks, it waits by
// running the event loop, and it keeps the bytes exactly as they came so that framing can be
// checked.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QTcpSocket>
#include <QTest>

struct HttpReply
{
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray head;                      // status line and headers as sent
    QByteArray rawBody;                   // the body as sent (chunk framing included)
    QByteArray body;                      // the body with the chunking undone
    QList<QByteArray> chunks;             // the data of each chunk
    bool headComplete = false;
    bool complete = false;                // declared length read, or the last chunk seen
    bool malformed = false;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    bool isChunked() const { return header("transfer-encoding").toLower() == "chunked"; }
};

// Parses the response at the front of data, skipping 1xx answers. Returns the bytes it took
// when the response is complete (with closed, a body without length ends at the close), else 0.
inline int parseHttpReply(const QByteArray &data, HttpReply &reply, bool closed)
{
    reply = HttpReply();
    int offset = 0;
    for (;;) {
        const int headEnd = data.indexOf("\r\n\r\n", offset);
        if (headEnd < 0)
            return 0;
        reply.head = data.mid(offset, headEnd + 4 - offset);
        const QList<QByteArray> lines = data.mid(offset, headEnd - offset).split('\n');
        const QList<QByteArray> statusParts = lines.value(0).trimmed().split(' ');
        reply.status = statusParts.value(1).toInt();
        reply.headers.clear();
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines.at(i).indexOf(':');
            if (colon > 0)
                reply.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
        }
        offset = headEnd + 4;
        if (reply.status >= 100 && reply.status < 200)
            continue;
        break;
    }
    reply.headComplete = true;
    const int bodyStart = offset;
    if (reply.isChunked()) {
        int pos = bodyStart;
        for (;;) {
            const int lineEnd = data.indexOf("\r\n", pos);
            if (lineEnd < 0)
                break;
            bool ok = false;
            const int size = data.mid(pos, lineEnd - pos).toInt(&ok, 16);
            if (!ok) {
                reply.malformed = true;
                break;
            }
            if (size == 0) {
                if (data.size() < lineEnd + 4)
                    break;
                reply.rawBody = data.mid(bodyStart, lineEnd + 4 - bodyStart);
                reply.complete = true;
                return lineEnd + 4;
            }
            if (data.size() < lineEnd + 2 + size + 2)
                break;
            const QByteArray piece = data.mid(lineEnd + 2, size);
            if (data.mid(lineEnd + 2 + size, 2) != "\r\n") {
                reply.malformed = true;
                break;
            }
            reply.chunks.append(piece);
            reply.body += piece;
            pos = lineEnd + 2 + size + 2;
        }
        reply.rawBody = data.mid(bodyStart);
        return closed ? data.size() : 0;
    }
    if (reply.headers.contains("content-length")) {
        const int length = reply.header("content-length").toInt();
        if (data.size() - bodyStart < length) {
            reply.rawBody = reply.body = data.mid(bodyStart);
            return closed ? data.size() : 0;
        }
        reply.rawBody = reply.body = data.mid(bodyStart, length);
        reply.complete = true;
        return bodyStart + length;
    }
    reply.rawBody = reply.body = data.mid(bodyStart);
    if (closed) {
        reply.complete = true;
        return data.size();
    }
    return 0;
}

class HttpTestClient
{
public:
    explicit HttpTestClient(quint16 port, const QHostAddress &address = QHostAddress::LocalHost)
    {
        QObject::connect(&m_socket, &QIODevice::readyRead, &m_socket, [this] {
            if (m_reading)
                m_buffer += m_socket.readAll();
        });
        QObject::connect(&m_socket, &QAbstractSocket::disconnected, &m_socket, [this] { m_closed = true; });
        QObject::connect(&m_socket, &QAbstractSocket::errorOccurred, &m_socket, [this] {
            if (m_socket.state() != QAbstractSocket::ConnectedState)
                m_closed = true;
        });
        m_socket.connectToHost(address, port);
    }

    // A client that takes nothing: its buffers fill and the server's output backs up.
    void stopReading()
    {
        m_reading = false;
        m_socket.setReadBufferSize(1);
    }

    void resumeReading()
    {
        m_reading = true;
        m_socket.setReadBufferSize(0);
        m_buffer += m_socket.readAll();
    }

    bool waitConnected(int ms = 5000)
    {
        return QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState || m_closed; }, ms)
               && m_socket.state() == QAbstractSocket::ConnectedState;
    }

    void send(const QByteArray &raw)
    {
        m_socket.write(raw);
        m_socket.flush();
    }

    void get(const QByteArray &target, const QByteArray &extraHeaders = QByteArray())
    {
        send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n");
    }

    // Waits for one whole response and takes it from the buffer.
    HttpReply waitReply(int ms = 5000)
    {
        HttpReply reply;
        int used = 0;
        const bool arrived = QTest::qWaitFor([&] {
            used = parseHttpReply(m_buffer, reply, m_closed);
            return used > 0 || (m_closed && !m_socket.bytesAvailable());
        }, ms);
        Q_UNUSED(arrived) // a reply that never came shows as status 0
        if (used == 0)
            used = parseHttpReply(m_buffer, reply, m_closed);
        m_buffer.remove(0, used);
        return reply;
    }

    // The response as far as it has come, left in the buffer.
    HttpReply peekReply() const
    {
        HttpReply reply;
        parseHttpReply(m_buffer, reply, m_closed);
        return reply;
    }

    // Waits until the open response holds at least n chunks.
    bool waitChunks(int n, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return peekReply().chunks.size() >= n || m_closed; }, ms)
               && peekReply().chunks.size() >= n;
    }

    bool waitClosed(int ms = 5000)
    {
        return QTest::qWaitFor([this] { return m_closed; }, ms);
    }

    bool waitBuffer(const QByteArray &needle, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return m_buffer.contains(needle) || m_closed; }, ms) && m_buffer.contains(needle);
    }

    bool isClosed() const { return m_closed; }
    QByteArray buffer() const { return m_buffer; }
    void clearBuffer() { m_buffer.clear(); }
    QTcpSocket &socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    QByteArray m_buffer;
    bool m_closed = false;
    bool m_reading = true;
};
