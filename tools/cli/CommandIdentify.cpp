#include "CommandIdentify.h"

#include "CliOutput.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "ModuleConnection.h"
#include "ModuleReport.h"

#include <QCommandLineParser>

int run_identify(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Shows the module's identity, its model name and the version texts of its application and boot loader.");
    command_line::add_connection_options(parser);
    ConnectionOptions options;
    const int parsed = command_line::parse_options_only(parser, "identify", arguments, options);
    if (parsed >= 0)
        return parsed;

    ModuleConnection module(options.port, options.answer_timeout_ms);
    const int connected = module.connect_module();
    if (connected != exit_status::success)
        return module_report::connection_failure(module, connected);
    cli_output::print("identity: " + module.identity());

    QByteArray model;
    QByteArray application;
    QByteArray boot_loader;
    if (!module.query_model(model) || !module.request_info(0x00, application) ||
        !module.request_info(0x01, boot_loader))
        return module_report::unanswered(module);
    module.close();
    cli_output::print("model: " + cli_output::module_text(model));
    cli_output::print("application: " + cli_output::module_text(module_report::version_text(application)));
    cli_output::print("boot loader: " + cli_output::module_text(module_report::version_text(boot_loader)));
    return exit_status::success;
}
