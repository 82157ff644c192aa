// Connections to serial device servers on Winsock: the same timeouts, texts
// and refusals as the POSIX sockets of PortLinePosix.cpp.
#include "link/PortLine.h"

#include "link/WindowsHandles.h"

#include <QDebug>

#include <mstcpip.h>

namespace port_line {

using namespace windows;

namespace {

QString connect_error_text(int error_number, const QString &host, quint16 port)
{
    const QString where = QStringLiteral("%1 port %2").arg(host).arg(port);
    switch (error_number) {
    case WSAECONNREFUSED:
        return QStringLiteral("connection refused by %1").arg(where);
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
        return QStringLiteral("%1 is unreachable").arg(host);
    default:
        return QStringLiteral("%1: %2").arg(where, system_text(DWORD(error_number)));
    }
}

timeval select_time(const QDeadlineTimer &deadline)
{
    const qint64 ms = deadline.isForever() ? 1000 * 3600 : qMax<qint64>(0, deadline.remainingTime());
    return timeval{long(ms / 1000), long(ms % 1000 * 1000)};
}

// A device server may hold back the rest of an answer until the first part
// is acknowledged (Nagle's rule on its side), while this side would delay
// that acknowledgement. Windows acknowledges every segment at once when
// asked so once per connection (where the system knows the request; an
// older one, or Wine, leaves its default).
void acknowledge_at_once(SOCKET socket)
{
    DWORD every_segment = 1;
    DWORD returned = 0;
    if (WSAIoctl(socket, SIO_TCP_SET_ACK_FREQUENCY, &every_segment, sizeof every_segment, nullptr, 0, &returned,
                 nullptr, nullptr)
        != 0)
        qDebug().noquote() << "acknowledgements stay delayed: the system refuses SIO_TCP_SET_ACK_FREQUENCY";
}

// Starts a connection to one address; 0 once connected, else the error.
int connect_one(const addrinfo &address, const QDeadlineTimer &deadline, SOCKET &socket)
{
    socket = ::socket(address.ai_family, address.ai_socktype, address.ai_protocol);
    if (socket == INVALID_SOCKET)
        return WSAGetLastError();
    u_long nonblocking = 1;
    if (ioctlsocket(socket, FIONBIO, &nonblocking) != 0)
        return WSAGetLastError();
    // Every frame is a request that waits for its answer: no send delay.
    const BOOL on = TRUE;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&on), sizeof on);
    acknowledge_at_once(socket);
    if (::connect(socket, address.ai_addr, int(address.ai_addrlen)) == 0)
        return 0;
    if (WSAGetLastError() != WSAEWOULDBLOCK)
        return WSAGetLastError();
    fd_set done;
    fd_set failed;
    FD_ZERO(&done);
    FD_ZERO(&failed);
    FD_SET(socket, &done);
    FD_SET(socket, &failed);
    timeval limit = select_time(deadline);
    const int ready = ::select(0, nullptr, &done, &failed, &limit);
    if (ready == 0)
        return WSAETIMEDOUT;
    if (ready < 0)
        return WSAGetLastError();
    int error_number = 0;
    int length = sizeof error_number;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error_number), &length) != 0)
        return WSAGetLastError();
    return error_number;
}

}  // namespace

qintptr connect_stream(const QString &host, quint16 port, const QDeadlineTimer &deadline, QString &error)
{
    if (!winsock_ready()) {
        error = QStringLiteral("network lines cannot be used: Winsock did not start");
        return -1;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
    addrinfo *addresses = nullptr;
    const int lookup = ::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints,
                                     &addresses);
    if (lookup != 0) {
        error = lookup == WSAHOST_NOT_FOUND || lookup == WSANO_DATA || lookup == WSANO_RECOVERY
                    ? QStringLiteral("unknown host %1").arg(host)
                    : QStringLiteral("%1: %2").arg(host, system_text(DWORD(lookup)));
        return -1;
    }
    int last_error = WSAETIMEDOUT;
    SOCKET socket = INVALID_SOCKET;
    for (const addrinfo *address = addresses; address && !deadline.hasExpired(); address = address->ai_next) {
        last_error = connect_one(*address, deadline, socket);
        if (last_error == 0)
            break;
        if (socket != INVALID_SOCKET)
            ::closesocket(socket);
        socket = INVALID_SOCKET;
    }
    ::freeaddrinfo(addresses);
    if (socket != INVALID_SOCKET)
        return qintptr(socket);
    error = last_error == WSAETIMEDOUT ? QStringLiteral("%1 port %2 gave no answer in time").arg(host).arg(port)
                                       : connect_error_text(last_error, host, port);
    return -1;
}

bool read_stream(qintptr handle, QByteArray &out, const QDeadlineTimer &deadline, QString &error)
{
    char buffer[LineReader::max_read_bytes];
    const SOCKET socket = socket_of(handle);
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket, &readable);
        timeval limit = select_time(deadline);
        const int ready = ::select(0, &readable, nullptr, nullptr, &limit);
        if (ready == 0 && (deadline.hasExpired() || !deadline.isForever())) {
            error = QStringLiteral("no answer in time");
            return false;
        }
        if (ready == 0)
            continue;
        const int n = ready < 0 ? SOCKET_ERROR : ::recv(socket, buffer, sizeof buffer, 0);
        if (n > 0) {
            out.append(buffer, n);
            return true;
        }
        if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
            continue;
        error = n == 0 ? QStringLiteral("the server closed the connection")
                       : system_text(DWORD(WSAGetLastError()));
        return false;
    }
}

void close_stream(qintptr handle)
{
    if (handle != -1)
        ::closesocket(socket_of(handle));
}

}  // namespace port_line
