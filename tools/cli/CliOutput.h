#pragma once

#include <QString>

// Text output of the command-line tool, written as UTF-8 whatever the
// locale says, so the module's and the program's Chinese texts come out
// whole.
namespace cli_output {
void print(const QString &line);
void print_error(const QString &line);
bool stdout_is_terminal();
// Lines printed by the calling thread start with `prefix` (a port's name
// while several modules are served at once); empty for none.
void set_thread_prefix(const QString &prefix);
// Keeps the engine's debug lines off the terminal unless asked for them.
void show_debug_lines(bool show);
}  // namespace cli_output
