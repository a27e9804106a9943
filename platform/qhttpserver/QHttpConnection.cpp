#include "platform/qhttpserver/QHttpConnection.h"

#include "platform/qhttpserver/QHttpRequest.h"
#include "platform/qhttpserver/QHttpResponse.h"

#include <QTcpSocket>
#include <QTimerEvent>
#include <QUrl>

#include <chrono>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <cerrno>
#include <sys/socket.h>
#endif

namespace {

QHttpConnection *connectionOf(http_parser *parser)
{
    return static_cast<QHttpConnection *>(parser->data);
}

// A target that starts with "/" is a path and a query (origin form), also when it starts with
// "//": read as a URL, "//name/..." would make "name" its host and drop it from the path. Only
// a target in absolute form ("http://name/...") names a host.
QUrl targetUrl(const QByteArray &target)
{
    if (!target.startsWith('/'))
        return QUrl::fromEncoded(target);
    int pathEnd = target.size();
    const int queryAt = target.indexOf('?');
    const int fragmentAt = target.indexOf('#');
    if (fragmentAt >= 0)
        pathEnd = fragmentAt;
    if (queryAt >= 0 && queryAt < pathEnd)
        pathEnd = queryAt;
    QUrl url;
    url.setPath(QString::fromUtf8(target.constData(), pathEnd), QUrl::TolerantMode);
    if (queryAt >= 0 && queryAt == pathEnd) {
        const int queryEnd = fragmentAt > queryAt ? fragmentAt : target.size();
        url.setQuery(QString::fromUtf8(target.constData() + queryAt + 1, queryEnd - queryAt - 1), QUrl::TolerantMode);
    }
    if (fragmentAt >= 0)
        url.setFragment(QString::fromUtf8(target.constData() + fragmentAt + 1, target.size() - fragmentAt - 1),
                        QUrl::TolerantMode);
    return url;
}

// Per-header overhead on the wire: ": " and CRLF.
constexpr int headerLineOverhead = 4;
// Input held while an answer is in progress; beyond it the client waits on TCP.
constexpr int maxPendingInput = 64 * 1024;
// An output buffer larger than this is let go after use.
constexpr int maxKeptOutputBuffer = 256 * 1024;
// Writes smaller than this are gathered until the event loop's pass ends.
constexpr int coalesceBelow = 16 * 1024;
// Handed to the socket when the network takes no more: the socket keeps that much itself and
// tells when it has gone, so a large answer goes on without a copy of its own.
constexpr int beyondRoom = 4 * 1024;

} // namespace

QHttpConnection::QHttpConnection(QTcpSocket *socket, const QHttpServerLimits &limits, QObject *parent)
    : QObject(parent), m_socket(socket), m_limits(limits)
{
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // The socket reads ahead into a buffer of its own: bounded, so that a client sending more
    // than it should is held back by TCP.
    m_socket->setReadBufferSize(maxPendingInput);
    if (m_limits.socketSendBufferBytes > 0)
        m_socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, m_limits.socketSendBufferBytes);
    http_parser_init(&m_parser, HTTP_REQUEST);
    m_parser.data = this;
    m_readyAtMs = monotonicMs();
    m_lastProgressMs = m_readyAtMs;

    connect(m_socket, &QIODevice::readyRead, this, &QHttpConnection::onReadyRead);
    connect(m_socket, &QIODevice::bytesWritten, this, &QHttpConnection::onBytesWritten);
    connect(m_socket, &QAbstractSocket::disconnected, this, &QHttpConnection::onDisconnected);
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        QMetaObject::invokeMethod(this, &QHttpConnection::onDisconnected, Qt::QueuedConnection);
}

QHttpConnection::~QHttpConnection()
{
    // Whatever was already written (a stream's last chunks at shut-down) still goes out,
    // without the socket's signals reaching a half-destroyed connection.
    m_socket->disconnect(this);
    if (!m_closed && m_socket->state() == QAbstractSocket::ConnectedState) {
        flushQueued();
        for (int i = 0; i < m_outQueue.size(); ++i) {
            const QByteArray &piece = m_outQueue.at(i);
            m_socket->write(piece.constData() + (i == 0 ? m_outOffset : 0), piece.size() - (i == 0 ? m_outOffset : 0));
        }
        m_outQueue.clear();
        m_socket->flush();
        m_socket->disconnectFromHost();
    }
    if (m_response)
        m_response->disconnected();
}

