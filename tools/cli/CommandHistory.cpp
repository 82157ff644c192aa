#include "CommandHistory.h"

#include "CliOutput.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "ResultTable.h"

#include "iomodule/ServiceLog.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

constexpr int max_columns = 100;

// Which lines to print: every filter given must hold.
struct Filter
{
    QDateTime since;  // invalid: no limit
    QDateTime until;
    QString action;
    QString port;
    QString identity;  // hex digits only, upper case
    QString result;    // "ok", "failed" or empty
    QString state;     // an update's module_state; empty: any
};

// Twelve pairs with or without separators, any case: the hex digits alone.
QString identity_digits(const QString &text)
{
    return text.toUpper().remove(QRegularExpression(QStringLiteral("[^0-9A-F]")));
}

// An ISO date means the whole day: from its first ms for --since, to its
// last for --until. A date-time means itself.
bool read_time(const QString &text, bool end_of_day, QDateTime &time)
{
    // Qt reads the date at the start of a date-time too: only a text of a
    // date's length is a date alone.
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (text.size() == 10 && date.isValid()) {
        time = end_of_day ? date.endOfDay() : date.startOfDay();
        return true;
    }
    time = QDateTime::fromString(text, Qt::ISODateWithMs);
    return time.isValid();
}

bool read_filter(const QCommandLineParser &parser, Filter &filter)
{
    if (parser.isSet("since") && !read_time(parser.value("since"), false, filter.since)) {
        cli_output::print_error("--since needs an ISO date or date-time, e.g. 2026-03-04 or 2026-03-04T08:00");
        return false;
    }
    if (parser.isSet("until") && !read_time(parser.value("until"), true, filter.until)) {
        cli_output::print_error("--until needs an ISO date or date-time, e.g. 2026-03-04 or 2026-03-04T18:00");
        return false;
    }
    filter.result = parser.value("result");
    if (!filter.result.isEmpty() && filter.result != "ok" && filter.result != "failed") {
        cli_output::print_error("--result takes ok or failed");
        return false;
    }
    filter.identity = identity_digits(parser.value("identity"));
    if (parser.isSet("identity") && filter.identity.size() != 24) {
        cli_output::print_error("--identity needs twelve hex pairs, with or without separators");
        return false;
    }
    filter.action = parser.value("action").trimmed();
    const QStringList actions{"update", "config set", "config restore", "config load", "restart", "calibrate"};
    if (parser.isSet("action") && !actions.contains(filter.action)) {
        cli_output::print_error(QStringLiteral("--action takes one of: %1").arg(actions.join(", ")));
        return false;
    }
    filter.port = parser.value("port");
    filter.state = parser.value("state");
    const QStringList states{"new_image", "earlier_application", "boot_loader", "installed_unconfirmed", "unknown"};
    if (parser.isSet("state") && !states.contains(filter.state)) {
        cli_output::print_error(QStringLiteral("--state takes one of: %1").arg(states.join(", ")));
        return false;
    }
    return true;
}

bool matches(const Filter &filter, const QJsonObject &entry)
{
    const QDateTime time = QDateTime::fromString(entry.value("time").toString(), Qt::ISODateWithMs);
    if (filter.since.isValid() && !(time.isValid() && time >= filter.since))
        return false;
    if (filter.until.isValid() && !(time.isValid() && time <= filter.until))
        return false;
    if (!filter.action.isEmpty() && entry.value("action").toString() != filter.action)
        return false;
    if (!filter.state.isEmpty() && entry.value("module_state").toString() != filter.state)
        return false;
    if (!filter.port.isEmpty() && entry.value("port").toString() != filter.port)
        return false;
    if (!filter.identity.isEmpty() && identity_digits(entry.value("identity").toString()) != filter.identity)
        return false;
    const bool ok = entry.value("result").toInt(-1) == 0;
    return filter.result.isEmpty() || ok == (filter.result == "ok");
}

// "APP.PX30 V1.0.0 2026-01-01 HW1.0 QH-PX30" -> "V1.0.0": the second text
// of a version block tells one version from another.
QString short_version(const QJsonValue &value)
{
    const QString text = value.toObject().value("version").toString();
    // A module found in its boot loader had no application version.
    if (text.startsWith(QLatin1String("KWQ.BOOT")))
        return QStringLiteral("boot loader");
    const QStringList words = text.split(' ', Qt::SkipEmptyParts);
    return words.size() > 1 ? words.at(1) : (text.isEmpty() ? QStringLiteral("?") : text);
}

