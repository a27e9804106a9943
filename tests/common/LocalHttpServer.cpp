/*
 * Reads HTTP requests from loopback sockets, records them and answers from a table of prepared
 * responses. onReadyRead() gathers a socket's bytes until a request is whole, then either parks
 * the socket in m_held or hands it to answer(), which closes the connection; release() sends
 * parked ones the same way. It all runs from Qt signals, so the owning thread needs a running
 * event loop.
 */
#include "common/LocalHttpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace vantorel::test {

HttpResponse HttpResponse::ok(const QByteArray &body, const QByteArray &contentType)
{
    HttpResponse response;
    response.body = body;
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray(contentType)));
    return response;
}

HttpResponse HttpResponse::redirect(int status, const QByteArray &location)
{
    HttpResponse response;
    response.status = status;
    response.headers.append(qMakePair(QByteArray("Location"), QByteArray(location)));
    return response;
}

HttpResponse HttpResponse::error(int status, const QByteArray &body)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain")));
    return response;
}

LocalHttpServer::LocalHttpServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &LocalHttpServer::onNewConnection);
    // Port 0 lets the system pick a free port, so servers can run side by side; url() reads back
    // the one chosen.
    m_server->listen(QHostAddress::LocalHost, 0);
}

LocalHttpServer::~LocalHttpServer() = default;

bool LocalHttpServer::isListening() const
{
    return m_server->isListening();
}

QUrl LocalHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(path));
}

void LocalHttpServer::setResponse(const QByteArray &path, const HttpResponse &response)
{
    m_responses.insert(path, response);
}

void LocalHttpServer::hold(const QByteArray &path)
{
    if (!m_heldPaths.contains(path))
        m_heldPaths.append(path);
}

void LocalHttpServer::release(const QByteArray &path)
{
    // The hold ends before the answers go out, so later requests for the path are answered at
    // once. With A, B, A parked, releasing A answers both and leaves B.
    m_heldPaths.removeAll(path);
    const auto held = m_held;
    m_held.clear();
    for (const auto &entry : held) {
        if (entry.second == path) {
            // The QPointer is null once the client has gone and its socket was deleted; such an
            // entry is just dropped.
            if (entry.first)
                answer(entry.first, path);
        } else {
            m_held.append(entry);
        }
    }
}

QList<HttpRequest> LocalHttpServer::requests(const QByteArray &path) const
{
    QList<HttpRequest> found;
    for (const HttpRequest &request : m_requests) {
        // "/list?p=2" is found by "/list" and by "/list?p=2", but not by "/list?p=3".
        if (request.path == path || request.path.split('?').value(0) == path)
            found.append(request);
    }
    return found;
}

void LocalHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The key is a raw pointer, so the entry must go before a new socket can get the same
            // address.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void LocalHttpServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // A request may arrive in pieces; until the blank line is there, the bytes stay in the buffer
    // for the next call.
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    HttpRequest request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        // Only the first colon splits, so a value such as "localhost:80" stays whole. A repeated
        // name keeps its last value.
        const int colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    // A missing or unreadable length counts as 0, which means no body.
    const int length = request.headers.value("content-length").toInt();
    // The 4 is the blank line's "\r\n\r\n": with headerEnd 60 and length 10, 74 bytes are needed.
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.clear();
    m_requests.append(request);
    // Emitted before the held paths and responses are looked up, so a directly connected slot can
    // still call hold() or setResponse() for this very request.
    emit requestReceived(request);

    const QByteArray path = request.path;
    const QByteArray plainPath = path.split('?').value(0);
    if (m_heldPaths.contains(path) || m_heldPaths.contains(plainPath)) {
        // Stores the key that matched, the full path before the plain one, because release()
        // compares for equality.
        m_held.append({socket, m_heldPaths.contains(path) ? path : plainPath});
        return;
    }
    answer(socket, path);
}

HttpResponse LocalHttpServer::responseFor(const QByteArray &path) const
{
    if (m_responses.contains(path))
        return m_responses.value(path);
    const QByteArray plainPath = path.split('?').value(0);
    if (m_responses.contains(plainPath))
        return m_responses.value(plainPath);
    return HttpResponse::error(404, "not found");
}

void LocalHttpServer::answer(QTcpSocket *socket, const QByteArray &path)
{
    const HttpResponse response = responseFor(path);
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
    for (const auto &header : response.headers)
        out += header.first + ": " + header.second + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    out += response.body;
    socket->write(out);
    // Closes only after the pending bytes are written; the disconnected handler then frees the
    // socket.
    socket->disconnectFromHost();
}

} // namespace vantorel::test