qint64 QHttpConnection::monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const http_parser_settings &QHttpConnection::parserSettings()
{
    static const http_parser_settings settings = [] {
        http_parser_settings s;
        http_parser_settings_init(&s);
        s.on_message_begin = &QHttpConnection::onMessageBegin;
        s.on_url = &QHttpConnection::onUrl;
        s.on_header_field = &QHttpConnection::onHeaderField;
        s.on_header_value = &QHttpConnection::onHeaderValue;
        s.on_headers_complete = &QHttpConnection::onHeadersComplete;
        s.on_body = &QHttpConnection::onBody;
        s.on_message_complete = &QHttpConnection::onMessageComplete;
        return s;
    }();
    return settings;
}

int QHttpConnection::fail(int status)
{
    m_rejectStatus = status;
    return -1;
}

int QHttpConnection::onMessageBegin(http_parser *parser)
{
    QHttpConnection *c = connectionOf(parser);
    c->m_url.clear();
    c->m_headers.clear();
    c->m_field.clear();
    c->m_value.clear();
    c->m_lastWasValue = false;
    c->m_body.clear();
    c->m_headerBytes = 0;
    c->m_headComplete = false;
    c->m_rejectStatus = 0;
    return 0;
}

int QHttpConnection::appendWithin(QByteArray &to, const char *at, size_t length, qint64 limit, int status)
{
    if (qint64(to.size()) + qint64(length) > limit)
        return fail(status);
    to.append(at, int(length));
    return 0;
}

int QHttpConnection::onUrl(http_parser *parser, const char *at, size_t length)
{
    QHttpConnection *c = connectionOf(parser);
    return c->appendWithin(c->m_url, at, length, c->m_limits.maxRequestLineBytes, 414);
}

void QHttpConnection::commitHeader()
{
    if (!m_field.isEmpty())
        m_headers.append(qMakePair(m_field, m_value));
    m_field.clear();
    m_value.clear();
}

int QHttpConnection::onHeaderField(http_parser *parser, const char *at, size_t length)
{
    QHttpConnection *c = connectionOf(parser);
    if (c->m_lastWasValue || c->m_field.isEmpty()) {
        c->commitHeader();
        if (c->m_headers.size() >= c->m_limits.maxHeaderFields)
            return c->fail(431);
        c->m_headerBytes += headerLineOverhead;
    }
    c->m_lastWasValue = false;
    c->m_headerBytes += qint64(length);
    if (c->m_headerBytes > c->m_limits.maxHeaderBytes)
        return c->fail(431);
    c->m_field.append(at, int(length));
    return 0;
}

int QHttpConnection::onHeaderValue(http_parser *parser, const char *at, size_t length)
{
    QHttpConnection *c = connectionOf(parser);
    c->m_lastWasValue = true;
    c->m_headerBytes += qint64(length);
    if (c->m_headerBytes > c->m_limits.maxHeaderBytes)
        return c->fail(431);
    c->m_value.append(at, int(length));
    return 0;
}

int QHttpConnection::onHeadersComplete(http_parser *parser)
{
    QHttpConnection *c = connectionOf(parser);
    c->commitHeader();
    c->m_headComplete = true;
    // Refuse a declared body that is too large before it is sent.
    if ((parser->flags & F_CONTENTLENGTH) && parser->content_length > quint64(c->m_limits.maxBodyBytes))
        return c->fail(413);
    const bool http11 = parser->http_major > 1 || (parser->http_major == 1 && parser->http_minor >= 1);
    int hosts = 0;
    bool expectsContinue = false;
    for (const auto &header : qAsConst(c->m_headers)) {
        if (header.first.compare("host", Qt::CaseInsensitive) == 0)
            ++hosts;
        else if (header.first.compare("expect", Qt::CaseInsensitive) == 0
                 && header.second.trimmed().compare("100-continue", Qt::CaseInsensitive) == 0)
            expectsContinue = true;
    }
    // HTTP/1.1 names its host once, exactly: without one, or with two, the request cannot be
    // told apart from one meant for another server.
    if (hosts > 1 || (hosts == 0 && http11))
        return c->fail(400);
    // An HTTP/1.0 client knows no interim answer.
    if (expectsContinue && http11)
        c->m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    return 0;
}

