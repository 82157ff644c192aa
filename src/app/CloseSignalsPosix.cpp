// POSIX: the handler only writes the signal's number into a pipe (an
// async-signal-safe call); a socket notifier reads it in the GUI thread.
#include "app/CloseSignals.h"

#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
QSocketNotifier *g_notifier = nullptr;
constexpr int watched_signals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void on_close_signal(int number)
{
    const int saved_errno = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = saved_errno;
}

void set_handler(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : watched_signals)
        sigaction(number, &action, nullptr);
}

}  // namespace

CloseSignals::CloseSignals(QObject *parent)
    : QObject(parent)
{
    if (g_pipe[0] >= 0)
        return;
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning() << "signals cannot be watched: no pipe";
        return;
    }
    g_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(g_notifier, &QSocketNotifier::activated, this, &CloseSignals::take_pending);
    set_handler(on_close_signal);
}

CloseSignals::~CloseSignals()
{
    if (!g_notifier || g_notifier->parent() != this)
        return;
    set_handler(SIG_DFL);
    delete g_notifier;
    g_notifier = nullptr;
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

// A full pipe drops a signal's byte, never blocks the handler: the first
// bytes are enough, since every further signal asks for the same close.
void CloseSignals::take_pending()
{
    char bytes[16];
    ssize_t got = 0;
    while ((got = read(g_pipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < got; ++i)
            Q_EMIT received(int(bytes[i]));
    }
}
