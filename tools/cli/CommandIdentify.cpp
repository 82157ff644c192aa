#include "CommandIdentify.h"

#include "CliOutput.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "ModuleConnection.h"
#include "ModuleReport.h"

#include "firmware/VersionBlock.h"

#include <QCommandLineParser>
#include <QJsonObject>

int run_identify(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Shows the module's identity, its model name and the version texts of its application and boot loader.");
    command_line::add_connection_options(parser);
    parser.addOption({"json", "Print one JSON object instead of text lines."});
    ConnectionOptions options;
    const int parsed = command_line::parse_options_only(parser, "identify", arguments, options);
    if (parsed >= 0)
        return parsed;

    ModuleConnection module(options.port, options.answer_timeout_ms);
    const int connected = module.connect_module();
    if (connected != exit_status::success)
        return module_report::connection_failure(module, connected);
    QByteArray model;
    QByteArray application;
    QByteArray boot_loader;
    if (!module.query_model(model) || !module.request_info(0x00, application) ||
        !module.request_info(0x01, boot_loader))
        return module_report::unanswered(module);
    module.close();
    if (parser.isSet("json")) {
        cli_output::print_json(QJsonObject{{"port", options.port},
                                           {"identity", module.identity()},
                                           {"model", QString::fromLocal8Bit(model)},
                                           {"application_version", module_report::version_text(application)},
                                           {"boot_loader_version", module_report::version_text(boot_loader)},
                                           {"in_boot_loader", VersionBlock(application).is_boot_loader()}});
        return exit_status::success;
    }
    cli_output::print("identity: " + module.identity());
    cli_output::print("model: " + cli_output::module_text(model));
    cli_output::print("application: " + cli_output::module_text(module_report::version_text(application)));
    cli_output::print("boot loader: " + cli_output::module_text(module_report::version_text(boot_loader)));
    return exit_status::success;
}
