/*
 * Checks a config command line completely before any module is contacted, then hands the work to
 * one of three places. run_config parses the words, read_action picks the action and its file, and
 * options_fit_action rejects options that do not go with it. show reads a single module and prints
 * it, save goes to saved_configuration, and set, restore and load become a ConfigJob run over the
 * ports. The job only borrows the parser, from which the values for the adapters are read later.
 */
#include "CommandConfig.h"

#include "CliOutput.h"
#include "CommandLine.h"
#include "ConfigJob.h"
#include "ConfigParameters.h"
#include "ExitStatus.h"
#include "PortBatch.h"
#include "SavedConfiguration.h"

#include "iomodule/ParameterCommand.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QJsonObject>

namespace {

int show(const ConnectionOptions &options, bool json)
{
    // The parser accepts several ports for every config action, so the limit to one has to be
    // enforced here.
    if (options.ports.size() > 1) {
        cli_output::print_error("config show takes one --port");
        return exit_status::usage;
    }
    QJsonObject configuration;
    const int status = saved_configuration::read_module(options.port, options.answer_timeout_ms, configuration);
    if (status != exit_status::success)
        return status;
    // JSON output prints the object as it was read; the plain listing first turns it into the list
    // of parameter values.
    if (json) {
        cli_output::print_json(configuration);
        return status;
    }
    QString problem;
    config_parameters::print(config_parameters::values_of(configuration, problem));
    return status;
}

// The action and its file from the words after "config"; false with the
// message printed when they do not fit.
bool read_action(const QStringList &words, QString &action, QString &file)
{
    // value() gives an empty text for a missing word, so a bare "config" falls through to the
    // message below instead of reading past the list.
    action = words.value(0);
    file = words.value(1);
    const bool known = QStringList({"show", "set", "restore", "save", "load"}).contains(action);
    // The word count is exact: load takes its name and one file, the others only their name, so
    // "config save x" is refused rather than its extra word ignored.
    if (known && words.size() == (action == "load" ? 2 : 1))
        return true;
    cli_output::print_error(action == "load" ? QStringLiteral("config load needs one FILE")
                                             : QStringLiteral("config needs one action: show, set, restore, save or load"));
    return false;
}

// Which options belong to which action; false with the message printed.
bool options_fit_action(const QCommandLineParser &parser, const QString &action)
{
    // A scratch list with one empty slot for each parameter: overlay_options fills it, but only
    // its return value, whether any parameter option was given, is used here.
    QStringList given;
    for (int i = 0; i < ParameterCommand::parameter_count; ++i)
        given.append(QString());
    const bool parameters_given = config_parameters::overlay_options(parser, given);
    if (action != "set" && parameters_given) {
        cli_output::print_error("parameter options belong to config set");
        return false;
    }
    // --ip-from is no parameter option in this check but gives set something to change, so it is
    // enough on its own.
    if (action == "set" && !parameters_given && !parser.isSet("ip-from")) {
        cli_output::print_error("config set needs at least one parameter option (see --help)");
        return false;
    }
    if (parser.isSet("ip-from") && action != "set" && action != "load") {
        cli_output::print_error("--ip-from belongs to config set and load");
        return false;
    }
    // Both would decide the address of the same port, so neither is given precedence.
    if (parser.isSet("ip") && parser.isSet("ip-from")) {
        cli_output::print_error("--ip and --ip-from exclude each other");
        return false;
    }
    if (parser.isSet("to") && action != "save") {
        cli_output::print_error("--to belongs to config save");
        return false;
    }
    // show and save leave the adapters as they are, so the options of a batch run are refused for
    // them.
    const bool changes = action == "set" || action == "restore" || action == "load";
    for (const char *option : {"dry-run", "jobs", "quiet"})
        if (parser.isSet(option) && !changes) {
            cli_output::print_error(QStringLiteral("--%1 belongs to config set, restore and load").arg(option));
            return false;
        }
    return true;
}

}  // namespace

int run_config(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Shows, changes, saves or loads an adapter's network and mapping parameters, or restores its factory "
        "settings.\n"
        "  show        print the eight parameters\n"
        "  set         change the parameters given as options (the others keep their values)\n"
        "  restore     restore the factory settings\n"
        "  save        write each adapter's identity, model and parameters as JSON (the object of show --json;\n"
        "              an array of them for several ports) to --to FILE or stdout\n"
        "  load FILE   apply a saved configuration (one object for every port, or one for each port:\n"
        "              by identity when the file names them, else in order) with the checks of set;\n"
        "              nothing is sent when one fails\n"
        "set, restore and load serve several adapters at once (one --port each); a table closes such a run, "
        "and the exit status is that of the first port, in the order given, that failed."
        "\nExit status 13: the module (or a saved configuration) is not of the kind this command serves."
        "\nExit status 14: the module refused the command (" + QCoreApplication::translate("AdapterAccess", "配置失败,请重试!") + ").");
    command_line::add_connection_options(parser, ConnectionOptions::Ports::several);
    config_parameters::add_options(parser);
    parser.addOption({"ip-from", "set and load: give the ports consecutive IP addresses from this one on, in the "
                                 "order given; refused before anything is sent when the range passes .254 or "
                                 "leaves an adapter's subnet.",
                      "ADDRESS"});
    parser.addOption({"to", "save: write to FILE instead of stdout.", "FILE"});
    PortBatch::add_options(parser, true);
    parser.addPositionalArgument("action", "show, set, restore, save or load FILE");
    const int parsed = command_line::parse(parser, "config", arguments);
    if (parsed >= 0)
        return parsed;
    QString action;
    QString file;
    // The order matters: options are judged only for a known action with the right number of
    // words, so a wrong command line gets one message.
    if (!read_action(parser.positionalArguments(), action, file) || !options_fit_action(parser, action))
        return exit_status::usage;
    ConnectionOptions options;
    // Must be set before read_connection_options, which receives this object and has to know that
    // several ports are allowed.
    options.takes = ConnectionOptions::Ports::several;
    PortBatch::Options batch_options;
    if (!command_line::read_connection_options(parser, options) || !PortBatch::read_options(parser, batch_options))
        return exit_status::usage;

    // show and save return here, so the job below only ever sees set, restore or load.
    if (action == "show")
        return show(options, parser.isSet("json"));
    if (action == "save")
        return saved_configuration::save(options, parser.value("to"));
    ConfigJob job;
    job.action = action;
    // The job keeps a pointer, not a copy; the parser is a local of this function and so outlives
    // the run.
    job.parser = &parser;
    job.answer_timeout_ms = options.answer_timeout_ms;
    if (action == "load") {
        // The file is loaded with the number of ports before the job starts, so an unusable one
        // ends the command while no adapter has been touched.
        const int status = saved_configuration::load(file, options.ports.size(), job.loaded);
        if (status != exit_status::success)
            return status;
        job.load_file = file;
    }
    return job.run(options.ports, batch_options);
}
