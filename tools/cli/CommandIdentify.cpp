#include "CommandIdentify.h"

#include "CliOutput.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "ModuleReport.h"
#include "SignalStop.h"
#include "firmware/ProtocolCodes.h"
#include "firmware/VersionBlock.h"
#include "link/ModuleConnection.h"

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
    SignalStop::stop_with_signals(module);
    const int connected = module.connect_module();
    if (connected != exit_status::success)
        return module_report::connection_failure(module, connected);

    // The version query is answered by whatever runs: a module held in its
    // boot loader (a cut-off update) answers it from there, and tells its
    // model when it knows the identification (asked once).
    QByteArray running;
    if (!module.request_info(protocol::query_application_info, running))
        return module_report::unanswered(module);
    const bool in_boot_loader = VersionBlock(running).is_boot_loader();
    QByteArray model;
    QByteArray boot_loader;
    const bool model_told = module.query_model(model, in_boot_loader);
    if ((!in_boot_loader && !model_told) || !module.request_info(protocol::query_boot_info, boot_loader))
        return module_report::unanswered(module);
    module.close();
    if (parser.isSet("json")) {
        cli_output::print_json(QJsonObject{{"port", options.port},
                                           {"identity", module.identity()},
                                           {"model", model_told ? QJsonValue(QString::fromLocal8Bit(model)) : QJsonValue()},
                                           {"application_version",
                                            in_boot_loader ? QJsonValue() : module_report::version_text(running)},
                                           {"boot_loader_version", module_report::version_text(boot_loader)},
                                           {"in_boot_loader", in_boot_loader}});
        return exit_status::success;
    }
    cli_output::print("identity: " + module.identity());
    const QString running_text = cli_output::module_text(module_report::version_text(running));
    if (in_boot_loader) {
        cli_output::print(model_told ? "model: " + cli_output::module_text(model)
                                     : QStringLiteral("model: unknown (the boot loader does not tell it)"));
        cli_output::print("boot loader (no application): " + running_text);
    } else {
        cli_output::print("model: " + cli_output::module_text(model));
        cli_output::print("application: " + running_text);
    }
    cli_output::print("boot loader: " + cli_output::module_text(module_report::version_text(boot_loader)));
    return exit_status::success;
}
