#include "CommandConfig.h"

#include "AdapterAccess.h"
#include "AddressRange.h"
#include "CliOutput.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "ModuleConnection.h"
#include "ParallelPorts.h"
#include "ResultTable.h"
#include "ServiceLogOptions.h"

#include "iomodule/ParameterCommand.h"
#include "iomodule/ServiceLog.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>

#include <vector>

namespace {

// One of the eight parameters: its option, its JSON key and its caption, in
// the order of the parameter list.
struct Parameter
{
    const char *option;
    const char *key;
    const char *caption;
    const char *help;
};

const Parameter parameters[ParameterCommand::parameter_count] = {
    {"ip", "ip", QT_TRANSLATE_NOOP("CommandConfig", "IP地址"), "IP address, four numbers 0..255 (e.g. 192.168.2.100)."},
    {"di-base", "di_base", QT_TRANSLATE_NOOP("CommandConfig", "DI基地址"), "DI base address, 0..65535 outside 8192..12288."},
    {"mask", "mask", QT_TRANSLATE_NOOP("CommandConfig", "子网掩码"), "Subnet mask, four numbers 0..255."},
    {"do-base", "do_base", QT_TRANSLATE_NOOP("CommandConfig", "DO基地址"), "DO base address."},
    {"gateway", "gateway", QT_TRANSLATE_NOOP("CommandConfig", "网关"), "Gateway, four numbers 0..255."},
    {"ai-base", "ai_base", QT_TRANSLATE_NOOP("CommandConfig", "AI基地址"), "AI base address."},
    {"keep-time", "keep_time", QT_TRANSLATE_NOOP("CommandConfig", "连接保持时间"), "Connection keep time in ms, 0..65535."},
    {"ao-base", "ao_base", QT_TRANSLATE_NOOP("CommandConfig", "AO基地址"), "AO base address."},
};

QJsonObject parameter_object(const QStringList &values)
{
    return ServiceLog::parameter_values(values);
}

void print_parameters(const QStringList &values, bool json)
{
    if (json) {
        cli_output::print(QString::fromUtf8(QJsonDocument(parameter_object(values)).toJson(QJsonDocument::Compact)));
        return;
    }
    for (int i = 0; i < values.size(); ++i)
        cli_output::print(QCoreApplication::translate("CommandConfig", parameters[i].caption) + ": " + values.at(i));
}

// The current values with the given options laid over them; false when no
// option was given.
bool overlay_options(const QCommandLineParser &parser, QStringList &values)
{
    bool any = false;
    for (int i = 0; i < ParameterCommand::parameter_count; ++i) {
        if (parser.isSet(parameters[i].option)) {
            values[i] = parser.value(parameters[i].option).trimmed();
            any = true;
        }
    }
    return any;
}

int show(ModuleConnection &module, bool json)
{
    StatusRecord record;
    const int status = adapter_access::read_record(module, record);
    if (status == exit_status::success)
        print_parameters(record.parameter_texts(), json);
    return status;
}

// What is asked of each port, besides its own address from --ip-from.
struct ConfigJob
{
    QString action;  // "set" or "restore"
    const QCommandLineParser *parser = nullptr;
    int answer_timeout_ms = 3000;
    bool print_values = true;  // the values the module holds afterwards
    bool json = false;
};

// Reads the record into `values`; records them as the entry's before or after.
int read_values(ModuleConnection &module, QJsonValue &slot, QStringList &values)
{
    StatusRecord record;
    const int status = adapter_access::read_record(module, record);
    if (status == exit_status::success) {
        values = record.parameter_texts();
        slot = parameter_object(values);
    }
    return status;
}

int change(ModuleConnection &module, const ConfigJob &job, const QString &address, ServiceLogEntry &entry)
{
    QStringList values;
    int status = read_values(module, entry.before, values);
    if (status != exit_status::success)
        return status;
    if (job.action == "set") {
        overlay_options(*job.parser, values);
        if (!address.isEmpty())
            values[0] = address;
        const QString problem = ParameterCommand::problem(values);
        if (!problem.isEmpty()) {
            cli_output::print_error(problem);
            return exit_status::usage;
        }
    }
    status = adapter_access::send_parameter_command(
        module, job.action == "set" ? ParameterCommand::Save : ParameterCommand::Restore, values);
    if (status != exit_status::success)
        return status;
    // What the module holds now.
    status = read_values(module, entry.after, values);
    if (status == exit_status::success && job.print_values && job.action == "set")
        print_parameters(values, job.json);
    return status;
}

ServiceLogEntry configure_port(const QString &port, const ConfigJob &job, const QString &address)
{
    ServiceLogEntry entry;
    entry.port = port;
    entry.action = "config " + job.action;
    ModuleConnection module(port, job.answer_timeout_ms);
    QString model;
    entry.result = adapter_access::open(module, ModelList::Adapter, model);
    entry.identity = module.identity();
    entry.model = model;
    if (entry.result == exit_status::success)
        entry.result = change(module, job, address, entry);
    module.close();
    entry.result_text = result_table::status_text(entry.result);
    return entry;
}

// The module's current subnet mask, or the one --mask gives.
QStringList masks_of(const QStringList &ports, const ConfigJob &job)
{
    if (job.parser->isSet("mask"))
        return QVector<QString>(ports.size(), job.parser->value("mask").trimmed()).toList();
    std::vector<QString> masks(size_t(ports.size()));
    ParallelPorts::run(ports.size(), [&](int index) {
        cli_output::set_thread_prefix(ports.at(index) + ": ");
        ModuleConnection module(ports.at(index), job.answer_timeout_ms);
        QString model;
        StatusRecord record;
        if (adapter_access::open(module, ModelList::Adapter, model) == exit_status::success &&
            adapter_access::read_record(module, record) == exit_status::success)
            masks[size_t(index)] = record.mask_text();
        module.close();
    });
    return QStringList(masks.begin(), masks.end());
}

// The addresses --ip-from gives the ports, checked before anything is sent:
// empty with an error printed when the range passes .254 or leaves a
// module's subnet.
bool plan_addresses(const QStringList &ports, const ConfigJob &job, QStringList &addresses)
{
    if (!job.parser->isSet("ip-from")) {
        addresses = QVector<QString>(ports.size()).toList();
        return true;
    }
    QString problem;
    const QString first = job.parser->value("ip-from");
    addresses = AddressRange::addresses(first, ports.size(), problem);
    const QStringList masks = problem.isEmpty() ? masks_of(ports, job) : QStringList();
    for (int i = 0; problem.isEmpty() && i < ports.size(); ++i)
        problem = AddressRange::subnet_problem(first, addresses.at(i), masks.at(i));
    if (problem.isEmpty())
        return true;
    cli_output::print_error(problem + "; nothing was sent");
    return false;
}

int configure_many(const QStringList &ports, ConfigJob job, const QString &log_path)
{
    QStringList addresses;
    if (!plan_addresses(ports, job, addresses))
        return exit_status::usage;
    const bool several = ports.size() > 1;
    job.print_values = !(several && job.json);
    std::vector<ServiceLogEntry> results(size_t(ports.size()));
    ParallelPorts::run(ports.size(), [&](int index) {
        if (several)
            cli_output::set_thread_prefix(ports.at(index) + ": ");
        results[size_t(index)] = configure_port(ports.at(index), job, addresses.at(index));
    });
    const QList<ServiceLogEntry> entries(results.begin(), results.end());
    result_table::log_all(log_path, entries);
    if (several) {
        if (job.json) {
            cli_output::print(QString::fromUtf8(QJsonDocument(result_table::json(entries)).toJson(QJsonDocument::Compact)));
        } else {
            cli_output::print(result_table::summary(entries));
        }
    }
    return result_table::first_failure(entries);
}

}  // namespace

