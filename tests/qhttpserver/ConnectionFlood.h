/*
 * Keeps a fixed number of loopback connections going against one port until stop() is called or
 * the time is up. The constructor starts the thread, which alone owns the sockets; other threads
 * share just the three atomics with it. The destructor joins the thread, so it can't outlive the
 * object. Where Q_OS_UNIX is not defined the thread ends at once and reopened() stays 0.
 */
#pragma once

// Another local program opening connections as fast as the server closes them, on a thread
// of its own: each connection sends nothing (or the start of a head) and is opened again at
// once when the server closes it. Plain non-blocking sockets, so that the flood goes on
// whatever the server's thread is doing.

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

class ConnectionFlood
{
public:
    // Stops by itself after `ms` at the latest.
    ConnectionFlood(quint16 port, int connections, bool halfSent, int ms)
    {
        // Set before the thread starts: set afterwards, it could overwrite the false that a
        // quickly finished run() leaves behind.
        m_running = true;
        m_thread = std::thread([=] { run(port, connections, halfSent, ms); });
    }
    ~ConnectionFlood() { stop(); }

    // May be called more than once, since after the first join the thread is no longer joinable.
    void stop()
    {
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool running() const { return m_running.load(); }
    // Connections the server has closed and the flood has opened again.
    int reopened() const { return m_reopened.load(); }

private:
#ifdef Q_OS_UNIX
    struct Slot
    {
        // -1 marks a slot without a socket, to be filled on the next pass.
        int fd = -1;
        bool connected = false;
    };

    static int connectOne(quint16 port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return -1;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // On a non-blocking socket EINPROGRESS is the normal answer; poll() reports later how the
        // attempt ended.
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
#endif

    void run(quint16 port, int connections, bool halfSent, int ms)
    {
#ifdef Q_OS_UNIX
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        std::vector<Slot> sockets(static_cast<size_t>(connections));
        std::vector<pollfd> polled(sockets.size());
        while (!m_stopping.load() && std::chrono::steady_clock::now() < deadline) {
            for (size_t i = 0; i < sockets.size(); ++i) {
                if (sockets[i].fd < 0) {
                    sockets[i].fd = connectOne(port);
                    sockets[i].connected = false;
                }
                polled[i].fd = sockets[i].fd;
                // Writability tells that a connect has finished. An open connection is nearly
                // always writable, so asking for it any longer would make poll() return at once
                // and the loop spin.
                polled[i].events = short(sockets[i].connected ? POLLIN : POLLOUT);
                polled[i].revents = 0;
            }
            // The 10 ms limit lets the loop look at the stop flag and the deadline even when no
            // socket has news.
            if (::poll(polled.data(), nfds_t(polled.size()), 10) <= 0)
                continue;
            for (size_t i = 0; i < sockets.size(); ++i) {
                Slot &slot = sockets[i];
                const short what = polled[i].revents;
                if (slot.fd < 0 || what == 0)
                    continue;
                bool gone = (what & (POLLERR | POLLHUP | POLLNVAL)) != 0;
                if (!gone && !slot.connected && (what & POLLOUT)) {
                    slot.connected = true;
                    if (halfSent) {
                        // The blank line that ends a head is missing, so the server keeps waiting
                        // for the rest. The length leaves out the string's closing zero.
                        static const char head[] = "GET /never HTTP/1.1\r\nHost: h\r\n";
                        (void)::send(slot.fd, head, sizeof head - 1, MSG_NOSIGNAL);
                    }
                } else if (!gone && (what & POLLIN)) {
                    char block[4096];
                    const ssize_t got = ::recv(slot.fd, block, sizeof block, 0);
                    // Zero bytes mean the server closed in order; EAGAIN just means there is
                    // nothing to read yet.
                    gone = got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
                }
                if (gone) {
                    ::close(slot.fd);
                    slot.fd = -1;
                    ++m_reopened;
                }
            }
        }
        // Sockets still open at the end are closed without being counted.
        for (const Slot &slot : sockets) {
            if (slot.fd >= 0)
                ::close(slot.fd);
        }
#else
        Q_UNUSED(port)
        Q_UNUSED(connections)
        Q_UNUSED(halfSent)
        Q_UNUSED(ms)
#endif
        m_running = false;
    }

    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_reopened{0};
};
