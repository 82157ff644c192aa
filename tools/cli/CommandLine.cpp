#include "CommandLine.h"

#include "CliOutput.h"
#include "Console.h"
#include "ExitStatus.h"
#include "link/DeviceLock.h"
#include "link/LineAddress.h"
#include "link/ModuleConnection.h"
#include "link/PortLine.h"
#include "link/VxPtl.h"

#include <QFile>
#include <QHash>
#include <QList>

namespace {

// Also stands in for the program's own name at the head of the list given to the parser, which
// skips that first element.
const char *const program_name = "orvanetools-cli";

// The command line's bytes as the system passed them, kept because decoding to QString can lose
// some; local_path searches them.
QList<QByteArray> raw_arguments;
bool options_only_help = false;

// The block of option lines of a help text, under a heading with the
// command's name.
QString options_block(const QString &help, const QString &command)
{
    const int start = help.indexOf(QStringLiteral("\nOptions:\n"));
    if (start < 0)
        return QString();
    const int end = help.indexOf(QStringLiteral("\n\n"), start + 1);
    // The heading searched for is 10 characters long, so the option lines begin at start + 10. The
    // length keeps the newline that ends the last line: with start 100 and end 400, mid(110, 291)
    // takes characters 110 to 400. When no blank line follows, -1 takes the rest.
    return QStringLiteral("Options of %1:\n").arg(command) + help.mid(start + 10, end < 0 ? -1 : end - start - 9);
}

QString command_help(const QCommandLineParser &parser, const QString &command)
{
    QString text = parser.helpText();
    if (options_only_help)
        return options_block(text, command);
    const QString usage = QStringLiteral("Usage: ");
    const int start = text.indexOf(usage);
    if (start >= 0) {
        const int name_end = text.indexOf(' ', start + usage.size());
        text.replace(start, name_end - start, usage + program_name + ' ' + command);
    }
    return text + '\n' + exit_status::help();
}

// What a port's name reaches: the device it opens, or the device server's
// host and TCP port (one line, whichever scheme names it).
QString line_key(const QString &port)
{
    const LineAddress address = LineAddress::parse(port);
    if (address.is_network())
        return QStringLiteral("net:%1:%2").arg(address.host().toLower()).arg(address.port());
    return port_line::device_key(port);
}

// Two conversations on one line would garble each other, so every port must
// reach a line of its own: names are compared by what they open (links
// followed), not by their text.
bool ports_are_distinct(const QStringList &ports)
{
    QHash<QString, QString> name_of_device;
    for (const QString &port : ports) {
        const QString key = line_key(port);
        // An empty key means the device could not be told. Such a port is not looked up or stored,
        // as otherwise all ports of that kind would seem to be one; it is compared by its text
        // alone, through count().
        const QString earlier = key.isEmpty() ? QString() : name_of_device.value(key);
        if (!earlier.isEmpty() || ports.count(port) > 1) {
            // The same name twice gets the short message; two names for one device are both shown,
            // because the user cannot see from the texts that they meet.
            cli_output::print_error(earlier.isEmpty() || earlier == port
                                        ? QStringLiteral("the port %1 is given twice").arg(port)
                                        : QStringLiteral("%1 and %2 are one port, given twice").arg(earlier, port));
            return false;
        }
        if (!key.isEmpty())
            name_of_device.insert(key, port);
    }
    return true;
}

}  // namespace

