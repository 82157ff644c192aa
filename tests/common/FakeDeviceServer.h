#pragma once

// A device server that fails: accepts one client on a free loopback port
// and answers its Telnet opening with a fixed script, for the refusals that
// ser2net cannot be made to give.

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Accepts one client on a free loopback port; once the client has said
// something, answers with `script` (or, when `close_at_once`, closes the
// connection instead) and then reads until the client leaves.
class FakeDeviceServer
{
public:
    FakeDeviceServer(const QByteArray &script, bool close_at_once)
        : m_script(script)
        , m_close_at_once(close_at_once)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::listen(m_listener, 1) == 0
            && ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~FakeDeviceServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }

    quint16 port() const { return m_port; }

private:
    // Waits for `fd` to be readable, watching the stop flag.
    bool readable(int fd)
    {
        while (!m_stop) {
            pollfd watched{fd, POLLIN, 0};
            if (::poll(&watched, 1, 20) > 0)
                return true;
        }
        return false;
    }

    void serve()
    {
        if (!readable(m_listener))
            return;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        char buffer[256];
        bool answered = false;
        while (readable(client)) {
            if (::read(client, buffer, sizeof buffer) <= 0)
                break;
            if (m_close_at_once)
                break;
            if (!answered && !m_script.isEmpty())
                answered = ::send(client, m_script.constData(), size_t(m_script.size()), MSG_NOSIGNAL) > 0;
        }
        ::close(client);
    }

    QByteArray m_script;
    bool m_close_at_once = false;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

