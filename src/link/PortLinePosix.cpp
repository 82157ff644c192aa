// Every system call on a line on POSIX (poll, reads and writes, pipes,
// sockets) is in this file. A port is opened by QSerialPort (its lock file,
// its settings); the engine's thread then reads its descriptor.
#include "link/PortLine.h"

#include "link/LineCodec.h"

#include <QDebug>
#include <QFile>
#include <QMutexLocker>

#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace port_line {

namespace {

// Reads that discard_pending_input makes at most, so a module that never
// stops sending cannot hold the reader there.
constexpr int max_discard_reads = 64;

int poll_timeout(const QDeadlineTimer &deadline)
{
    if (deadline.isForever())
        return -1;
    return int(qBound<qint64>(0, deadline.remainingTime(), std::numeric_limits<int>::max()));
}

bool make_nonblocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0
           && ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

}  // namespace

bool direct_writes_supported()
{
    return true;
}

bool opens_ports_itself()
{
    return false;
}

qintptr open_port(const QString &, qint32, QString &error, bool &held)
{
    error = QStringLiteral("ports are opened through QSerialPort on this system");
    held = false;
    return -1;
}

void close_port(qintptr) {}

bool write_all(qintptr handle, const QByteArray &bytes, const QDeadlineTimer &deadline,
               const std::function<bool()> &keep_waiting, bool stream)
{
    const int line_fd = int(handle);
    const char *data = bytes.constData();
    size_t left = size_t(bytes.size());
    while (line_fd >= 0 && left > 0) {
        // A connection whose far end has gone would raise SIGPIPE on write.
        const ssize_t written = stream ? ::send(line_fd, data, left, MSG_NOSIGNAL) : ::write(line_fd, data, left);
        if (written > 0) {
            data += written;
            left -= size_t(written);
        } else if (written < 0 && errno == EAGAIN) {
            // The port is non-blocking; wait for room in its output buffer,
            // but not past the deadline nor when the writer gives up.
            if (deadline.hasExpired() || !keep_waiting())
                return false;
            pollfd room{line_fd, POLLOUT, 0};
            ::poll(&room, 1, int(qBound<qint64>(1, deadline.remainingTime(), 100)));
        } else if (written < 0 && errno != EINTR) {
            // Whoever reads the line (the engine, or else the port) meets
            // the same failure and reports it.
            qDebug().noquote() << "write failed:" << qt_error_string(errno);
            return false;
        }
    }
    return left == 0;
}

namespace {

QString connect_error_text(int error_number, const QString &host, quint16 port)
{
    const QString where = QStringLiteral("%1 port %2").arg(host).arg(port);
    switch (error_number) {
    case ECONNREFUSED:
        return QStringLiteral("connection refused by %1").arg(where);
    case ENETUNREACH:
    case EHOSTUNREACH:
        return QStringLiteral("%1 is unreachable").arg(host);
    default:
        return QStringLiteral("%1: %2").arg(where, qt_error_string(error_number));
    }
}

// Starts a connection to one address; 0 once connected, else the error.
int connect_one(const addrinfo &address, const QDeadlineTimer &deadline, int &fd)
{
    fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0)
        return errno;
    // Every frame is a request that waits for its answer: no send delay.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0)
        return 0;
    if (errno != EINPROGRESS)
        return errno;
    for (;;) {
        pollfd pending{fd, POLLOUT, 0};
        const int ready = ::poll(&pending, 1, poll_timeout(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return ready == 0 ? ETIMEDOUT : errno;
        int error_number = 0;
        socklen_t length = sizeof error_number;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error_number, &length) != 0)
            return errno;
        return error_number;
    }
}

