#include "CommandRestart.h"

#include "AdapterAccess.h"
#include "CliOutput.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "ModuleConnection.h"

#include "iomodule/ParameterCommand.h"

#include <QCoreApplication>
#include <QCommandLineParser>

int run_restart(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Restarts an adapter."
        "\nExit status 13: the module is not of the kind this command serves."
        "\nExit status 14: the module refused the command (" + QCoreApplication::translate("AdapterAccess", "配置失败,请重试!") + ").");
    command_line::add_connection_options(parser);
    ConnectionOptions options;
    const int parsed = command_line::parse_options_only(parser, "restart", arguments, options);
    if (parsed >= 0)
        return parsed;

    ModuleConnection module(options.port, options.answer_timeout_ms);
    QString model;
    int status = adapter_access::open(module, ModelList::Adapter, model);
    if (status == exit_status::success)
        status = adapter_access::send_parameter_command(module, ParameterCommand::Restart);
    module.close();
    return status;
}
