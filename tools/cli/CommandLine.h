#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// Options every command that talks to a module shares.
struct ConnectionOptions
{
    QString port;
    int answer_timeout_ms = 3000;
    bool verbose = false;
};

namespace command_line {

// How many ports a command talks to. A command that talks to one refuses a
// repeated --port: silently taking the last one could reach the wrong module.
enum class PortUse { single, several };

void add_connection_options(QCommandLineParser &parser);

// Parses `arguments` (the words after the command name). Returns -1 when the
// command should go on, otherwise the exit status (help shown, or an error
// printed with a hint).
int parse(QCommandLineParser &parser, const QString &command, const QStringList &arguments);

// Fills `options`; false (with the message printed) when one is missing or
// bad, or when --port is repeated for a command of one port.
bool read_connection_options(const QCommandLineParser &parser, ConnectionOptions &options,
                             PortUse ports = PortUse::single);

// For commands that take options only: parse, refuse positional arguments and
// read the connection options. Returns -1 when the command should go on,
// otherwise the exit status.
int parse_options_only(QCommandLineParser &parser, const QString &command, const QStringList &arguments,
                       ConnectionOptions &options, PortUse ports = PortUse::single);

// Keeps the raw bytes of the process arguments, for local_path.
void remember_raw_arguments(int argc, char *argv[]);

// A path from the command line, fit for QFile. File names are bytes; a name
// that is not valid in the local encoding (Latin-1 bytes in a UTF-8 locale)
// loses its bytes when decoded into text and would be reported missing. Such
// a file is opened by its raw name once, and reached through its open
// descriptor (/proc/self/fd/N) from then on.
QString local_path(const QString &argument);

// The exit statuses, as the help texts list them.
QString exit_status_help();

}  // namespace command_line
