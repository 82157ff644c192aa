#pragma once

#include <QString>

class ModuleConnection;
class VxPtl;

// What SIGINT, SIGTERM and SIGHUP do to a command: the first stops the
// update job of every engine being watched at its next safe point, and no
// connection sends another request (each port then reports what its module
// runs and is logged as usual); the command exits with 128 + that signal.
// A second one ends every engine's waits at once, and each port still
// reports and is logged, with what is known of its module. A third ends
// the process at once.
//
// On POSIX the handler only notes the signal and writes a byte to a pipe
// (both are async-signal-safe); a thread of its own reads the pipe and asks
// the engines to stop, whatever the other threads are doing. On Windows
// Ctrl-C and Ctrl-Break count as SIGINT, closing the console window (or
// logging off) as SIGHUP; the system calls the handler in a thread of its
// own, which stops the engines itself.
class SignalStop
{
public:
    // Installs the handlers and starts the thread; once per process, before
    // anything else opens a descriptor (closed standard descriptors are
    // given /dev/null first).
    static void install();
    // The first of the three signals that came, 0 while none did.
    static int signal_number();
    // The exit status a signalled command ends with: 128 + signal_number().
    static int exit_status();

    // An engine whose job the next signal stops (a signal that came before
    // stops it at once). Unwatch it before it is destroyed.
    static void watch(VxPtl *engine);
    static void unwatch(VxPtl *engine);

    // Asks every watched engine's job to stop at its next safe point; the
    // system's part calls it once the first stop request has come (never
    // from a signal handler).
    static void stop_watched_engines();
    // Ends every watched engine's waits at once (the second request).
    static void end_watched_waits();
    // What the first and the second request print.
    static QString first_stop_text();
    static QString second_stop_text();

    // The connection's engine is watched, and the connection's own waits
    // end, by the signals; set before connect_module.
    static void stop_with_signals(ModuleConnection &module);
};