// What the line changed, in short: versions of an update, the parameters
// that differ for a config change.
QString change_text(const QJsonObject &entry)
{
    const QJsonValue before = entry.value("before");
    const QJsonValue after = entry.value("after");
    if (before.toObject().contains("version") || after.toObject().contains("version"))
        return short_version(before) + QStringLiteral("\u2192") + short_version(after);
    if (before.isObject() && after.isObject())
        return result_table::parameter_changes(before.toObject(), after.toObject());
    return QString();
}

// Columns a text takes on a terminal: East Asian wide characters take two.
int columns_of(QChar c)
{
    const ushort u = c.unicode();
    const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) ||
                      (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                      (u >= 0xFFE0 && u <= 0xFFE6);
    return wide ? 2 : 1;
}

// Cut to the width of a terminal line, the cut shown.
QString fit(const QString &line)
{
    int used = 0;
    for (int i = 0; i < line.size(); ++i) {
        used += columns_of(line.at(i));
        if (used > max_columns)
            return line.left(i - 1) + QStringLiteral("\u2026");
    }
    return line;
}

// Two lines an entry: when, what and to which module; then what changed
// and how it ended.
QString entry_text(const QJsonObject &entry)
{
    const QString time = entry.value("time").toString().left(19).replace('T', ' ');
    QStringList first{time, entry.value("action").toString(), entry.value("port").toString(),
                      entry.value("identity").toString(), entry.value("model").toString()};
    QStringList second;
    const QString change = change_text(entry);
    if (!change.isEmpty())
        second << change;
    // The file's name tells the image; its folder is in the JSON.
    const QString image = entry.value("image").toString();
    if (!image.isEmpty())
        second << QStringLiteral("image ") + image.section('/', -1);
    second << QString::number(entry.value("result").toInt()) + ' ' + entry.value("result_text").toString();
    // What an update left the module running.
    const QString state = entry.value("module_state").toString();
    if (!state.isEmpty())
        second << QStringLiteral("module: ") + state;
    return fit(cli_output::module_text(first.join(QStringLiteral("  ")))) + '\n' +
           fit(cli_output::module_text(QStringLiteral("    ") + second.join(QStringLiteral("  "))));
}

}  // namespace

int run_history(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Prints the service log, newest last: what the window and the command line did to which module, with what "
        "changed and the result, two lines an entry of at most 100 columns (--json: every field). Damaged lines are "
        "skipped with a note on stderr.");
    parser.addOption({"identity", "Only the lines of the module with this identity (twelve hex pairs, with or "
                                  "without separators).", "ID"});
    parser.addOption({"since", "Only lines from this time on: an ISO date (from its start) or date-time.", "TIME"});
    parser.addOption({"until", "Only lines up to this time: an ISO date (to its end) or date-time.", "TIME"});
    parser.addOption({"action", "Only lines of this action: update, config set, config restore, config load, "
                                "restart or calibrate.", "ACTION"});
    parser.addOption({"port", "Only lines of this port, as it was given.", "PORT"});
    parser.addOption({"result", "Only lines that succeeded (ok) or failed (failed).", "ok|failed"});
    parser.addOption({"state", "Only updates that left the module in this state: new_image, earlier_application, "
                               "boot_loader, installed_unconfirmed or unknown.", "STATE"});
    parser.addOption({"json", "Print the lines as one JSON array."});
    parser.addOption({"service-log", "Read FILE instead of the default service log.", "FILE"});
    const int parsed = command_line::parse(parser, "history", arguments);
    if (parsed >= 0)
        return parsed;
    if (!parser.positionalArguments().isEmpty()) {
        cli_output::print_error("history takes no arguments besides its options");
        return exit_status::usage;
    }
    Filter filter;
    if (!read_filter(parser, filter))
        return exit_status::usage;
    const QString path = parser.isSet("service-log") ? parser.value("service-log") : ServiceLog::default_path();
    const ServiceLog::Reading reading = ServiceLog::read(path);
    if (!reading.error.isEmpty())
        cli_output::print_error(QStringLiteral("the service log %1 cannot be read: %2").arg(path, reading.error));
    for (const QString &note : reading.notes)
        cli_output::print_error(path + ": " + note);

    QJsonArray selected;
    QStringList texts;
    for (const QJsonObject &entry : reading.entries) {
        if (!matches(filter, entry))
            continue;
        selected.append(entry);
        texts << entry_text(entry);
    }
    if (parser.isSet("json"))
        cli_output::print_json(selected);
    else if (!texts.isEmpty())
        cli_output::print(texts.join('\n'));
    // An unreadable file named by the user is a bad command line; a missing one is an empty log.
    return reading.error.isEmpty() ? exit_status::success : exit_status::usage;
}
