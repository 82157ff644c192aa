#include "CommandHistory.h"

#include "CliOutput.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "ResultTable.h"
#include "ServiceLogOptions.h"

#include "iomodule/ServiceLog.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A before or after value in one short text: the version of an update,
// the parameters of a config change.
QString value_text(const QJsonValue &value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.size() == 1 && object.contains("version"))
            return object.value("version").toString();
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    return value.isNull() || value.isUndefined() ? QStringLiteral("-") : value.toVariant().toString();
}

QStringList row(const QJsonObject &entry)
{
    return {entry.value("time").toString(),  entry.value("program").toString(),
            entry.value("port").toString(),  entry.value("identity").toString(),
            entry.value("model").toString(), entry.value("action").toString(),
            value_text(entry.value("before")), value_text(entry.value("after")),
            QString::number(entry.value("result").toInt()) + ' ' + entry.value("result_text").toString()};
}

}  // namespace

int run_history(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Prints the service log, newest last: what the window and the command line did to which module, with the "
        "values before and after and the result. Damaged lines are skipped with a note on stderr.");
    parser.addOption({"identity", "Only the lines of the module with this identity (twelve hex pairs).", "ID"});
    parser.addOption({"json", "Print the lines as one JSON array."});
    parser.addOption({"service-log", "Read FILE instead of the default service log.", "FILE"});
    const int parsed = command_line::parse(parser, "history", arguments);
    if (parsed >= 0)
        return parsed;
    if (!parser.positionalArguments().isEmpty()) {
        cli_output::print_error("history takes no arguments besides its options");
        return exit_status::usage;
    }
    const QString path = parser.isSet("service-log") ? parser.value("service-log") : ServiceLog::default_path();
    const ServiceLog::Reading reading = ServiceLog::read(path);
    if (!reading.error.isEmpty())
        cli_output::print_error(QStringLiteral("the service log %1 cannot be read: %2").arg(path, reading.error));
    for (const QString &note : reading.notes)
        cli_output::print_error(path + ": " + note);

    const QString identity = parser.value("identity").trimmed();
    QJsonArray selected;
    QList<QStringList> rows;
    for (const QJsonObject &entry : reading.entries) {
        if (!identity.isEmpty() && entry.value("identity").toString().compare(identity, Qt::CaseInsensitive) != 0)
            continue;
        selected.append(entry);
        rows << row(entry);
    }
    if (parser.isSet("json"))
        cli_output::print_json(selected);
    else if (!rows.isEmpty())
        cli_output::print(
            result_table::text({"TIME", "PROGRAM", "PORT", "IDENTITY", "MODEL", "ACTION", "BEFORE", "AFTER", "RESULT"},
                               rows)
                .chopped(1));
    // An unreadable file named by the user is a bad command line; a missing one is an empty log.
    return reading.error.isEmpty() ? exit_status::success : exit_status::usage;
}
