/*
 * Serves HTTP requests on the loopback address from a dedicated thread. listen() starts the
 * thread, moves a Worker with its server there and waits until the port is bound. The Worker wraps
 * each accepted socket in a Connection, which feeds the bytes to http-parser, calls the handler,
 * writes the reply and disconnects. Connections and handler calls share that one thread, so they
 * need no locks among themselves, but a slow handler holds up every other client. close() ends the
 * thread, and the Worker is deleted with it.
 */
#include "platform/simbroker/LocalHttpListener.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <http_parser.h>

#include <atomic>

namespace simbroker {

namespace {

// Only characters that need no quoting in a header parameter.
QByteArray safeFileName(const QString &name)
{
    // The name goes between quotes in a header line, so quotes, line breaks and non-Latin-1
    // characters must not get through. For example, "my report.csv" becomes "my_report.csv".
    QByteArray out;
    for (const QChar c : name) {
        const char l = c.toLatin1();
        const bool plain = (l >= 'a' && l <= 'z') || (l >= 'A' && l <= 'Z') || (l >= '0' && l <= '9') || l == '.'
                           || l == '-' || l == '_';
        out.append(plain ? l : '_');
    }
    return out;
}

// One client connection: reads one request, answers it and closes.
class Connection : public QObject
{
public:
    Connection(QTcpSocket *socket, const LocalHttpListener::Handler &handler, QObject *parent)
        : QObject(parent)
        , m_socket(socket)
        , m_handler(handler)
    {
        // Takes the socket over from the server, so that it is deleted together with this
        // connection.
        socket->setParent(this);
        http_parser_init(&m_parser, HTTP_REQUEST);
        m_parser.data = this;
        m_idle.setSingleShot(true);
        connect(&m_idle, &QTimer::timeout, this, [this] { m_socket->abort(); });
        connect(socket, &QTcpSocket::readyRead, this, [this] { read(); });
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        // Both this and the disconnected signal may ask for deletion; a repeated deleteLater()
        // does no harm.
        connect(socket, &QAbstractSocket::errorOccurred, this,
                [this](QAbstractSocket::SocketError) {
                    if (m_socket->state() == QAbstractSocket::UnconnectedState)
                        deleteLater();
                });
        // Started once and not restarted by incoming data, so it limits the connection's whole
        // life, including the sending of the reply.
        m_idle.start(LocalHttpListener::idleTimeoutMs);
        // Bytes that arrived before readyRead was connected may raise no further signal. If this
        // already answers, deletion is still deferred to the event loop, so accept() can finish
        // with the object.
        if (socket->bytesAvailable() > 0)
            read();
    }

private:
    static const http_parser_settings &settings()
    {
        static const http_parser_settings s = [] {
            http_parser_settings p;
            http_parser_settings_init(&p);
            // The parser may deliver the target in several parts when it is split across reads,
            // hence the append.
            p.on_url = [](http_parser *parser, const char *at, size_t length) {
                static_cast<Connection *>(parser->data)->m_target.append(at, int(length));
                return 0;
            };
            p.on_message_complete = [](http_parser *parser) {
                static_cast<Connection *>(parser->data)->m_complete = true;
                // Stops parsing after the first request, so anything sent behind it is ignored.
                // This is why read() accepts HPE_PAUSED as well as HPE_OK.
                http_parser_pause(parser, 1);
                return 0;
            };
            return p;
        }();
        return s;
    }

    void read()
    {
        // Input after the answer is drained and dropped, so that a connection is answered once.
        if (m_answered) {
            m_socket->readAll();
            return;
        }
        const QByteArray data = m_socket->readAll();
        // Counts all bytes received, headers and body alike, before they are parsed. Exactly
        // 16,384 bytes still pass; one more gives 431.
        m_received += data.size();
        if (m_received > LocalHttpListener::maxRequestBytes) {
            answer({431, "text/plain; charset=utf-8", "The request is too large.\n", QString()}, false);
            return;
        }
        http_parser_execute(&m_parser, &settings(), data.constData(), size_t(data.size()));
        const auto error = HTTP_PARSER_ERRNO(&m_parser);
        if (error != HPE_OK && error != HPE_PAUSED) {
            answer({400, "text/plain; charset=utf-8", "The request is malformed.\n", QString()}, false);
            return;
        }
        // The parser keeps its state between calls, so an unfinished request just waits for the
        // next readyRead.
        if (!m_complete)
            return;
        const QByteArray method = http_method_str(http_method(m_parser.method));
        if (method != "GET" && method != "HEAD") {
            answer({405, "text/plain; charset=utf-8", "Only GET and HEAD are served.\n", QString()}, false);
            return;
        }
        const QUrl target = QUrl::fromEncoded(m_target, QUrl::StrictMode);
        // Accepts targets that begin with a slash; the absolute form and "*" get 400.
        if (!target.isValid() || !m_target.startsWith('/')) {
            answer({400, "text/plain; charset=utf-8", "The request target is malformed.\n", QString()}, false);
            return;
        }
        answer(m_handler(method, target), method == "HEAD");
    }