int QHttpConnection::onBody(http_parser *parser, const char *at, size_t length)
{
    QHttpConnection *c = connectionOf(parser);
    return c->appendWithin(c->m_body, at, length, c->m_limits.maxBodyBytes, 413);
}

int QHttpConnection::onMessageComplete(http_parser *parser)
{
    QHttpConnection *c = connectionOf(parser);
    c->m_keepAliveRequested = http_should_keep_alive(parser) != 0;
    c->m_http10 = parser->http_major == 1 && parser->http_minor == 0;
    c->m_upgrade = parser->upgrade != 0;
    // One request at a time: the rest of the input waits until this one is answered.
    http_parser_pause(parser, 1);
    return 0;
}

void QHttpConnection::onReadyRead()
{
    if (m_lingering) {
        // Until our side is shut, the client's input waits in the kernel; then it is dropped.
        if (m_writeShut)
            drainInput();
        return;
    }
    // Read even while an answer is in progress, so a client that leaves is noticed at once;
    // parsing waits until the answer is done.
    readInput();
    if (!m_response && !m_closing)
        parse();
}

void QHttpConnection::takeInput()
{
    if (m_closed || m_lingering || m_closing || m_response)
        return;
    // What the kernel holds and the socket has not read yet comes in too (the socket reads on
    // its next notification otherwise).
    if (m_socket->bytesAvailable() == 0)
        m_socket->waitForReadyRead(0);
    if (m_closed || m_closing || m_response)
        return;
    readInput();
    parse();
}

bool QHttpConnection::readInput()
{
    char block[16 * 1024];
    bool got = false;
    while (m_pending.size() < maxPendingInput) {
        const qint64 n = m_socket->read(block, sizeof block);
        if (n < 0) {
            // A socket that has closed reports it here too. While our own close is flushing,
            // reading fails as well; that close ends it.
            if (m_socket->state() == QAbstractSocket::UnconnectedState)
                QMetaObject::invokeMethod(this, &QHttpConnection::onDisconnected, Qt::QueuedConnection);
            break;
        }
        if (n == 0)
            break;
        m_pending.append(block, int(n));
        got = true;
        if (n < qint64(sizeof block))
            break;
    }
    return got;
}

void QHttpConnection::parse()
{
    while (!m_response && !m_closing && !m_closed) {
        if (m_pending.isEmpty() && !readInput())
            return;
        if (!m_receivedSinceReady) {
            m_receivedSinceReady = true;
            m_requestStartMs = monotonicMs();
        }
        const size_t parsed = http_parser_execute(&m_parser, &parserSettings(), m_pending.constData(),
                                                  size_t(m_pending.size()));
        const http_errno error = HTTP_PARSER_ERRNO(&m_parser);
        if (error == HPE_PAUSED) {
            m_pending.remove(0, int(parsed));
            http_parser_pause(&m_parser, 0);
            dispatch();
            // An answer made and sent within the handler is done here, its handler no longer
            // on the stack: the next request needs no other pass of the event loop.
            if (m_response && m_response->isFinished() && !finishResponse() && (m_closing || m_closed))
                return;
            continue;
        }
        if (error != HPE_OK) {
            reject(m_rejectStatus ? m_rejectStatus : 400);
            return;
        }
        m_pending.clear();
    }
}

