#pragma once

// One request sent from a thread of its own through a plain blocking socket, and everything
// the server answers until the connection ends. Unlike a Qt socket it tells how the connection
// ended: an orderly close (the server's FIN) or a reset, which throws away an answer the
// client has not read yet.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#endif

class RawExchange
{
public:
    RawExchange(quint16 port, const QByteArray &request)
    {
        m_thread = std::thread([this, port, request] { run(port, request); });
    }
    ~RawExchange() { m_thread.join(); }

    bool finished() const { return m_finished.load(); }
    QByteArray answer() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_answer;
    }
    // "end of stream" for an orderly close; otherwise what went wrong.
    QString ending() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ending;
    }
    bool endedCleanly() const { return ending() == QLatin1String("end of stream"); }

private:
    void finish(const QByteArray &answer, const QString &ending)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_answer = answer;
            m_ending = ending;
        }
        m_finished = true;
    }

    void run(quint16 port, const QByteArray &request)
    {
#ifdef Q_OS_UNIX
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval timeout{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd);
            finish(QByteArray(), QStringLiteral("connect failed"));
            return;
        }
        // Send all of it, as a client does that has not looked at the answer yet; a failed
        // send is noted, and the answer read all the same.
        QString sendError;
        int sent = 0;
        while (sent < request.size()) {
            const ssize_t n = ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
            if (n <= 0) {
                sendError = QStringLiteral("send: ") + QString::fromLocal8Bit(std::strerror(errno));
                break;
            }
            sent += int(n);
        }
        QByteArray answer;
        QString ending;
        char block[16384];
        for (;;) {
            const ssize_t n = ::recv(fd, block, sizeof block, 0);
            if (n > 0) {
                answer.append(block, int(n));
                continue;
            }
            ending = n == 0 ? QStringLiteral("end of stream")
                            : QStringLiteral("recv: ") + QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        ::close(fd);
        if (!sendError.isEmpty() && ending == QLatin1String("end of stream"))
            ending = sendError;
        finish(answer, ending);
#else
        Q_UNUSED(port)
        Q_UNUSED(request)
        finish(QByteArray(), QStringLiteral("not supported here"));
#endif
    }

    std::thread m_thread;
    std::atomic<bool> m_finished{false};
    mutable std::mutex m_mutex;
    QByteArray m_answer;
    QString m_ending;
};
