#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// Options every command that talks to a module shares.
struct ConnectionOptions
{
    // Whether the command serves several modules at once: a property of each
    // command, set before the options are read.
    enum class Ports { one, several };
    Ports takes = Ports::one;
    bool port_required = true;  // false where another option names the ports (update --all)

    QString port;       // the port (of a command that takes one)
    QStringList ports;  // every --port in the order given, each once
    int answer_timeout_ms = 3000;
    bool verbose = false;
};

namespace command_line {

// `default_answer_timeout_ms` is what the help text states; the command
// sets the same value in its ConnectionOptions.
void add_connection_options(QCommandLineParser &parser, ConnectionOptions::Ports takes = ConnectionOptions::Ports::one,
                            int default_answer_timeout_ms = 3000, int asks_per_request = 10);

// Parses `arguments` (the words after the command name). Returns -1 when the
// command should go on, otherwise the exit status (help shown, or an error
// printed with a hint).
int parse(QCommandLineParser &parser, const QString &command, const QStringList &arguments);

// Fills `options`; false (with the message printed) when one is missing or
// bad, or when --port is repeated for a command of one port (options.takes):
// silently taking the last one could reach the wrong module.
bool read_connection_options(const QCommandLineParser &parser, ConnectionOptions &options);

// For commands that take options only: parse, refuse positional arguments and
// read the connection options. Returns -1 when the command should go on,
// otherwise the exit status.
int parse_options_only(QCommandLineParser &parser, const QString &command, const QStringList &arguments,
                       ConnectionOptions &options);

// Keeps the raw bytes of the process arguments, for local_path.
void remember_raw_arguments(int argc, char *argv[]);

// A path from the command line, fit for QFile. File names are bytes; a name
// that is not valid in the local encoding (Latin-1 bytes in a UTF-8 locale)
// loses its bytes when decoded into text and would be reported missing. Such
// a file is opened by its raw name once, and reached through its open
// descriptor (/proc/self/fd/N) from then on.
QString local_path(const QString &argument);

// --help-all: a command's --help then prints only its options, under a
// heading that names the command (the manual page lists every command's).
void set_options_only_help(bool on);

}  // namespace command_line
