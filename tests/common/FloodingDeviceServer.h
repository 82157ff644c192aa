#pragma once

// A hostile device server: accepts one client on a free loopback port and,
// once the client has said something, sends `pattern` again and again, as
// fast as the connection takes it, until the client leaves. For the open of
// a Telnet line against a server that never stops talking (an endless
// subnegotiation, a flood of Telnet commands or of data).

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class FloodingDeviceServer
{
public:
    // `opening` goes out once before the pattern starts.
    FloodingDeviceServer(const QByteArray &opening, const QByteArray &pattern)
        : m_opening(opening)
    {
        while (m_chunk.size() < 4096)
            m_chunk += pattern;
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto *generic = reinterpret_cast<sockaddr *>(&address);
        if (::bind(m_listener, generic, length) == 0 && ::listen(m_listener, 1) == 0
            && ::getsockname(m_listener, generic, &length) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~FloodingDeviceServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }

    quint16 port() const { return m_port; }
    // Bytes sent so far.
    qint64 sent() const { return m_sent; }

private:
    // Waits for `events` on `fd`, watching the stop flag; false on stop.
    bool ready(int fd, short events)
    {
        while (!m_stop) {
            pollfd watched{fd, events, 0};
            if (::poll(&watched, 1, 20) > 0)
                return (watched.revents & (POLLERR | POLLHUP)) == 0;
        }
        return false;
    }

    void serve()
    {
        if (!ready(m_listener, POLLIN))
            return;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        char buffer[256];
        if (ready(client, POLLIN) && ::read(client, buffer, sizeof buffer) > 0) {
            send_all(client, m_opening);
            while (!m_stop && send_all(client, m_chunk)) {
                // What the client answers is read and dropped.
                while (::recv(client, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
                }
            }
        }
        ::close(client);
    }

    bool send_all(int client, const QByteArray &bytes)
    {
        for (int done = 0; done < bytes.size();) {
            if (!ready(client, POLLOUT))
                return false;
            const ssize_t n = ::send(client, bytes.constData() + done, size_t(bytes.size() - done),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0)
                return false;
            done += int(n);
            m_sent += n;
        }
        return true;
    }

    QByteArray m_opening;
    QByteArray m_chunk;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_sent{0};
    std::thread m_thread;
};
