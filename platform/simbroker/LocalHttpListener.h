#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace simbroker {

// A small HTTP/1.1 server on the loopback interface, on a thread of its own with its own
// event loop, so that it answers whether or not its owner runs one. One request per
// connection; the answer closes it. Requests are parsed by http-parser and limited in size
// and time; only GET and HEAD reach the handler.
class LocalHttpListener
{
public:
    struct Reply
    {
        int status = 200;
        QByteArray contentType = "text/plain; charset=utf-8";
        QByteArray body;
        QString fileName;   // when set, offered as an attachment of that name
    };
    // Runs on the listener's thread; `method` is "GET" or "HEAD", `target` the request target.
    using Handler = std::function<Reply(const QByteArray &method, const QUrl &target)>;

    static constexpr int maxRequestBytes = 16384;
    static constexpr int maxConnections = 32;
    static constexpr int idleTimeoutMs = 10000;

    explicit LocalHttpListener(Handler handler);
    ~LocalHttpListener();

    LocalHttpListener(const LocalHttpListener &) = delete;
    LocalHttpListener &operator=(const LocalHttpListener &) = delete;

    // Listens on the loopback address (IPv6 when `ipv6`) at `port`; 0, or a port in use, takes
    // any free port. False with a text when nothing can be bound.
    bool listen(quint16 port, bool ipv6, QString *error);
    bool isListening() const;
    quint16 port() const;
    // Stops listening and drops open connections; waits for the thread.
    void close();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace simbroker
