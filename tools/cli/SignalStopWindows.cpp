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
std::atomic<int> g_interrupts_again{0};  // Ctrl-C after the first request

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
        if (number != interrupt_number)
            return TRUE;
        // A third Ctrl-C: the user will not wait at all.
        if (g_interrupts_again.fetch_add(1) >= 1)
            std::_Exit(exit_status::signalled_base + interrupt_number);
        SignalStop::end_watched_waits();
        cli_output::print_error(SignalStop::second_stop_text());
        return TRUE;
    }
    SignalStop::stop_watched_engines();
    cli_output::print_error(SignalStop::first_stop_text());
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
