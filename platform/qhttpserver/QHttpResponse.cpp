/*
 * Builds one HTTP answer and hands its bytes to the connection. The head goes out once, through
 * writeHead(), together with the body in respond(), or as a 200 before the first body write.
 * formatHead() decides from the headers whether the connection may be kept; the body writers count
 * bytes or follow the chunk framing, and finish() withdraws the permission when the body does not
 * fit.
 */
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

// Replaces in place whatever the case of the stored name, so a name is sent once, in its first
// spelling: "ETag" and then "etag" leaves one "ETag" line with the later value.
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

// The first status wins. The head is formatted even without a connection, because formatHead()
// also sets the state finish() relies on.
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
    // Must come before formatHead(), which reads the length back and settles the framing and
    // keep-alive state used below.
    setHeader(QStringLiteral("Content-Length"), QString::number(body.size()));
    // Head and body in one write: one send to the client rather than two.
    const QByteArray head = formatHead(status);
    // Counted even when m_headOnly holds the body back, so that finish() finds the declared length
    // met.
    m_bodyBytes = body.size();
    if (m_chunked && m_keepAlive)
        trackChunks(body.constData(), body.size());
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
    // one with its length declared, or a chunked one (HTTP/1.1 only) whose framing is followed
    // as it is written and checked at the end.
    m_chunked = headerValue("transfer-encoding").trimmed().toLower() == "chunked";
    if (m_chunked)
        m_contentLength = -1;
    m_keepAlive = m_keepAliveAllowed && (m_contentLength >= 0 || (m_chunked && !m_http10))
                  && !connection.contains("close");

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
    // A Connection header set by the caller goes out as it is. Otherwise a close is stated, and
    // keep-alive only to an HTTP/1.0 client, since HTTP/1.1 persists by default.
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
    writeBody(data, true);
}

// The data must be whole chunks, and last must be true exactly when they include the zero-size
// one: at a chunk boundary the bytes are not parsed, and last alone sets the final state.
void QHttpResponse::writeChunks(const QByteArray &chunks, bool last)
{
    if (m_ended || m_closed)
        return;
    if (!m_headWritten)
        writeHead(200);
    // Only between chunks does the caller's framing stand on its own.
    const bool framed = m_chunked && m_chunkState == ChunkSize && m_chunkDigits == 0;
    writeBody(chunks, !framed);
    if (framed && !chunks.isEmpty())
        m_chunkState = last ? ChunksDone : ChunkSize;
}

void QHttpResponse::writeBody(const QByteArray &data, bool track)
{
    if (m_ended || m_closed)
        return;
    if (!m_headWritten)
        writeHead(200);
    if (data.isEmpty())
        return;
    m_bodyBytes += data.size();
    if (track && m_chunked && m_keepAlive)
        trackChunks(data.constData(), data.size());
    if (m_connection && !m_headOnly)
        m_connection->writeOut(data);
}

// With no head written yet, even empty data sends a 200 first; if neither a length nor chunked
// framing was set, the connection then closes to mark the end.
void QHttpResponse::end(const QByteArray &data)
{
    if (m_ended)
        return;
    write(data);
    finish();
}

// Settles m_keepAlive before telling the connection. With Content-Length 10 and 7 bytes written,
// the client would take 3 bytes of the next answer as body, so the connection is not reused.
void QHttpResponse::finish()
{
    m_ended = true;
    // A body that does not match its declared length, or a chunked body not ended by its last
    // chunk, would throw the client's framing off.
    if (m_keepAlive && (m_chunked ? m_chunkState != ChunksDone : m_bodyBytes != m_contentLength))
        m_keepAlive = false;
    if (m_connection && !m_closed)
        m_connection->responseEnded(this);
}

// The state lives in members between calls, so a write may cut a chunk anywhere.
void QHttpResponse::trackChunks(const char *data, int size)
{
    // Chunk sizes in hexadecimal, no extensions and no trailers: the form the writers here
    // use. Anything else only costs the connection its reuse.
    int i = 0;
    while (i < size && m_chunkState != ChunksBroken) {
        // Whole chunks in one go: size, CRLF, data, CRLF; the states below take the pieces a
        // write cuts in two.
        if (m_chunkState == ChunkSize && m_chunkDigits == 0 && size - i > 24) {
            int j = i;
            quint64 length = 0;
            int digits = 0;
            for (; digits < 15; ++j, ++digits) {
                const char h = data[j];
                const int digit = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
                if (digit < 0)
                    break;
                length = length * 16 + quint64(digit);
            }
            // A zero size, or a chunk not wholly here, falls through to the states below with i
            // unmoved.
            if (digits > 0 && length > 0 && data[j] == '\r' && data[j + 1] == '\n'
                && quint64(size - (j + 2)) >= length + 2) {
                // With i = 0 and size "14" (20 bytes), j is 2, next is 24, where the closing CRLF
                // starts, and i moves to 26.
                const int next = j + 2 + int(length);
                if (data[next] != '\r' || data[next + 1] != '\n') {
                    m_chunkState = ChunksBroken;
                    break;
                }
                i = next + 2;
                continue;
            }
        }
        const char c = data[i];
        switch (m_chunkState) {
        case ChunkSize: {
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit >= 0 && m_chunkDigits < 15) {
                m_chunkRemaining = m_chunkRemaining * 16 + quint64(digit);
                ++m_chunkDigits;
            } else if (c == '\r' && m_chunkDigits > 0) {
                m_chunkState = ChunkSizeEnd;
            } else {
                m_chunkState = ChunksBroken;
            }
            ++i;
            break;
        }
        case ChunkSizeEnd:
            // Size 0 is the last chunk: no data, only the closing CRLF.
            if (c != '\n')
                m_chunkState = ChunksBroken;
            else
                m_chunkState = m_chunkRemaining == 0 ? LastCr : ChunkData;
            ++i;
            break;
        case ChunkData: {
            // Of a 10-byte chunk with 4 bytes here, 6 stay in m_chunkRemaining for the next call.
            const quint64 take = qMin<quint64>(m_chunkRemaining, quint64(size - i));
            m_chunkRemaining -= take;
            i += int(take);
            if (m_chunkRemaining == 0)
                m_chunkState = ChunkDataCr;
            break;
        }
        case ChunkDataCr:
            m_chunkState = c == '\r' ? ChunkDataLf : ChunksBroken;
            ++i;
            break;
        case ChunkDataLf:
            if (c == '\n') {
                m_chunkState = ChunkSize;
                m_chunkDigits = 0;
            } else {
                m_chunkState = ChunksBroken;
            }
            ++i;
            break;
        case LastCr:
            m_chunkState = c == '\r' ? LastLf : ChunksBroken;
            ++i;
            break;
        case LastLf:
            m_chunkState = c == '\n' ? ChunksDone : ChunksBroken;
            ++i;
            break;
        case ChunksDone:
        case ChunksBroken:
            // Bytes after the last chunk.
            m_chunkState = ChunksBroken;
            break;
        }
    }
}

// Gives the answer up, also after end(): m_ended turns later writes into no-ops, and what was
// already written goes out before the close.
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
    // Set before the signal, so a slot that leads back here cannot emit done() twice.
    m_doneEmitted = true;
    emit done();
}