namespace command_line {

void set_options_only_help(bool on)
{
    options_only_help = on;
}

void add_connection_options(QCommandLineParser &parser, ConnectionOptions::Ports takes, int default_answer_timeout_ms,
                            int asks_per_request)
{
    parser.addOption({"port",
                      takes == ConnectionOptions::Ports::several
                          ? "Serial port of a module, e.g. /dev/ttyUSB0 (115200 8N1), or a serial device server's "
                            "tcp://HOST:PORT or rfc2217://HOST:PORT; repeat it for several "
                            "modules, which are served at once."
                          : "Serial port of the module, e.g. /dev/ttyUSB0 (115200 8N1), or a serial device "
                            "server's tcp://HOST:PORT (raw) or rfc2217://HOST:PORT (Telnet, RFC 2217).",
                      "PORT"});
    parser.addOption({"answer-timeout",
                      QStringLiteral("How long to wait for each answer of the module, in ms (default %1). "
                                     "A request goes out again after each unanswered wait, %2 times at most.")
                          .arg(default_answer_timeout_ms)
                          .arg(asks_per_request),
                      "MS"});
    parser.addOption({"verbose", "Show the protocol's debug lines on stderr."});
    parser.addOption({"slow-start",
                      QStringLiteral("The module may still be powering up: give its first answer the full waits "
                                     "instead of about a second (%1 ms, asked %2 times), after which a port where "
                                     "nothing answers is given up.")
                          .arg(ModuleConnection::first_question_answer_ms)
                          .arg(ModuleConnection::first_question_asks)});
}

int parse(QCommandLineParser &parser, const QString &command, const QStringList &arguments)
{
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    parser.addOption(help);
    // Taken off the line before the command sees it (main), listed here so
    // every command's help and completion name it.
    parser.addOption({"lang", "Language of the texts: zh or en (default: the locale's, English for an en "
                              "locale, otherwise Chinese). May stand anywhere on the line.",
                      "zh|en"});
    if (!parser.parse(QStringList{program_name} + arguments)) {
        cli_output::print_error(parser.errorText());
        cli_output::print_hint(QStringLiteral("Try '%1 %2 --help'.").arg(program_name, command));
        return exit_status::usage;
    }
    if (parser.isSet(help)) {
        cli_output::print(command_help(parser, command));
        return exit_status::success;
    }
    return -1;
}

bool read_connection_options(const QCommandLineParser &parser, ConnectionOptions &options)
{
    if (options.takes == ConnectionOptions::Ports::one && parser.values("port").size() > 1) {
        cli_output::print_error("--port is given more than once; this command talks to one port");
        return false;
    }
    options.ports = parser.values("port");
    // A bare name (ttyS0, as the system lists its ports) is the device
    // /dev/NAME, as the serial port opens it: one name for one port.
    for (QString &port : options.ports)
        if (!LineAddress::names_network_line(port))
            port = DeviceLock::path_of(port);
    options.port = options.ports.value(0);
    if (options.port.isEmpty() && options.port_required) {
        cli_output::print_error("missing --port PORT");
        return false;
    }
    for (const QString &port : options.ports) {
        const LineAddress address = LineAddress::parse(port);
        if (!address.valid()) {
            cli_output::print_error(address.error_text());
            return false;
        }
    }
    if (options.takes == ConnectionOptions::Ports::several && !ports_are_distinct(options.ports))
        return false;
    if (parser.isSet("answer-timeout")) {
        bool ok = false;
        options.answer_timeout_ms = parser.value("answer-timeout").toInt(&ok);
        if (!ok || options.answer_timeout_ms <= 0) {
            cli_output::print_error("--answer-timeout needs a positive number of milliseconds");
            return false;
        }
    }
    options.verbose = parser.isSet("verbose");
    ModuleConnection::wait_for_powering_up(parser.isSet("slow-start"));
    cli_output::show_debug_lines(options.verbose);
    return true;
}

// Keeps parse's convention: -1 to go on, otherwise the exit status to return.
int parse_options_only(QCommandLineParser &parser, const QString &command, const QStringList &arguments,
                       ConnectionOptions &options)
{
    const int parsed = parse(parser, command, arguments);
    if (parsed >= 0)
        return parsed;
    if (!parser.positionalArguments().isEmpty()) {
        cli_output::print_error(command + " takes no arguments besides its options");
        return exit_status::usage;
    }
    return read_connection_options(parser, options) ? -1 : exit_status::usage;
}

// Has to run before local_path is used; without it the list is empty and an undecodable name is
// returned as it came. The bytes are copied, so argv may change later.
void remember_raw_arguments(int argc, char *argv[])
{
    raw_arguments.clear();
    for (int i = 0; i < argc; ++i)
        raw_arguments.append(QByteArray(argv[i]));
}

QString local_path(const QString &argument)
{
    if (QFile::decodeName(QFile::encodeName(argument)) == argument && !argument.contains(QChar::ReplacementCharacter))
        return argument;
    for (const QByteArray &raw : raw_arguments) {
        if (QFile::decodeName(raw) != argument)
            continue;
        const QString held = console::held_open_path(raw);
        if (!held.isEmpty())
            return held;
    }
    return argument;
}

}  // namespace command_line
