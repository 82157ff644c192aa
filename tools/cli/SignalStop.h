#pragma once

class VxPtl;

// What SIGINT, SIGTERM and SIGHUP do to an update: the first stops the
// update job of every engine being watched at its next safe point (each
// port then reports what its module runs and is logged as usual), and the
// command exits with 128 + that signal. A second SIGINT ends the process at
// once.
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
    // Installs the handlers and starts the thread; once per process.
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
};
