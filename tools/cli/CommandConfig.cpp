#include "CommandConfig.h"

#include "AdapterAccess.h"
#include "CliOutput.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "ModuleConnection.h"

#include "iomodule/ParameterCommand.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QJsonDocument>
#include <QJsonObject>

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

void print_parameters(const StatusRecord &record, bool json)
{
    const QStringList values = record.parameter_texts();
    if (json) {
        QJsonObject object;
        for (int i = 0; i < values.size(); ++i) {
            const bool address = i == 0 || i == 2 || i == 4;
            object.insert(parameters[i].key, address ? QJsonValue(values.at(i)) : QJsonValue(values.at(i).toInt()));
        }
        cli_output::print(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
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
        print_parameters(record, json);
    return status;
}

int set(ModuleConnection &module, const QCommandLineParser &parser)
{
    StatusRecord record;
    int status = adapter_access::read_record(module, record);
    if (status != exit_status::success)
        return status;
    QStringList values = record.parameter_texts();
    overlay_options(parser, values);
    const QString problem = ParameterCommand::problem(values);
    if (!problem.isEmpty()) {
        cli_output::print_error(problem);
        return exit_status::usage;
    }
    status = adapter_access::send_parameter_command(module, ParameterCommand::Save, values);
    if (status != exit_status::success)
        return status;
    // What the module holds now.
    return show(module, parser.isSet("json"));
}

}  // namespace

int run_config(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Shows or changes an adapter's network and mapping parameters, or restores its factory settings.\n"
        "  show      print the eight parameters\n"
        "  set       change the parameters given as options (the others keep their values)\n"
        "  restore   restore the factory settings"
        "\nExit status 13: the module is not of the kind this command serves."
        "\nExit status 14: the module refused the command (" + QCoreApplication::translate("AdapterAccess", "配置失败,请重试!") + ").");
    command_line::add_connection_options(parser);
    parser.addOption({"json", "show and set: print the parameters as one JSON object."});
    for (const Parameter &parameter : parameters)
        parser.addOption({parameter.option, QString::fromUtf8("set: ") + parameter.help, "VALUE"});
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
    const bool any_given = overlay_options(parser, given);
    if (action != "set" && any_given) {
        cli_output::print_error("parameter options belong to config set");
        return exit_status::usage;
    }
    if (action == "set" && !any_given) {
        cli_output::print_error("config set needs at least one parameter option (see --help)");
        return exit_status::usage;
    }
    ConnectionOptions options;
    if (!command_line::read_connection_options(parser, options))
        return exit_status::usage;

    ModuleConnection module(options.port, options.answer_timeout_ms);
    QString model;
    int status = adapter_access::open(module, ModelList::Adapter, model);
    if (status == exit_status::success) {
        if (action == "show")
            status = show(module, parser.isSet("json"));
        else if (action == "set")
            status = set(module, parser);
        else
            status = adapter_access::send_parameter_command(module, ParameterCommand::Restore);
    }
    module.close();
    return status;
}
