#include "CommandRestart.h"

#include "AdapterAccess.h"
#include "CliOutput.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "ModuleConnection.h"
#include "ParallelPorts.h"
#include "ResultTable.h"
#include "ServiceLogOptions.h"

#include "iomodule/ParameterCommand.h"

#include <QCoreApplication>
#include <QCommandLineParser>

#include <vector>

namespace {

ServiceLogEntry restart_port(const QString &port, int answer_timeout_ms)
{
    ServiceLogEntry entry;
    entry.port = port;
    entry.action = QStringLiteral("restart");
    ModuleConnection module(port, answer_timeout_ms);
    QString model;
    entry.result = adapter_access::open(module, ModelList::Adapter, model);
    entry.identity = module.identity();
    entry.model = model;
    if (entry.result == exit_status::success)
        entry.result = adapter_access::send_parameter_command(module, ParameterCommand::Restart);
    module.close();
    entry.result_text = result_table::status_text(entry.result);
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
    service_log_options::add(parser);
    ConnectionOptions options;
    options.takes = ConnectionOptions::Ports::several;
    const int parsed = command_line::parse_options_only(parser, "restart", arguments, options);
    if (parsed >= 0)
        return parsed;

    const QStringList &ports = options.ports;
    const bool several = ports.size() > 1;
    std::vector<ServiceLogEntry> results(size_t(ports.size()));
    ParallelPorts::run(ports.size(), [&](int index) {
        if (several)
            cli_output::set_thread_prefix(ports.at(index) + ": ");
        results[size_t(index)] = restart_port(ports.at(index), options.answer_timeout_ms);
    });
    const QList<ServiceLogEntry> entries(results.begin(), results.end());
    result_table::log_all(service_log_options::path(parser), entries);
    if (several) {
        cli_output::print(result_table::summary(entries));
    }
    return result_table::first_failure(entries);
}