int run_config(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Shows or changes an adapter's network and mapping parameters, or restores its factory settings.\n"
        "  show      print the eight parameters\n"
        "  set       change the parameters given as options (the others keep their values)\n"
        "  restore   restore the factory settings\n"
        "set and restore serve several adapters at once (one --port each); a table closes such a run, and the "
        "exit status is that of the first port, in the order given, that failed."
        "\nExit status 13: the module is not of the kind this command serves."
        "\nExit status 14: the module refused the command (" + QCoreApplication::translate("AdapterAccess", "配置失败,请重试!") + ").");
    command_line::add_connection_options(parser, ConnectionOptions::Ports::several);
    parser.addOption({"json", "show and set: print the parameters as one JSON object (with several ports: the "
                              "closing table as a JSON array)."});
    for (const Parameter &parameter : parameters)
        parser.addOption({parameter.option, QString::fromUtf8("set: ") + parameter.help, "VALUE"});
    parser.addOption({"ip-from", "set: give the ports consecutive IP addresses from this one on, in the order "
                                 "given; refused before anything is sent when the range passes .254 or leaves "
                                 "an adapter's subnet.",
                      "ADDRESS"});
    service_log_options::add(parser);
    parser.addPositionalArgument("action", "show, set or restore");
    const int parsed = command_line::parse(parser, "config", arguments);
    if (parsed >= 0)
        return parsed;
    const QStringList words = parser.positionalArguments();
    const QString action = words.value(0);
    if (words.size() != 1 || !QStringList({"show", "set", "restore"}).contains(action)) {
        cli_output::print_error("config needs one action: show, set or restore");
        return exit_status::usage;
    }
    QStringList given;
    for (int i = 0; i < ParameterCommand::parameter_count; ++i)
        given.append(QString());
    const bool any_given = overlay_options(parser, given) || parser.isSet("ip-from");
    if (action != "set" && any_given) {
        cli_output::print_error("parameter options belong to config set");
        return exit_status::usage;
    }
    if (action == "set" && !any_given) {
        cli_output::print_error("config set needs at least one parameter option (see --help)");
        return exit_status::usage;
    }
    if (parser.isSet("ip") && parser.isSet("ip-from")) {
        cli_output::print_error("--ip and --ip-from exclude each other");
        return exit_status::usage;
    }
    ConnectionOptions options;
    options.takes = ConnectionOptions::Ports::several;
    if (!command_line::read_connection_options(parser, options))
        return exit_status::usage;

    if (action != "show") {
        ConfigJob job;
        job.action = action;
        job.parser = &parser;
        job.answer_timeout_ms = options.answer_timeout_ms;
        job.json = parser.isSet("json");
        return configure_many(options.ports, job, service_log_options::path(parser));
    }
    if (options.ports.size() > 1) {
        cli_output::print_error("config show takes one --port");
        return exit_status::usage;
    }
    ModuleConnection module(options.port, options.answer_timeout_ms);
    QString model;
    int status = adapter_access::open(module, ModelList::Adapter, model);
    if (status == exit_status::success)
        status = show(module, parser.isSet("json"));
    module.close();
    return status;
}
