#include "CliCommand.h"
#include "CliOutput.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "SignalStop.h"
#include "i18n/UiLanguage.h"

#include <OrvaneVersion.h>

#include <QCoreApplication>
#include <QJsonObject>

namespace {

QString overview()
{
    QString text = QStringLiteral(
        "Usage: orvanetools-cli COMMAND [options]\n"
        "Service tool for remote-IO modules on a serial port (115200 8N1).\n\n"
        "Commands:\n");
    for (const CliCommand &command : cli_commands())
        text += QStringLiteral("  %1  %2\n").arg(QString::fromLatin1(command.name).leftJustified(10), command.summary);
    text += QStringLiteral("\nOptions every command takes:\n"
                           "  --lang <zh|en>  Language of the texts (default: the locale's, English for an en "
                           "locale, otherwise Chinese); may stand anywhere on the line.\n"
                           "  --json          Print the result as one JSON document on stdout; every other line "
                           "goes to stderr.\n"
                           "  -h, --help      Show the command's options.\n"
                           "\n'orvanetools-cli COMMAND --help' shows a command's options, 'orvanetools-cli --help-all' "
                           "those of every command, 'orvanetools-cli --version' the version.\n\n");
    text += exit_status::help();
    return text;
}

// The overview, then every command's options (the manual page's source).
void print_every_command_help()
{
    cli_output::print(overview());
    command_line::set_options_only_help(true);
    for (const CliCommand &command : cli_commands())
        command.run({QStringLiteral("--help")});
    command_line::set_options_only_help(false);
}

// With --json, stdout holds exactly one document whatever happens: a command
// that ends before it printed its own (a bad option, a port that cannot be
// opened) leaves its status and why.
int run_command(const CliCommand &command, const QStringList &arguments)
{
    const bool json = command.json_document && arguments.contains(QStringLiteral("--json"));
    cli_output::use_json_output(json);
    int status = command.run(arguments);
    // A command that a signal stopped says so, whatever its ports ended with.
    if (SignalStop::signal_number() != 0)
        status = SignalStop::exit_status();
    if (json && !cli_output::json_printed()) {
        const QString why = cli_output::last_error();
        cli_output::print_json(QJsonObject{
            {"result", status},
            {"result_text", why.isEmpty() ? exit_status::text(status) : why}});
    }
    return status;
}

// The command line after --lang is taken off: the command's status.
int run_words(QStringList arguments)
{
    // --json, like --lang, may stand before the command.
    if (arguments.size() > 1 && arguments.first() == QLatin1String("--json"))
        arguments.move(0, 1);
    if (arguments.isEmpty()) {
        // No command is a bad command line: the overview goes where errors go.
        cli_output::print_error(overview());
        return exit_status::usage;
    }
    const QString name = arguments.takeFirst();
    if (name == "--help" || name == "-h" || name == "help") {
        cli_output::print(overview());
        return exit_status::success;
    }
    if (name == "--help-all") {
        print_every_command_help();
        return exit_status::success;
    }
    if (name == "--version" || name == "-v") {
        cli_output::print(QStringLiteral("orvanetools-cli %1").arg(QCoreApplication::applicationVersion()));
        return exit_status::success;
    }
    for (const CliCommand &command : cli_commands())
        if (name == QLatin1String(command.name))
            return run_command(command, arguments);
    cli_output::print_error(QStringLiteral("unknown command '%1'; 'orvanetools-cli --help' lists them").arg(name));
    return exit_status::usage;
}

}  // namespace

int main(int argc, char *argv[])
{
    // First of all, before any descriptor is opened: a signal stops the
    // command at a safe point, and each port says what its module runs.
    SignalStop::install();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("orvanetools-cli");
    QCoreApplication::setApplicationVersion(QString::fromLatin1(orvane_version));
    cli_output::show_debug_lines(false);
    cli_output::ignore_broken_pipes();
    command_line::remember_raw_arguments(argc, argv);

    QStringList arguments = app.arguments().mid(1);
    // --lang is taken wherever it stands, before the command sees its words.
    const QString language = UiLanguage::option_value(arguments);
    if (arguments.contains(QStringLiteral("--lang")) && !UiLanguage::is_known(language)) {
        cli_output::print_error(QStringLiteral("--lang takes zh or en"));
        return exit_status::usage;
    }
    UiLanguage::install(app, UiLanguage::choose(language));
    return cli_output::finish_output(run_words(UiLanguage::without_option(arguments)));
}
