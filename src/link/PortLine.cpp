#include "link/PortLine.h"

#include <QDebug>
#include <QFile>
#include <QMutexLocker>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace port_line {

#ifdef Q_OS_UNIX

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

bool write_all(qintptr handle, const QByteArray &bytes, const QDeadlineTimer &deadline,
               const std::function<bool()> &keep_waiting)
{
    const int line_fd = int(handle);
    const char *data = bytes.constData();
    size_t left = size_t(bytes.size());
    while (line_fd >= 0 && left > 0) {
        const ssize_t written = ::write(line_fd, data, left);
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
            qDebug().noquote() << "write failed:" << std::strerror(errno);
            return false;
        }
    }
    return left == 0;
}

LineReader::LineReader(qintptr handle)
    : m_handle(handle)
{
    int ends[2];
    if (handle < 0 || ::pipe(ends) != 0)
        return;
    m_wake_read = ends[0];
    m_wake_write = ends[1];
    m_usable = make_nonblocking(m_wake_read) && make_nonblocking(m_wake_write);
}

LineReader::~LineReader()
{
    if (m_wake_read >= 0)
        ::close(m_wake_read);
    if (m_wake_write >= 0)
        ::close(m_wake_write);
}

void LineReader::wake()
{
    // One byte in the pipe is enough to end a wait; the flag spares the
    // system call when one is already there.
    if (m_wake_pending.exchange(true))
        return;
    const char byte = 1;
    while (::write(m_wake_write, &byte, 1) < 0 && errno == EINTR) {
    }
}

void LineReader::drain_wakes()
{
    m_wake_pending.store(false);
    char bytes[64];
    for (;;) {
        const ssize_t n = ::read(m_wake_read, bytes, sizeof bytes);
        if (n <= 0 && !(n < 0 && errno == EINTR))
            return;
    }
}

void LineReader::clear_stale_wake()
{
    if (m_wake_pending.load())
        drain_wakes();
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
            return wait_without_line(poll_timeout(deadline));
        pollfd watched[2] = {{line_fd, POLLIN, 0}, {m_wake_read, POLLIN, 0}};
        const int ready = ::poll(watched, 2, poll_timeout(deadline));
        if (ready < 0 && errno != EINTR) {
            QMutexLocker locker(&m_lock);
            m_failure_text = QString::fromLocal8Bit(std::strerror(errno));
            return Result::failed;
        }
        if (watched[1].revents != 0) {
            drain_wakes();
            return Result::woken;
        }
        if (watched[0].revents != 0) {
            const Result result = read_once(out, watched[0].revents);
            if (result != Result::timed_out)
                return result;
        }
        if (deadline.hasExpired())
            return Result::timed_out;
    }
}

// timed_out here means the read brought nothing and the wait goes on.
LineReader::Result LineReader::read_once(QByteArray &out, short events)
{
    QMutexLocker locker(&m_lock);
    if (m_handle < 0)
        return Result::woken;  // detached during the wait: nothing more is read
    if (events & POLLNVAL) {
        m_failure_text = QStringLiteral("the port's descriptor is not open");
        return Result::failed;
    }
    char buffer[max_read_bytes];
    for (;;) {
        const ssize_t n = ::read(int(m_handle), buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, int(n));
            return Result::bytes;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return Result::timed_out;
        if (n == 0 && !(events & (POLLHUP | POLLERR)))
            return Result::timed_out;  // a raw line with nothing to read says 0
        m_failure_text = n == 0 ? QStringLiteral("the line was hung up")
                                : QString::fromLocal8Bit(std::strerror(errno));
        return Result::failed;
    }
}

LineReader::Result LineReader::wait_without_line(int timeout_ms)
{
    pollfd wake{m_wake_read, POLLIN, 0};
    if (::poll(&wake, 1, timeout_ms) > 0) {
        drain_wakes();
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
    for (int i = 0; i < max_discard_reads; ++i) {
        const ssize_t n = ::read(int(m_handle), buffer, sizeof buffer);
        if (n <= 0 && !(n < 0 && errno == EINTR))
            return;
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

QString LineReader::failure_text() const
{
    QMutexLocker locker(&m_lock);
    return m_failure_text;
}

#else

bool direct_writes_supported()
{
    return false;
}

bool write_all(qintptr, const QByteArray &, const QDeadlineTimer &, const std::function<bool()> &)
{
    return false;
}

LineReader::LineReader(qintptr) {}
LineReader::~LineReader() = default;
void LineReader::wake() {}
void LineReader::clear_stale_wake() {}
LineReader::Result LineReader::wait_and_read(QByteArray &, int)
{
    return Result::failed;
}
LineReader::Result LineReader::read_once(QByteArray &, short)
{
    return Result::failed;
}
LineReader::Result LineReader::wait_without_line(int)
{
    return Result::failed;
}
void LineReader::drain_wakes() {}
void LineReader::discard_pending_input() {}
void LineReader::detach() {}
QString LineReader::failure_text() const
{
    return {};
}

#endif

QString device_key(const QString &port_name)
{
    struct stat info {};
    if (::stat(QFile::encodeName(port_name).constData(), &info) != 0)
        return QString();
    return QStringLiteral("%1:%2").arg(quint64(info.st_dev)).arg(quint64(info.st_ino));
}

}  // namespace port_line
