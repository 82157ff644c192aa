#include "CommandConfig.h"

#include "AdapterAccess.h"
#include "AddressRange.h"
#include "CliOutput.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "MaskReading.h"
#include "ModuleConnection.h"
#include "ParallelPorts.h"
#include "ResultTable.h"
#include "PortBatch.h"

#include "iomodule/ParameterCommand.h"
#include "firmware/RegularFile.h"
#include "iomodule/ServiceLog.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QJsonDocument>
#include <QJsonArray>
#include <QHash>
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

// What config show --json prints and config save writes: the port, the
// module's identity and model, and its eight parameters.
QJsonObject configuration_object(const QString &port, const QString &identity, const QString &model,
                                 const QStringList &values)
{
    QJsonObject object = parameter_object(values);
    object.insert("port", port);
    object.insert("identity", identity);
    object.insert("model", model);
    return object;
}

void print_parameters(const QStringList &values)
{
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

// A saved configuration's eight parameters as the texts the parameter
// command takes; empty with `problem` set when one is missing or no text
// or whole number.
QStringList values_of(const QJsonObject &saved, QString &problem)
{
    QStringList values;
    for (const Parameter &parameter : parameters) {
        const QJsonValue value = saved.value(QLatin1String(parameter.key));
        if (value.isString())
            values << value.toString().trimmed();
        else if (value.isDouble() && value.toDouble() == double(qint64(value.toDouble())))
            values << QString::number(qint64(value.toDouble()));
        else {
            problem = QStringLiteral("\"%1\" is missing or no value").arg(QLatin1String(parameter.key));
            return {};
        }
    }
    return values;
}

// What is asked of each port, besides its own address from --ip-from.
struct ConfigJob
{
    QString action;  // "set", "restore" or "load"
    const QCommandLineParser *parser = nullptr;
    int answer_timeout_ms = 3000;
    bool print_values = true;  // the values the module holds afterwards, as text
    bool dry_run = false;
    QList<QStringList> loaded;  // load: the saved values, one list for each port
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

// The values a set or load would leave in the module; false with the
// problem printed when the checks of the parameter page refuse them.
bool planned_values(const ConfigJob &job, int index, const QString &address, QStringList &values)
{
    if (job.action == "set")
        overlay_options(*job.parser, values);
    else
        values = job.loaded.at(index);
    if (!address.isEmpty())
        values[0] = address;
    const QString problem = ParameterCommand::problem(values);
    if (!problem.isEmpty())
        cli_output::print_error(problem);
    return problem.isEmpty();
}

QString plan_text(const ConfigJob &job, const ServiceLogEntry &entry)
{
    if (job.action == "restore")
        return QStringLiteral("would restore the factory settings");
    const QString changes = result_table::parameter_changes(entry.before.toObject(), entry.after.toObject());
    return QStringLiteral("would set ") + (changes.isEmpty() ? QStringLiteral("nothing new") : changes);
}

int change(ModuleConnection &module, const ConfigJob &job, int index, const QString &address,
           ServiceLogEntry &entry)
{
    QStringList values;
    int status = read_values(module, entry.before, values);
    if (status != exit_status::success)
        return status;
    if (job.action != "restore") {
        if (!planned_values(job, index, address, values))
            return exit_status::usage;
        if (job.dry_run)
            entry.after = parameter_object(values);
    }
    if (job.dry_run)
        return exit_status::success;
    status = adapter_access::send_parameter_command(
        module, job.action == "restore" ? ParameterCommand::Restore : ParameterCommand::Save, values);
    if (status != exit_status::success)
        return status;
    // What the module holds now.
    status = read_values(module, entry.after, values);
    if (status == exit_status::success && job.print_values && job.action != "restore")
        print_parameters(values);
    return status;
}

ServiceLogEntry configure_port(const QString &port, const ConfigJob &job, int index, const QString &address)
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
        entry.result = change(module, job, index, address, entry);
    module.close();
    entry.result_text = entry.result == exit_status::success && job.dry_run ? plan_text(job, entry)
                                                                            : result_table::status_text(entry.result);
    return entry;
}

// The ports' addresses under --ip-from, and the entries of ports that fell
// out while the masks were read (nothing more is tried on them).
struct AddressPlan
{
    QStringList addresses;
    QHash<int, ServiceLogEntry> failed;
};

// The mask each adapter will have: the one --mask or the saved
// configuration gives, else the adapter's own, read from all at once.
QStringList masks_of(const QStringList &ports, const ConfigJob &job, int jobs, AddressPlan &plan)
{
    if (job.parser->isSet("mask"))
        return QVector<QString>(ports.size(), job.parser->value("mask").trimmed()).toList();
    QStringList masks;
    if (job.action == "load") {
        for (const QStringList &values : job.loaded)
            masks << values.at(2);
        return masks;
    }
    MaskReading reading(ports, job.answer_timeout_ms, jobs);
    const QList<MaskReading::Outcome> outcomes = reading.read();
    for (int i = 0; i < outcomes.size(); ++i) {
        masks << outcomes.at(i).mask;
        if (outcomes.at(i).mask.isEmpty())
            plan.failed.insert(i, outcomes.at(i).failure);
    }
    return masks;
}

// The addresses --ip-from gives the ports, checked before anything is sent:
// false with an error printed when the range passes .254 or leaves an
// adapter's subnet.
bool plan_addresses(const QStringList &ports, const ConfigJob &job, int jobs, AddressPlan &plan)
{
    if (!job.parser->isSet("ip-from")) {
        plan.addresses = QVector<QString>(ports.size()).toList();
        return true;
    }
    QString problem;
    const QString first = job.parser->value("ip-from");
    plan.addresses = AddressRange::addresses(first, ports.size(), problem);
    const QStringList masks = problem.isEmpty() ? masks_of(ports, job, jobs, plan) : QStringList();
    for (int i = 0; problem.isEmpty() && i < ports.size(); ++i)
        if (!masks.at(i).isEmpty())
            problem = AddressRange::subnet_problem(first, plan.addresses.at(i), masks.at(i));
    if (problem.isEmpty())
        return true;
    cli_output::print_error(problem + "; nothing was sent");
    return false;
}

int configure_many(const QStringList &ports, ConfigJob job, const PortBatch::Options &batch_options)
{
    AddressPlan plan;
    if (!plan_addresses(ports, job, batch_options.jobs, plan))
        return exit_status::usage;
    job.print_values = !batch_options.json;
    job.dry_run = batch_options.dry_run;
    PortBatch batch(ports, batch_options);
    return batch.run([&](int index) {
        if (!plan.failed.contains(index))
            return configure_port(ports.at(index), job, index, plan.addresses.at(index));
        ServiceLogEntry entry = plan.failed.value(index);
        entry.action = "config " + job.action;
        return entry;
    });
}

// Reads one port for show and save.
int read_configuration(const QString &port, int answer_timeout_ms, QJsonObject &configuration)
{
    ModuleConnection module(port, answer_timeout_ms);
    QString model;
    int status = adapter_access::open(module, ModelList::Adapter, model);
    StatusRecord record;
    if (status == exit_status::success)
        status = adapter_access::read_record(module, record);
    module.close();
    if (status == exit_status::success)
        configuration = configuration_object(port, module.identity(), model, record.parameter_texts());
    return status;
}

int show(const ConnectionOptions &options, bool json)
{
    if (options.ports.size() > 1) {
        cli_output::print_error("config show takes one --port");
        return exit_status::usage;
    }
    QJsonObject configuration;
    const int status = read_configuration(options.port, options.answer_timeout_ms, configuration);
    if (status != exit_status::success)
        return status;
    if (json) {
        cli_output::print_json(configuration);
        return status;
    }
    QStringList values;
    QString problem;
    values = values_of(configuration, problem);
    print_parameters(values);
    return status;
}

// config save: every port read at once; the file (or stdout) gets one
// object, or an array of them for several ports, and only when every port
// was read: a file short of a port would be loaded into the wrong modules.
int save(const ConnectionOptions &options, const QString &to)
{
    const QStringList &ports = options.ports;
    std::vector<QJsonObject> objects(size_t(ports.size()));
    std::vector<int> statuses(size_t(ports.size()), exit_status::success);
    ParallelPorts::run(ports.size(), [&](int index) {
        if (ports.size() > 1)
            cli_output::set_thread_prefix(ports.at(index) + ": ");
        statuses[size_t(index)] = read_configuration(ports.at(index), options.answer_timeout_ms,
                                                     objects[size_t(index)]);
    });
    for (int status : statuses)
        if (status != exit_status::success) {
            cli_output::print_error("nothing was saved");
            return status;
        }
    QJsonArray array;
    for (const QJsonObject &object : objects)
        array.append(object);
    const QJsonValue document = ports.size() == 1 ? QJsonValue(array.first()) : QJsonValue(array);
    if (to.isEmpty()) {
        cli_output::print_json(document);
        return exit_status::success;
    }
    const QByteArray text = (document.isArray() ? QJsonDocument(document.toArray())
                                                : QJsonDocument(document.toObject())).toJson(QJsonDocument::Indented);
    QString error;
    if (!RegularFile::write(to, text, error)) {
        cli_output::print_error(QStringLiteral("%1 cannot be written: %2").arg(to, error));
        return exit_status::usage;
    }
    cli_output::print(QStringLiteral("saved %1 configuration(s) to %2").arg(ports.size()).arg(to));
    if (cli_output::json_output())
        cli_output::print_json(document);
    return exit_status::success;
}

constexpr qint64 max_saved_bytes = 1024 * 1024;

// config load FILE: the saved objects, one for every port or one for each
// port in order, checked before any port is touched: each must be of an
// adapter and pass the parameter page's checks.
int read_saved(const QString &path, int port_count, QList<QStringList> &loaded)
{
    QByteArray text;
    const RegularFile::Status read = RegularFile::read_bounded(command_line::local_path(path), max_saved_bytes, text);
    if (read != RegularFile::Opened) {
        cli_output::print_error(QStringLiteral("%1: %2").arg(path, RegularFile::status_text(read)));
        return exit_status::usage;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    QList<QJsonObject> objects;
    if (document.isObject())
        objects << document.object();
    for (const QJsonValue &value : document.array())
        objects << value.toObject();
    if (error.error != QJsonParseError::NoError || objects.isEmpty()) {
        cli_output::print_error(QStringLiteral("%1 holds no saved configuration (%2)").arg(path, error.errorString()));
        return exit_status::usage;
    }
    if (objects.size() != 1 && objects.size() != port_count) {
        cli_output::print_error(QStringLiteral("%1 holds %2 configurations for %3 ports; give one --port for each")
                                    .arg(path).arg(objects.size()).arg(port_count));
        return exit_status::usage;
    }
    const ModelList models = ModelList::load(ModelList::default_path());
    for (int i = 0; i < port_count; ++i) {
        const QJsonObject &saved = objects.at(objects.size() == 1 ? 0 : i);
        const QString model = saved.value("model").toString();
        if (models.kind(model) != ModelList::Adapter) {
            cli_output::print_error(QStringLiteral("%1: %2 is not an adapter; nothing was sent")
                                        .arg(path, cli_output::module_text(model)));
            return exit_status::model_mismatch;
        }
        QString problem;
        const QStringList values = values_of(saved, problem);
        if (problem.isEmpty())
            problem = ParameterCommand::problem(values);
        if (!problem.isEmpty()) {
            cli_output::print_error(QStringLiteral("%1: %2; nothing was sent").arg(path, problem));
            return exit_status::usage;
        }
        loaded << values;
    }
    return exit_status::success;
}

// The action and its file from the words after "config"; false with the
// message printed when they do not fit.
bool read_action(const QStringList &words, QString &action, QString &file)
{
    action = words.value(0);
    file = words.value(1);
    const bool known = QStringList({"show", "set", "restore", "save", "load"}).contains(action);
    if (known && words.size() == (action == "load" ? 2 : 1))
        return true;
    cli_output::print_error(action == "load" ? QStringLiteral("config load needs one FILE")
                                             : QStringLiteral("config needs one action: show, set, restore, save or load"));
    return false;
}

// Which options belong to which action; false with the message printed.
bool options_fit_action(const QCommandLineParser &parser, const QString &action)
{
    QStringList given;
    for (int i = 0; i < ParameterCommand::parameter_count; ++i)
        given.append(QString());
    const bool parameters_given = overlay_options(parser, given);
    if (action != "set" && parameters_given) {
        cli_output::print_error("parameter options belong to config set");
        return false;
    }
    if (action == "set" && !parameters_given && !parser.isSet("ip-from")) {
        cli_output::print_error("config set needs at least one parameter option (see --help)");
        return false;
    }
    if (parser.isSet("ip-from") && action != "set" && action != "load") {
        cli_output::print_error("--ip-from belongs to config set and load");
        return false;
    }
    if (parser.isSet("ip") && parser.isSet("ip-from")) {
        cli_output::print_error("--ip and --ip-from exclude each other");
        return false;
    }
    if (parser.isSet("to") && action != "save") {
        cli_output::print_error("--to belongs to config save");
        return false;
    }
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
        "  load FILE   apply a saved configuration (one object for every port, or one for each port in\n"
        "              order) with the checks of set; nothing is sent when one fails\n"
        "set, restore and load serve several adapters at once (one --port each); a table closes such a run, "
        "and the exit status is that of the first port, in the order given, that failed."
        "\nExit status 13: the module (or a saved configuration) is not of the kind this command serves."
        "\nExit status 14: the module refused the command (" + QCoreApplication::translate("AdapterAccess", "配置失败,请重试!") + ").");
    command_line::add_connection_options(parser, ConnectionOptions::Ports::several);
    for (const Parameter &parameter : parameters)
        parser.addOption({parameter.option, QString::fromUtf8("set: ") + parameter.help, "VALUE"});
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
    if (!read_action(parser.positionalArguments(), action, file) || !options_fit_action(parser, action))
        return exit_status::usage;
    ConnectionOptions options;
    options.takes = ConnectionOptions::Ports::several;
    PortBatch::Options batch_options;
    if (!command_line::read_connection_options(parser, options) || !PortBatch::read_options(parser, batch_options))
        return exit_status::usage;

    if (action == "show")
        return show(options, parser.isSet("json"));
    if (action == "save")
        return save(options, parser.value("to"));
    ConfigJob job;
    job.action = action;
    job.parser = &parser;
    job.answer_timeout_ms = options.answer_timeout_ms;
    if (action == "load") {
        const int status = read_saved(file, options.ports.size(), job.loaded);
        if (status != exit_status::success)
            return status;
    }
    return configure_many(options.ports, job, batch_options);
}
