#include "platform/qhttpserver/QHttpResponse.h"

#include "platform/qhttpserver/QHttpConnection.h"

#include <http_parser.h>

QHttpResponse::QHttpResponse(QHttpConnection *connection, bool keepAliveAllowed, bool http10, bool headOnly)
    : QObject(connection)
    , m_connection(connection)
    , m_keepAliveAllowed(keepAliveAllowed)
    , m_http10(http10)
    , m_headOnly(headOnly)
{
}

QHttpResponse::~QHttpResponse() = default;

void QHttpResponse::setHeader(const QString &name, const QString &value)
{
    const QByteArray key = name.toLatin1();
    const QByteArray lower = key.toLower();
    for (auto &header : m_headers) {
        if (header.first.toLower() == lower) {
            header.second = value.toLatin1();
            return;
        }
    }
    m_headers.append(qMakePair(key, value.toLatin1()));
}

QByteArray QHttpResponse::headerValue(const QByteArray &lowerName) const
{
    for (const auto &header : m_headers) {
        if (header.first.toLower() == lowerName)
            return header.second;
    }
    return QByteArray();
}

void QHttpResponse::writeHead(int status)
{
    if (m_headWritten || m_ended)
        return;
    const QByteArray head = formatHead(status);
    if (m_connection && !m_closed)
        m_connection->writeOut(head);
}

void QHttpResponse::respond(int status, const QByteArray &body)
{
    if (m_headWritten || m_ended) {
        end(body);
        return;
    }
    setHeader(QStringLiteral("Content-Length"), QString::number(body.size()));
    // Head and body in one write: one send to the client rather than two.
    const QByteArray head = formatHead(status);
    m_bodyBytes = body.size();
    if (m_connection && !m_closed)
        m_connection->writeOut(head, m_headOnly ? QByteArray() : body);
    finish();
}

QByteArray QHttpResponse::formatHead(int status)
{
    m_headWritten = true;

    bool lengthOk = false;
    const qint64 length = headerValue("content-length").trimmed().toLongLong(&lengthOk);
    m_contentLength = lengthOk && length >= 0 ? length : -1;
    const QByteArray connection = headerValue("connection").toLower();
    // Only an answer whose end the client can find without a close may keep the connection:
    // one with its length declared. Chunked answers are framed by their writer, unchecked.
    m_keepAlive = m_keepAliveAllowed && m_contentLength >= 0 && !connection.contains("close");

    const char *reason = http_status_str(static_cast<http_status>(status));
    QByteArray head;
    head.reserve(256);
    head += "HTTP/1.1 ";
    head += QByteArray::number(status);
    head += ' ';
    head += (reason && qstrcmp(reason, "<unknown>") != 0) ? reason : "Status";
    head += "\r\n";
    for (const auto &header : qAsConst(m_headers)) {
        head += header.first;
        head += ": ";
        head += header.second;
        head += "\r\n";
    }
    if (connection.isEmpty()) {
        if (!m_keepAlive)
            head += "Connection: close\r\n";
        else if (m_http10)
            head += "Connection: keep-alive\r\n";
    }
    head += "\r\n";
    return head;
}

void QHttpResponse::write(const QByteArray &data)
{
    if (m_ended || m_closed)
        return;
    if (!m_headWritten)
        writeHead(200);
    if (data.isEmpty())
        return;
    m_bodyBytes += data.size();
    if (m_connection && !m_headOnly)
        m_connection->writeOut(data);
}

void QHttpResponse::end(const QByteArray &data)
{
    if (m_ended)
        return;
    write(data);
    finish();
}

void QHttpResponse::finish()
{
    m_ended = true;
    // A body that does not match its declared length would throw the client's framing off.
    if (m_keepAlive && m_bodyBytes != m_contentLength)
        m_keepAlive = false;
    if (m_connection && !m_closed)
        m_connection->responseEnded(this);
}

void QHttpResponse::abort()
{
    if (m_closed)
        return;
    m_ended = true;
    m_aborted = true;
    m_keepAlive = false;
    if (m_connection)
        m_connection->closeAfterFlush();
}

bool QHttpResponse::isConnected() const
{
    return !m_closed && m_connection;
}

qint64 QHttpResponse::pendingBytes() const
{
    return m_connection ? m_connection->pendingOutput() : 0;
}

void QHttpResponse::disconnected()
{
    m_closed = true;
}

void QHttpResponse::emitDone()
{
    if (m_doneEmitted)
        return;
    m_doneEmitted = true;
    emit done();
}
