/*
 * Runs the status command: it parses the options, opens the adapter on one port, reads a single
 * status record, closes the port and then prints the record as text lines or as one JSON object.
 * run_status steers all of this and hands the same record and model to whichever printer is
 * chosen. No status is printed unless both opening and reading succeeded.
 */
#include "CommandStatus.h"

#include "AdapterAccess.h"
#include "CliOutput.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "SignalStop.h"
#include "link/ModuleConnection.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonObject>

#include <iterator>

namespace {

// Captions of the status texts, in their order.
const char *const captions[] = {
    QT_TRANSLATE_NOOP("CommandStatus", "运行时间"),   QT_TRANSLATE_NOOP("CommandStatus", "MAC地址"),
    QT_TRANSLATE_NOOP("CommandStatus", "适配器IP"),   QT_TRANSLATE_NOOP("CommandStatus", "IO总数量"),
    QT_TRANSLATE_NOOP("CommandStatus", "IO在线数量"), QT_TRANSLATE_NOOP("CommandStatus", "IO离线卡槽"),
    QT_TRANSLATE_NOOP("CommandStatus", "IO配置异常卡槽"), QT_TRANSLATE_NOOP("CommandStatus", "端口号")};

QJsonArray json_numbers(const QList<int> &numbers)
{
    QJsonArray array;
    for (int number : numbers)
        array.append(number);
    return array;
}

QJsonObject status_json(const QString &port, const QString &model, const StatusRecord &record)
{
    // Only the first text, the formatted run time, is used from this list; the remaining values
    // come straight from the record.
    const QStringList texts = record.status_texts();
    // "port" is the serial port in every command's document; the adapter's
    // own TCP port is tcp_port.
    return {{"port", port},
            {"model", model},
            {"run_time", texts.at(0)},
            {"run_time_seconds", qint64(record.run_time())},
            {"mac", record.mac_text()},
            {"ip", record.ip_text()},
            {"slots", record.slot_count()},
            {"online", record.online_count()},
            {"offline_slots", json_numbers(StatusRecord::slot_numbers(record.offline_mask(), record.slot_count()))},
            {"error_slots",
             json_numbers(StatusRecord::slot_numbers(record.config_error_mask(), record.slot_count()))},
            {"tcp_port", record.port()}};
}

void print_status(const QString &model, const StatusRecord &record)
{
    cli_output::print("model: " + cli_output::module_text(model));
    const QStringList texts = record.status_texts();
    // Caption and text are paired by position, so status_texts() must hold at least the eight
    // texts that captions names, in the same order; with fewer, at(i) would run past the end of
    // the list.
    for (int i = 0; i < int(std::size(captions)); ++i)
        cli_output::print(QCoreApplication::translate("CommandStatus", captions[i]) + ": " + texts.at(i));
}

}  // namespace

int run_status(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Shows an adapter's running status: run time, MAC address, IP address, IO "
                                     "slots, offline and misconfigured slots, port."
        "\nExit status 13: the module is not of the kind this command serves.");
    command_line::add_connection_options(parser);
    parser.addOption({"json", "Print one JSON object instead of text lines."});
    ConnectionOptions options;
    const int parsed = command_line::parse_options_only(parser, "status", arguments, options);
    // From 0 up the value is the final exit status and no port is opened; a negative one means the
    // command goes on.
    if (parsed >= 0)
        return parsed;

    ModuleConnection module(options.port, options.answer_timeout_ms);
    SignalStop::stop_with_signals(module);
    QString model;
    int status = adapter_access::open(module, ModelList::Adapter, model);
    StatusRecord record;
    // status keeps the first failure: when opening fails, the read is skipped and the record stays
    // unread.
    if (status == exit_status::success)
        status = adapter_access::read_record(module, record);
    // Reached after a failure as well, so the early return below leaves no open port behind.
    module.close();
    if (status != exit_status::success)
        return status;
    if (parser.isSet("json"))
        cli_output::print_json(status_json(options.port, model, record));
    else
        print_status(model, record);
    return exit_status::success;
}
