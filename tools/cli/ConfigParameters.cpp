/*
 * Ties the adapter parameters to their command-line options, JSON keys and captions. One table
 * holds all three, and a parameter's row number is also its index in the value lists passed
 * around. The functions here turn options, saved JSON and printed text into or out of such lists;
 * checking ranges is left to others.
 */
#include "ConfigParameters.h"

#include "CliOutput.h"

#include "iomodule/ParameterCommand.h"
#include "iomodule/ServiceLog.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonValue>

namespace config_parameters {

namespace {

// The rows must keep the order of the value lists; moving one would send a value to the wrong
// parameter.
struct Parameter
{
    // Option name on the command line, without the dashes.
    const char *option;
    // Key looked up in a saved JSON object; it has underscores where the option has hyphens.
    const char *key;
    const char *caption;
    const char *help;
};

// The captions keep the translation context of the config command, whose
// texts they are.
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

}  // namespace

void add_options(QCommandLineParser &parser)
{
    for (const Parameter &parameter : parameters)
        parser.addOption({parameter.option, QString::fromUtf8("set: ") + parameter.help, "VALUE"});
}

// Replaces only the values whose option was given and tells whether there was one. The list must
// already hold parameter_count entries: --mask, for example, writes values[2].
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

void print(const QStringList &values)
{
    // Runs over the values and indexes the table, so the list must not be longer than
    // parameter_count.
    for (int i = 0; i < values.size(); ++i)
        cli_output::print(QCoreApplication::translate("CommandConfig", parameters[i].caption) + ": " + values.at(i));
}

QJsonObject values_object(const QStringList &values)
{
    return ServiceLog::parameter_values(values);
}

QJsonObject configuration_object(const QString &port, const QString &identity, const QString &model,
                                 const QStringList &values)
{
    // The port, identity and model are added beside the parameters; none of their keys is a
    // parameter key in the table.
    QJsonObject object = values_object(values);
    object.insert("port", port);
    object.insert("identity", identity);
    object.insert("model", model);
    return object;
}

// Returns the values in table order, or an empty list with problem set at the first bad key. On
// success problem is left untouched. Keys outside the table are ignored.
QStringList values_of(const QJsonObject &saved, QString &problem)
{
    QStringList values;
    for (const Parameter &parameter : parameters) {
        // Text is taken trimmed, even if empty. A number must be whole: 8000 becomes "8000", while
        // 80.5 differs from its integer part 80 and is refused, as are null, true and a missing
        // key.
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

}  // namespace config_parameters
