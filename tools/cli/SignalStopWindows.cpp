// How a stop request arrives on Windows: a console control event. Ctrl-C and
// Ctrl-Break count as SIGINT, closing the console window, logging off and
// shutting down as SIGHUP (what closing a terminal sends on POSIX), so the
// exit statuses are those of the POSIX command line.
#include "SignalStop.h"

#include "CliOutput.h"
#include "ExitStatus.h"

#include <atomic>
#include <cstdlib>

#include <windows.h>

namespace {

constexpr int interrupt_number = 2;  // SIGINT
constexpr int hang_up_number = 1;    // SIGHUP
// Windows ends a program this long after a close event at the latest; the
// handler holds the event for as long, so the ports reach their safe point.
constexpr DWORD close_grace_ms = 10000;

std::atomic<int> g_signal{0};
std::atomic<bool> g_installed{false};

int signal_of(DWORD event)
{
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? interrupt_number : hang_up_number;
}

// Runs in a thread the system starts for each event.
BOOL WINAPI on_console_event(DWORD event)
{
    const int number = signal_of(event);
    int expected = 0;
    if (!g_signal.compare_exchange_strong(expected, number)) {
        // Asked twice: the user will not wait for the safe point.
        if (number == interrupt_number)
            std::_Exit(exit_status::signalled_base + interrupt_number);
        return TRUE;
    }
    SignalStop::stop_watched_engines();
    cli_output::print_error(QStringLiteral("stopping at the next safe point; Ctrl-C again ends at once"));
    // Returning from a close event ends the process at once; waiting lets
    // the program end itself (its exit ends this thread too).
    if (number == hang_up_number)
        Sleep(close_grace_ms);
    return TRUE;
}

}  // namespace

void SignalStop::install()
{
    if (g_installed.exchange(true))
        return;
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

int SignalStop::signal_number()
{
    return g_signal.load();
}