    void answer(const LocalHttpListener::Reply &reply, bool headOnly)
    {
        m_answered = true;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
                          + http_status_str(static_cast<http_status>(reply.status)) + "\r\n";
        head += "Content-Type: " + reply.contentType + "\r\n";
        // A HEAD reply also states the length of the body that GET would have sent.
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        if (!reply.fileName.isEmpty())
            head += "Content-Disposition: attachment; filename=\"" + safeFileName(reply.fileName) + "\"\r\n";
        if (reply.status == 405)
            head += "Allow: GET, HEAD\r\n";
        head += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";
        m_socket->write(head);
        if (!headOnly)
            m_socket->write(reply.body);
        // Qt closes the socket after the pending bytes are written, so no flush or wait is needed.
        m_socket->disconnectFromHost();
    }

    QTcpSocket *m_socket;
    const LocalHttpListener::Handler &m_handler;
    http_parser m_parser;
    QByteArray m_target;
    QTimer m_idle;
    qint64 m_received = 0;
    bool m_complete = false;
    bool m_answered = false;
};

// Lives on the listener's thread.
class Worker : public QObject
{
public:
    explicit Worker(LocalHttpListener::Handler handler) : m_handler(std::move(handler))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }

    bool listen(quint16 port, bool ipv6, QString *error)
    {
        const QHostAddress address = ipv6 ? QHostAddress(QHostAddress::LocalHostIPv6) : QHostAddress(QHostAddress::LocalHost);
        // If the requested port cannot be bound, port 0 lets the system choose one. Callers must
        // therefore read the real port afterwards.
        if (m_server.listen(address, port) || (port != 0 && m_server.listen(address, 0)))
            return true;
        if (error)
            *error = m_server.errorString();
        return false;
    }

    quint16 port() const { return m_server.serverPort(); }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // Over the limit the client is dropped without an HTTP reply. A place becomes free
            // when a Connection is destroyed, not when its answer is written.
            if (m_open >= LocalHttpListener::maxConnections) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            ++m_open;
            auto *connection = new Connection(socket, m_handler, this);
            connect(connection, &QObject::destroyed, this, [this] { --m_open; });
        }
    }

    LocalHttpListener::Handler m_handler;
    // Being a child of the Worker, the server moves with it in moveToThread().
    QTcpServer m_server{this};
    int m_open = 0;
};

} // namespace

struct LocalHttpListener::Private
{
    Handler handler;
    QThread thread;
    // Atomic because it may be read from other threads; 0 means not listening.
    std::atomic<quint16> port{0};
};

LocalHttpListener::LocalHttpListener(Handler handler) : d(new Private)
{
    d->handler = std::move(handler);
    d->thread.setObjectName(QStringLiteral("LocalHttpListener"));
}

LocalHttpListener::~LocalHttpListener()
{
    close();
}

// A repeated call replaces the former server. Neither this nor close() may be called from the
// handler, since the listener's thread cannot wait for itself.
bool LocalHttpListener::listen(quint16 port, bool ipv6, QString *error)
{
    close();
    auto *worker = new Worker(d->handler);
    worker->moveToThread(&d->thread);
    // Deleted on its own thread as the thread ends, with its server and connections.
    QObject::connect(&d->thread, &QThread::finished, worker, &QObject::deleteLater);
    d->thread.start();
    bool ok = false;
    quint16 bound = 0;
    // Binding must happen on the thread that will serve the sockets. The blocking call keeps the
    // captured locals alive until it is done, and its return shows that the event loop runs, so a
    // later quit() takes effect.
    QMetaObject::invokeMethod(
        worker,
        [&] {
            ok = worker->listen(port, ipv6, error);
            bound = worker->port();
        },
        Qt::BlockingQueuedConnection);
    if (!ok) {
        // Ends the thread, which also deletes the Worker; the port stays 0.
        close();
        return false;
    }
    d->port = bound;
    return true;
}

bool LocalHttpListener::isListening() const
{
    return d->port.load() != 0;
}

quint16 LocalHttpListener::port() const
{
    return d->port.load();
}

void LocalHttpListener::close()
{
    if (!d->thread.isRunning())
        return;
    d->thread.quit();
    // Blocks until a handler call in progress has returned. The port is reset after that, so
    // isListening() stays true until the thread has ended.
    d->thread.wait();
    d->port = 0;
}

} // namespace simbroker
