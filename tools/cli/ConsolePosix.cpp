#include "Console.h"

#include <csignal>

#include <fcntl.h>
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

QString held_open_path(const QByteArray &raw_name)
{
    // Without blocking (a FIFO), and kept open for the rest of the run.
    const int fd = ::open(raw_name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return fd >= 0 ? QStringLiteral("/proc/self/fd/%1").arg(fd) : QString();
}

}  // namespace console
