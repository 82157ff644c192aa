#include "link/PortLine.h"

#include <QDebug>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <unistd.h>
#endif

namespace port_line {

#ifdef Q_OS_UNIX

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
            // The event loop hears of the failure from the port itself.
            qDebug().noquote() << "write failed:" << std::strerror(errno);
            return false;
        }
    }
    return left == 0;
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

#endif

}  // namespace port_line
