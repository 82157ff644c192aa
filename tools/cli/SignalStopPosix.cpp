// How a stop request arrives on POSIX: SIGINT, SIGTERM or SIGHUP.
#include "SignalStop.h"

#include "CliOutput.h"
#include "ExitStatus.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<int> g_signal{0};
int g_pipe[2] = {-1, -1};

extern "C" void on_signal(int number)
{
    int expected = 0;
    if (!g_signal.compare_exchange_strong(expected, number)) {
        // Asked twice: the user will not wait for the safe point.
        if (number == SIGINT)
            _exit(exit_status::signalled_base + SIGINT);
        return;
    }
    const int saved_errno = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = saved_errno;
}

// Waits for the handler's byte, then stops the engines; runs until the
// process ends.
void watch_pipe()
{
    char byte = 0;
    for (;;) {
        const ssize_t got = read(g_pipe[0], &byte, 1);
        if (got == 1)
            break;
        if (got < 0 && errno == EINTR)
            continue;
        return;
    }
    SignalStop::stop_watched_engines();
    cli_output::print_error(QStringLiteral("stopping at the next safe point; SIGINT again ends at once"));
}

}  // namespace

void SignalStop::install()
{
    if (g_pipe[0] >= 0 || pipe2(g_pipe, O_CLOEXEC) != 0)
        return;
    std::thread(watch_pipe).detach();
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