void QHttpConnection::dispatch()
{
    auto *request = new QHttpRequest(this);
    request->m_method = QString::fromLatin1(http_method_str(static_cast<http_method>(m_parser.method)));
    request->m_rawTarget = m_url;
    request->m_url = targetUrl(m_url);
    for (const auto &header : qAsConst(m_headers)) {
        QByteArray &value = request->m_headers[header.first.toLower()];
        if (!value.isEmpty())
            value += ", ";
        value += header.second;
    }
    request->m_body = m_body;
    request->m_httpVersion = QStringLiteral("%1.%2").arg(m_parser.http_major).arg(m_parser.http_minor);
    request->m_remoteAddress = m_socket->peerAddress();
    request->m_remotePort = m_socket->peerPort();
    m_body.clear();
    m_headers.clear();

    // After an upgrade or CONNECT the input is no longer HTTP: answer and close.
    if (m_upgrade)
        m_closing = true;
    auto *response = new QHttpResponse(this, m_keepAliveRequested && !m_upgrade, m_http10, m_parser.method == HTTP_HEAD);
    m_request = request;
    m_response = response;
    emit newRequest(request, response);
}

void QHttpConnection::writeOut(const QByteArray &head, const QByteArray &body)
{
    // Assembled in a buffer that keeps its capacity from answer to answer: one send, and no
    // fresh pages to fault in for every answer.
    m_outBuffer.resize(0);
    if (m_outBuffer.capacity() < head.size() + body.size())
        m_outBuffer.reserve(head.size() + body.size());
    m_outBuffer += head;
    m_outBuffer += body;
    writeOut(m_outBuffer, true);
    if (m_outBuffer.capacity() > maxKeptOutputBuffer) {
        m_outBuffer.clear();
        m_outBuffer.squeeze();
    }
}

void QHttpConnection::writeOut(const QByteArray &data, bool now)
{
    if (m_closed || m_writeShut || m_socket->state() != QAbstractSocket::ConnectedState || data.isEmpty())
        return;
    const qint64 pending = pendingOutput();
    if (pending + data.size() > m_limits.maxPendingOutputBytes) {
        qWarning("QHttpServer: dropping client %s:%u, %lld bytes unsent",
                 qPrintable(m_socket->peerAddress().toString()), m_socket->peerPort(), pending);
        m_queued.clear();
        m_outQueue.clear();
        m_outQueuedBytes = 0;
        m_socket->abort();
        return;
    }
    if (pending == 0)
        m_lastProgressMs = monotonicMs();
    // Small pieces (a stream's ticks) wait for the end of this pass of the event loop and go
    // out together: one send per client however many ticks came at once.
    if (!now && data.size() < coalesceBelow) {
        if (m_queued.capacity() < coalesceBelow)
            m_queued.reserve(coalesceBelow);
        m_queued += data;
        if (!m_flushTimer.isActive())
            m_flushTimer.start(0, this);
        return;
    }
    flushQueued();
    // Held as it is, unless it is a view of memory the caller may reuse.
    m_outQueue.append(data.capacity() < data.size() ? QByteArray(data.constData(), data.size()) : data);
    m_outQueuedBytes += data.size();
    pump();
}

void QHttpConnection::flushQueued()
{
    m_flushTimer.stop();
    if (m_queued.isEmpty())
        return;
    if (!m_closed && !m_writeShut && m_socket->state() == QAbstractSocket::ConnectedState) {
        if (m_outQueue.isEmpty()) {
            send(m_queued);
        } else {
            // Behind the large data already waiting.
            m_outQueue.append(QByteArray(m_queued.constData(), m_queued.size()));
            m_outQueuedBytes += m_queued.size();
        }
    }
    m_queued.resize(0);
}

