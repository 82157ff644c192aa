#include "CommandRestart.h"

#include "AdapterAccess.h"
#include "CliOutput.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "PortBatch.h"
#include "SignalStop.h"
#include "link/ModuleConnection.h"

#include "iomodule/ParameterCommand.h"

#include <QCoreApplication>
#include <QCommandLineParser>


namespace {

ServiceLogEntry restart_port(const QString &port, int answer_timeout_ms, bool dry_run)
{
    ServiceLogEntry entry;
    entry.port = port;
    entry.action = QStringLiteral("restart");
    ModuleConnection module(port, answer_timeout_ms);
    SignalStop::stop_with_signals(module);
    QString model;
    entry.result = adapter_access::open(module, ModelList::Adapter, model);
    entry.identity = module.identity();
    entry.model = model;
    if (entry.result == exit_status::success && !dry_run)
        entry.result = adapter_access::send_parameter_command(module, ParameterCommand::Restart);
    module.close();
    entry.result_text = entry.result == exit_status::success && dry_run ? QStringLiteral("would restart")
                                                                         : exit_status::text(entry.result);
    return entry;
}

}  // namespace

int run_restart(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Restarts an adapter, or several at once (one --port each)."
        "\nExit status 13: the module is not of the kind this command serves."
        "\nExit status 14: the module refused the command (" + QCoreApplication::translate("AdapterAccess", "配置失败,请重试!") + ").");
    command_line::add_connection_options(parser, ConnectionOptions::Ports::several);
    PortBatch::add_options(parser, true);
    ConnectionOptions options;
    // Must agree with the value given to add_connection_options, or a repeated --port is refused.
    options.takes = ConnectionOptions::Ports::several;
    const int parsed = command_line::parse_options_only(parser, "restart", arguments, options);
    if (parsed >= 0)
        return parsed;
    PortBatch::Options batch_options;
    if (!PortBatch::read_options(parser, batch_options))
        return exit_status::usage;

    PortBatch batch(options.ports, batch_options);
    return batch.run([&](int index) {
        return restart_port(options.ports.at(index), options.answer_timeout_ms, batch_options.dry_run);
    });
}