// A device server may hold back the rest of an answer until the first
// part is acknowledged (Nagle's rule on its side), while this side would
// delay that acknowledgement by up to 40 ms: every answer that reaches the
// server's socket in two pieces would pay it. Linux falls back to delayed
// acknowledgements after a while, so the choice is renewed after each read.
void acknowledge_at_once(qintptr handle)
{
#ifdef TCP_QUICKACK
    const int on = 1;
    ::setsockopt(int(handle), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#else
    Q_UNUSED(handle)
#endif
}

}  // namespace

qintptr connect_stream(const QString &host, quint16 port, const QDeadlineTimer &deadline, QString &error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
    addrinfo *addresses = nullptr;
    const int lookup = ::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints,
                                     &addresses);
    if (lookup != 0) {
        error = lookup == EAI_NONAME || lookup == EAI_NODATA || lookup == EAI_FAIL
                    ? QStringLiteral("unknown host %1").arg(host)
                    : QStringLiteral("%1: %2").arg(host, QString::fromLocal8Bit(::gai_strerror(lookup)));
        return -1;
    }
    int last_error = ETIMEDOUT;
    int fd = -1;
    for (const addrinfo *address = addresses; address && !deadline.hasExpired(); address = address->ai_next) {
        last_error = connect_one(*address, deadline, fd);
        if (last_error == 0)
            break;
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(addresses);
    if (fd >= 0)
        return fd;
    error = last_error == ETIMEDOUT ? QStringLiteral("%1 port %2 gave no answer in time").arg(host).arg(port)
                                    : connect_error_text(last_error, host, port);
    return -1;
}

bool read_stream(qintptr handle, QByteArray &out, const QDeadlineTimer &deadline, QString &error)
{
    char buffer[LineReader::max_read_bytes];
    for (;;) {
        pollfd readable{int(handle), POLLIN, 0};
        const int ready = ::poll(&readable, 1, poll_timeout(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            error = QStringLiteral("no answer in time");
            return false;
        }
        const ssize_t n = ready < 0 ? -1 : ::read(int(handle), buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, int(n));
            return true;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        error = n == 0 ? QStringLiteral("the server closed the connection")
                       : qt_error_string(errno);
        return false;
    }
}

void close_stream(qintptr handle)
{
    if (handle >= 0)
        ::close(int(handle));
}

// A pipe: a byte in it ends a wait.
struct LineReader::System
{
    int wake_read = -1;
    int wake_write = -1;

    static Result wait_without_line(LineReader &reader, int timeout_ms);
    static Result read_once(LineReader &reader, QByteArray &out, short events);
    static void drain_wakes(LineReader &reader);
};

LineReader::LineReader(qintptr handle, bool stream, std::shared_ptr<LineCodec> codec)
    : m_handle(handle)
    , m_stream(stream)
    , m_codec(std::move(codec))
    , m_system(std::make_unique<System>())
{
    int ends[2];
    if (handle < 0 || ::pipe(ends) != 0)
        return;
    m_system->wake_read = ends[0];
    m_system->wake_write = ends[1];
    m_usable = make_nonblocking(ends[0]) && make_nonblocking(ends[1]);
}

LineReader::~LineReader()
{
    if (m_system->wake_read >= 0)
        ::close(m_system->wake_read);
    if (m_system->wake_write >= 0)
        ::close(m_system->wake_write);
}

void LineReader::wake()
{
    // One byte in the pipe is enough to end a wait; the flag spares the
    // system call when one is already there.
    if (m_wake_pending.exchange(true))
        return;
    const char byte = 1;
    while (::write(m_system->wake_write, &byte, 1) < 0 && errno == EINTR) {
    }
}

void LineReader::System::drain_wakes(LineReader &reader)
{
    reader.m_wake_pending.store(false);
    char bytes[64];
    for (;;) {
        const ssize_t n = ::read(reader.m_system->wake_read, bytes, sizeof bytes);
        if (n <= 0 && !(n < 0 && errno == EINTR))
            return;
    }
}

void LineReader::clear_stale_wake()
{
    if (m_wake_pending.load())
        System::drain_wakes(*this);
}

LineReader::Result LineReader::wait_and_read(QByteArray &out, int timeout_ms)
{
    const QDeadlineTimer deadline =
        timeout_ms < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeout_ms);
    for (;;) {
        int line_fd;
        {
            QMutexLocker locker(&m_lock);
            line_fd = int(m_handle);
        }
        if (line_fd < 0)
            return System::wait_without_line(*this, poll_timeout(deadline));
        pollfd watched[2] = {{line_fd, POLLIN, 0}, {m_system->wake_read, POLLIN, 0}};
        const int ready = ::poll(watched, 2, poll_timeout(deadline));
        if (ready < 0 && errno != EINTR) {
            QMutexLocker locker(&m_lock);
            m_failure_text = qt_error_string(errno);
            return Result::failed;
        }
        if (watched[1].revents != 0) {
            System::drain_wakes(*this);
            return Result::woken;
        }
        if (watched[0].revents != 0) {
            const Result result = System::read_once(*this, out, watched[0].revents);
            if (result != Result::timed_out)
                return result;
        }
        if (deadline.hasExpired())
            return Result::timed_out;
    }
}