int QHttpConnection::writeDirect(const char *data, int size)
{
    // Straight to the kernel: the socket would copy everything into a buffer of its own and
    // send it on a later pass of the event loop.
    const qintptr fd = m_socket->socketDescriptor();
    if (fd == -1)
        return -1;
#ifdef Q_OS_WIN
    const int sent = ::send(SOCKET(fd), data, size, 0);
    if (sent == SOCKET_ERROR)
        return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
    return sent;
#else
#ifdef MSG_NOSIGNAL
    const int flags = MSG_NOSIGNAL | MSG_DONTWAIT;
#else
    const int flags = MSG_DONTWAIT;
#endif
    for (;;) {
        const ssize_t sent = ::send(int(fd), data, size_t(size), flags);
        if (sent >= 0)
            return int(sent);
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
#endif
}

void QHttpConnection::send(const QByteArray &data)
{
    int sent = 0;
    if (m_socket->bytesToWrite() == 0)
        sent = writeDirect(data.constData(), data.size());
    if (sent >= 0 && sent < data.size())
        sent = m_socket->write(data.constData() + sent, data.size() - sent) < 0 ? -1 : sent;
    if (sent < 0 || m_socket->state() == QAbstractSocket::UnconnectedState)
        QMetaObject::invokeMethod(this, &QHttpConnection::onDisconnected, Qt::QueuedConnection);
}

void QHttpConnection::pump()
{
    // What the network takes at once goes straight to it; the rest stays here, in the
    // caller's memory, and a small piece goes to the socket, which waits for room and tells
    // (bytesWritten) when it has gone.
    while (!m_outQueue.isEmpty() && !m_closed && !m_writeShut && m_socket->bytesToWrite() == 0
           && m_socket->state() == QAbstractSocket::ConnectedState) {
        const QByteArray &front = m_outQueue.first();
        const int left = front.size() - m_outOffset;
        int sent = writeDirect(front.constData() + m_outOffset, left);
        if (sent < 0) {
            QMetaObject::invokeMethod(this, &QHttpConnection::onDisconnected, Qt::QueuedConnection);
            return;
        }
        if (sent < left) {
            const int piece = qMin(left - sent, beyondRoom);
            if (m_socket->write(front.constData() + m_outOffset + sent, piece) < 0) {
                QMetaObject::invokeMethod(this, &QHttpConnection::onDisconnected, Qt::QueuedConnection);
                return;
            }
            sent += piece;
        }
        m_outOffset += sent;
        m_outQueuedBytes -= sent;
        if (m_outOffset == front.size()) {
            m_outQueue.removeFirst();
            m_outOffset = 0;
        }
    }
}

void QHttpConnection::responseEnded(QHttpResponse *response)
{
    if (response != m_response)
        return;
    flushQueued();
    // Finish from the event loop, never inside the handler that ended the answer. A zero
    // timer, unlike a posted call, costs no wake-up of the loop.
    if (pendingOutput() == 0)
        m_finishTimer.start(0, this);
}

void QHttpConnection::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_flushTimer.timerId()) {
        flushQueued();
        notifyDrained();
        return;
    }
    if (event->timerId() == m_finishTimer.timerId()) {
        m_finishTimer.stop();
        maybeFinish();
        return;
    }
    QObject::timerEvent(event);
}

void QHttpConnection::onBytesWritten()
{
    m_lastProgressMs = monotonicMs();
    pump();
    if (m_lingering && !m_writeShut && pendingOutput() == 0) {
        shutdownWrite();
        return;
    }
    maybeFinish();
    notifyDrained();
}

void QHttpConnection::notifyDrained()
{
    if (m_response && !m_response->isFinished() && !m_closed && pendingOutput() == 0)
        emit m_response->drained();
}

void QHttpConnection::maybeFinish()
{
    if (finishResponse())
        parse();
}

bool QHttpConnection::finishResponse()
{
    if (m_closed || !m_response || !m_response->isFinished() || m_response->m_aborted || pendingOutput() > 0)
        return false;
    m_finishTimer.stop();
    QPointer<QHttpResponse> response = m_response;
    QPointer<QHttpRequest> request = m_request;
    const bool keepAlive = response->keepsAlive() && !m_closing;
    m_response = nullptr;
    m_request = nullptr;
    m_served = true;

    QPointer<QHttpConnection> self(this);
    response->emitDone();
    // Nothing of the answer is on the stack here (this runs from the socket's signal, a timer
    // or the parse loop after the handler has returned), so both go at once, with everything
    // parented to them.
    delete response.data();
    delete request.data();
    if (!self || m_closed)
        return false;
    if (!keepAlive) {
        closeAfterFlush();
        return false;
    }
    m_readyAtMs = monotonicMs();
    m_receivedSinceReady = !m_pending.isEmpty();
    m_requestStartMs = m_readyAtMs;
    return true;
}

