// How a stop request arrives on POSIX: SIGINT, SIGTERM or SIGHUP.
#include "SignalStop.h"

#include "CliOutput.h"
#include "ExitStatus.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <pthread.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<int> g_signal{0};
std::atomic<int> g_signals_taken{0};
int g_pipe[2] = {-1, -1};
// A third signal ends the process at once: the user will not wait at all.
constexpr int signals_before_exit = 2;

extern "C" void on_signal(int number)
{
    int none = 0;
    g_signal.compare_exchange_strong(none, number);
    if (g_signals_taken.fetch_add(1) >= signals_before_exit)
        _exit(exit_status::signalled_base + g_signal.load());
    const int saved_errno = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = saved_errno;
}

bool read_signal_byte()
{
    char byte = 0;
    for (;;) {
        const ssize_t got = read(g_pipe[0], &byte, 1);
        if (got == 1)
            return true;
        if (got < 0 && errno == EINTR)
            continue;
        return false;
    }
}

// Waits for the handler's bytes and acts on them; runs until the process ends.
void watch_pipe()
{
    if (!read_signal_byte())
        return;
    SignalStop::stop_watched_engines();
    cli_output::print_error(SignalStop::first_stop_text());
    if (!read_signal_byte())
        return;
    SignalStop::end_watched_waits();
    cli_output::print_error(SignalStop::second_stop_text());
}

// A standard descriptor that is closed gets /dev/null, or the next
// descriptor opened (the signal pipe, a port) would take its number and a
// line printed would land in it.
void fill_standard_descriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

// A descriptor of the pipe above the standard three, whatever happened to them.
int above_standard(int fd)
{
    if (fd > 2)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

}  // namespace

void SignalStop::install()
{
    if (g_pipe[0] >= 0)
        return;
    fill_standard_descriptors();
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0)
        return;
    g_pipe[0] = above_standard(ends[0]);
    g_pipe[1] = above_standard(ends[1]);
    // A detached thread of the system's own: std::thread hands the new
    // thread a state object on the heap, which a program ending at once
    // (a refused command line) may leave unreached, seen as a leak.
    pthread_t watcher;
    if (pthread_create(&watcher, nullptr, [](void *) -> void * { watch_pipe(); return nullptr; }, nullptr) == 0)
        pthread_detach(watcher);
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGINT, SIGTERM, SIGHUP})
        sigaction(number, &action, nullptr);
}

int SignalStop::signal_number()
{
    return g_signal.load();
}