// timed_out here means the read brought nothing and the wait goes on.
LineReader::Result LineReader::System::read_once(LineReader &reader, QByteArray &out, short events)
{
    QMutexLocker locker(&reader.m_lock);
    if (reader.m_handle < 0)
        return Result::woken;  // detached during the wait: nothing more is read
    if (events & POLLNVAL) {
        reader.m_failure_text = QStringLiteral("the port's descriptor is not open");
        return Result::failed;
    }
    char buffer[max_read_bytes];
    for (;;) {
        const ssize_t n = ::read(int(reader.m_handle), buffer, sizeof buffer);
        if (n > 0 && reader.m_stream)
            acknowledge_at_once(reader.m_handle);
        if (n > 0 && reader.m_codec)
            return reader.decode(buffer, int(n), out);
        if (n > 0) {
            out.append(buffer, int(n));
            return Result::bytes;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return Result::timed_out;
        // A raw serial line with nothing to read says 0; a connection says
        // 0 once the far end has closed it.
        if (n == 0 && !reader.m_stream && !(events & (POLLHUP | POLLERR)))
            return Result::timed_out;
        if (n == 0)
            reader.m_failure_text = reader.m_stream ? QStringLiteral("the server closed the connection")
                                      : QStringLiteral("the line was hung up");
        else
            reader.m_failure_text = qt_error_string(errno);
        return Result::failed;
    }
}

LineReader::Result LineReader::System::wait_without_line(LineReader &reader, int timeout_ms)
{
    pollfd wake{reader.m_system->wake_read, POLLIN, 0};
    if (::poll(&wake, 1, timeout_ms) > 0) {
        drain_wakes(reader);
        return Result::woken;
    }
    return Result::timed_out;
}

void LineReader::discard_pending_input()
{
    QMutexLocker locker(&m_lock);
    if (m_handle < 0)
        return;
    char buffer[max_read_bytes];
    QByteArray dropped;
    for (int i = 0; i < max_discard_reads; ++i) {
        const ssize_t n = ::read(int(m_handle), buffer, sizeof buffer);
        if (n <= 0 && !(n < 0 && errno == EINTR))
            return;
        // The codec still sees the bytes: a command cut in two by the
        // discard would otherwise be read as data.
        if (n > 0 && m_codec)
            m_codec->decode(buffer, int(n), dropped);
        dropped.truncate(0);
    }
}

void LineReader::detach()
{
    {
        QMutexLocker locker(&m_lock);
        m_handle = -1;
    }
    wake();
}

QString device_key(const QString &port_name)
{
    struct stat info {};
    if (::stat(QFile::encodeName(port_name).constData(), &info) != 0)
        return QString();
    return QStringLiteral("%1:%2").arg(quint64(info.st_dev)).arg(quint64(info.st_ino));
}

}  // namespace port_line
