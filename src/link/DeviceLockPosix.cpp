// The device lock on POSIX systems: an exclusive flock() on a descriptor of
// the device itself. Locks of flock() belong to the file (its device and
// inode), whatever name opened it, and bind the superuser too; they end
// with the descriptor, so a program that dies leaves none behind.
#include "link/DeviceLock.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

qintptr DeviceLock::lock_device(const QString &port_name, Result &result)
{
    // Opened without waiting for a carrier and without becoming the
    // process's terminal; the port itself is opened by its own code.
    const int fd = ::open(QFile::encodeName(port_name).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A port in exclusive mode refuses every other opener but the superuser.
        result = errno == EBUSY ? Result::held : Result::unavailable;
        return -1;
    }
    int locked = -1;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked == 0)
        return fd;
    result = errno == EWOULDBLOCK ? Result::held : Result::unavailable;
    ::close(fd);
    return -1;
}

void DeviceLock::unlock_device(qintptr handle)
{
    ::close(int(handle));
}

QString DeviceLock::path_of(const QString &port_name)
{
    if (port_name.isEmpty() || port_name.contains('/'))
        return port_name;
    return QStringLiteral("/dev/") + port_name;
}