void QHttpConnection::closeAfterFlush()
{
    lingerClose();
}

void QHttpConnection::lingerClose()
{
    if (m_closed)
        return;
    m_closing = true;
    if (!m_lingering) {
        m_lingering = true;
        m_pending.clear();
    }
    flushQueued();
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        QMetaObject::invokeMethod(this, &QHttpConnection::onDisconnected, Qt::QueuedConnection);
        return;
    }
    // Shut our side once the answer has gone to the kernel; onBytesWritten() comes back
    // here otherwise.
    if (pendingOutput() == 0)
        shutdownWrite();
}

void QHttpConnection::shutdownWrite()
{
    if (m_writeShut || m_closed)
        return;
    m_writeShut = true;
    m_lingerStartMs = monotonicMs();
    const qintptr fd = m_socket->socketDescriptor();
#ifdef Q_OS_WIN
    const bool shut = fd != -1 && ::shutdown(SOCKET(fd), SD_SEND) == 0;
#else
    const bool shut = fd != -1 && ::shutdown(int(fd), SHUT_WR) == 0;
#endif
    if (!shut) {
        cut();
        return;
    }
    // The client sees the end of the answer and closes; its close reaches drainInput().
    drainInput();
}

void QHttpConnection::drainInput()
{
    if (m_closed)
        return;
    char block[16 * 1024];
    for (;;) {
        const qint64 n = m_socket->read(block, sizeof block);
        if (n < 0) {
            // The client has closed too (or the connection broke): done.
            cut();
            return;
        }
        if (n == 0)
            return;
        m_lingerBytes += n;
        if (m_lingerBytes > m_limits.maxLingerBytes) {
            cut();
            return;
        }
    }
}

void QHttpConnection::cut()
{
    if (m_closed)
        return;
    m_queued.clear();
    m_outQueue.clear();
    m_outQueuedBytes = 0;
    m_flushTimer.stop();
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    onDisconnected();
}

void QHttpConnection::giveWay()
{
    if (m_closed || m_closing || m_response)
        return;
    if (m_receivedSinceReady)
        reject(503);
    else
        lingerClose();
}

qint64 QHttpConnection::pendingOutput() const
{
    return m_closed ? 0 : m_socket->bytesToWrite() + m_queued.size() + m_outQueuedBytes;
}

void QHttpConnection::reject(int status)
{
    if (m_closed || m_lingering)
        return;
    m_closing = true;
    const char *reason = http_status_str(static_cast<http_status>(status));
    const QByteArray body = QByteArray(reason) + '\n';
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
                     + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
                     + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    m_lastProgressMs = monotonicMs();
    m_queued.clear();
    m_flushTimer.stop();
    send(out);
    lingerClose();
}

void QHttpConnection::checkTimeouts(qint64 nowMs)
{
    if (m_closed)
        return;
    if (pendingOutput() > 0 && nowMs - m_lastProgressMs > m_limits.writeStallTimeoutMs) {
        qWarning("QHttpServer: dropping client %s:%u, it has taken no output for %d ms",
                 qPrintable(m_socket->peerAddress().toString()), m_socket->peerPort(),
                 m_limits.writeStallTimeoutMs);
        cut();
        return;
    }
    if (m_writeShut) {
        if (nowMs - m_lingerStartMs > m_limits.lingerTimeoutMs)
            cut();
        return;
    }
    if (m_response || m_closing)
        return;
    // A request that is already here is served, not timed out behind a busy loop.
    takeInput();
    if (m_closed || m_response || m_closing)
        return;
    if (!m_receivedSinceReady) {
        if (nowMs - m_readyAtMs > m_limits.requestTimeoutMs)
            lingerClose();
        return;
    }
    const bool headLate = !m_headComplete && nowMs - m_requestStartMs > m_limits.headTimeoutMs;
    if (headLate || nowMs - m_readyAtMs > m_limits.requestTimeoutMs)
        reject(408);
}

void QHttpConnection::onDisconnected()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_response)
        m_response->disconnected();
    deleteLater();
}
