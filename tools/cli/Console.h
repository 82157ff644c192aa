#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

// The command line's streams as the system has them, one source per system
// (ConsolePosix.cpp, ConsoleWindows.cpp).
namespace console {

// Readies the standard streams once, before the first line: on POSIX a
// closed pipe becomes a failed write instead of SIGPIPE; on Windows the
// console takes UTF-8 (the lines are written as UTF-8 bytes).
void prepare_streams();

// Whether `stream` is a terminal that redraws progress in place (carriage
// return, cursor up, erase to the end of the line). On Windows a console
// whose virtual terminal processing could be switched on; elsewhere the
// progress is printed as plain lines.
bool redraws_in_place(std::FILE *stream);

// The width in columns of the terminal `stream` is (what it says, else
// $COLUMNS, else 80); 0 when it is no terminal.
int columns(std::FILE *stream);

// A name under which the file given as the raw argument `raw_name` stays
// open for the rest of the run, for an argument the system's text encoding
// cannot carry. Empty where every argument arrives as text (Windows) or the
// file cannot be opened.
// Closes a copy of the descriptor `stream` writes to, and returns the error
// that close reports (errno), 0 for none: a file system over the network
// may report a lost write only then.
int close_a_copy(std::FILE *stream);

QString held_open_path(const QByteArray &raw_name);

}  // namespace console
