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
class QJsonValue;

namespace cli_output {
// A line for the reader. While JSON output is on it goes to stderr, so that
// stdout holds nothing but the one JSON document.
void print(const QString &line);
void print_error(const QString &line);
// Bytes as they are, for output redrawn in place (the progress bar).
void write_stdout(const QByteArray &bytes);
bool stdout_is_terminal();
// Progress redrawn in place: on stdout, or on stderr while JSON output is
// on; and whether that stream is a terminal.
void write_progress(const QByteArray &bytes);
// A terminal that can move its cursor (not TERM=dumb).
bool progress_is_terminal();
// The columns of the progress stream's terminal (80 when it tells none);
// 0 when it is no terminal (a file or a pipe gets every line whole).
int progress_columns();
// The columns a table on stdout must fit; 0 when stdout is no terminal
// (a file or a pipe gets every cell whole).
int table_columns();
// Lines printed by the calling thread start with `prefix` (a port's name
// while several modules are served at once); empty for none.
void set_thread_prefix(const QString &prefix);
// Lines printed by the calling thread are dropped (--quiet: only the
// closing table, which the main thread prints).
void set_thread_quiet(bool quiet);
// Keeps the engine's debug lines off the terminal unless asked for them.
void show_debug_lines(bool show);
// A closed pipe is a failed write, not the end of the process; the
// console takes the lines' UTF-8 (see console::prepare_streams).
void ignore_broken_pipes();
// The command's exit status once its output is out: a standard output that
// lost bytes (a full disk, a failed device; not a reader that has gone) is
// said on stderr and turns a success into exit_status::output_failed.
int finish_output(int status);

// JSON output (--json): print() goes to stderr from now on and stdout is
// kept for the document of print_json.
void use_json_output(bool on);
bool json_output();
// The command's JSON document, compact, on one line of stdout.
void print_json(const QJsonValue &document);
// Whether print_json has written the document (a command ended early
// still owes its reader one).
bool json_printed();
// A line on stderr after an error, saying what to do next; the error
// stays the one last_error() gives.
void print_hint(const QString &line);
// The last line print_error wrote (without a thread's prefix), for the
// document of a command that ended before it printed its own.
QString last_error();

// A text that came from the module or from an image file, fit to print:
// control characters are shown as \xHH and the bidirectional controls and
// line separators as \uHHHH, so bytes such as ESC ] 2 ; ... BEL cannot
// retitle or clear the user's terminal, nor U+202E turn a line around.
// Every line print() and print_error() write goes through the same step
// (their own line breaks kept), so no module text reaches the terminal raw.
QString module_text(const QString &text);
// A JSON document's text with the characters JSON leaves raw (the C1 and
// bidirectional controls, the line separators) as \u escapes.
QByteArray json_text(const QByteArray &json);
QString module_text(const QByteArray &local_8bit);
}  // namespace cli_output
