#pragma once

#include <QByteArray>
#include <QString>

// Text output of the command-line tool, written as UTF-8 whatever the
// locale says, so the module's and the program's Chinese texts come out
// whole.
//
// A stream whose reader has gone (`... | head -3`) only stops the printing
// to it: the write fails with EPIPE instead of killing the process (SIGPIPE
// is ignored, see ignore_broken_pipes), so a running update goes on to its
// end and the exit status still tells how it went.
namespace cli_output {
void print(const QString &line);
void print_error(const QString &line);
// Bytes as they are, for output redrawn in place (the progress bar).
void write_stdout(const QByteArray &bytes);
bool stdout_is_terminal();
// Lines printed by the calling thread start with `prefix` (a port's name
// while several modules are served at once); empty for none.
void set_thread_prefix(const QString &prefix);
// Keeps the engine's debug lines off the terminal unless asked for them.
void show_debug_lines(bool show);
// A closed pipe is a failed write, not the end of the process.
void ignore_broken_pipes();

// A text that came from the module or from an image file, fit to print:
// control characters are shown as \xHH, so bytes such as ESC ] 2 ; ... BEL
// cannot retitle or clear the user's terminal. JSON output needs no such
// step: JSON escapes them itself.
QString module_text(const QString &text);
QString module_text(const QByteArray &local_8bit);
}  // namespace cli_output
