/*
 * Implements the console functions with POSIX calls on the stream's file descriptor; apart from
 * the ignored SIGPIPE and the descriptor held_open_path leaves open, they keep no state between
 * calls.
 */
#include "Console.h"

#include <QtGlobal>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace console {

void prepare_streams()
{
    std::signal(SIGPIPE, SIG_IGN);
}

bool redraws_in_place(std::FILE *stream)
{
    return isatty(fileno(stream)) == 1;
}

int columns(std::FILE *stream)
{
    const int fd = fileno(stream);
    if (isatty(fd) != 1)
        return 0;
    struct winsize size {};
    // A terminal may report 0 columns; that falls through to COLUMNS, and an unset, unreadable or
    // non-positive COLUMNS to 80.
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    bool ok = false;
    const int given = qEnvironmentVariableIntValue("COLUMNS", &ok);
    return ok && given > 0 ? given : 80;
}

int close_a_copy(std::FILE *stream)
{
    const int fd = fileno(stream);
    // Closing a duplicate leaves the stream itself open and usable. errno is read only when that
    // close failed, since otherwise it may hold an older error.
    const int copy = fd >= 0 ? ::dup(fd) : -1;
    return copy >= 0 && ::close(copy) != 0 ? errno : 0;
}

QString held_open_path(const QByteArray &raw_name)
{
    // Without blocking (a FIFO), and kept open for the rest of the run.
    const int fd = ::open(raw_name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // The path names the open descriptor, so descriptor 5 gives /proc/self/fd/5; closing it would
    // make the path useless.
    return fd >= 0 ? QStringLiteral("/proc/self/fd/%1").arg(fd) : QString();
}

}  // namespace console
