/*
 * Runs one calibration from the command line to its log entry. run_calibrate reads the options,
 * opens the module and hands it to calibrate, which sends the start commands and then polls until
 * the module reports the end or the time is up. Each stage yields an exit status, and a later
 * stage runs only after a success. The status and its text are gathered in one ServiceLogEntry,
 * which feeds both the log and the JSON document.
 */
#include "CommandCalibrate.h"

#include "AdapterAccess.h"
#include "CliOutput.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "ModuleReport.h"
#include "ResultTable.h"
#include "ServiceLogOptions.h"
#include "SignalStop.h"
#include "link/ModuleConnection.h"

#include "iomodule/CalibrationCommand.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

constexpr int tick_ms = 1000;       // one command a second, as the module expects
constexpr int start_repeats = 3;
constexpr int default_limit_s = 300;

QString unfinished_text(int limit_s)
{
    return QStringLiteral("the calibration did not end within %1 s; the module may still be calibrating").arg(limit_s);
}

// Waits in an event loop instead of sleeping, so that this thread's Qt events are still handled
// between two commands.
void pause_one_tick()
{
    QEventLoop loop;
    QTimer::singleShot(tick_ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int read_limit(const QCommandLineParser &parser, int &limit_s)
{
    limit_s = default_limit_s;
    if (!parser.isSet("limit"))
        return exit_status::success;
    bool ok = false;
    // Text that is no number gives ok = false, while "0" and "-5" convert but fail the test for a
    // positive value; all of them end as a usage error.
    limit_s = parser.value("limit").toInt(&ok);
    if (ok && limit_s > 0)
        return exit_status::success;
    cli_output::print_error("--limit needs a positive number of seconds");
    return exit_status::usage;
}

// The limit counts from the first start command: a module still
// calibrating when it is up ends the command with its own status.
int calibrate(ModuleConnection &module, int limit_s)
{
    QElapsedTimer clock;
    clock.start();
    // Whether the next command, a tick from now, still goes out within the
    // limit (ticks counted whole: a command a little late is still on time).
    const auto time_left = [&clock, limit_s] { return (clock.elapsed() + tick_ms / 2) / tick_ms < limit_s; };
    QByteArray answer;
    cli_output::print(QCoreApplication::translate("CommandCalibrate", "校准中..."));
    // The limit holds here too: with prompt answers, --limit 1 sends a single start command and
    // --limit 3 sends all three but leaves no time for a poll.
    for (int i = 0; i < start_repeats && time_left(); ++i) {
        pause_one_tick();
        // What the answer to a start command says is not examined; only a failed request ends the
        // calibration here.
        if (!module.request_common(CalibrationCommand::start(), answer))
            return module_report::unanswered(module);
    }
    while (time_left()) {
        pause_one_tick();
        if (!module.request_common(CalibrationCommand::poll(), answer))
            return module_report::unanswered(module);
        if (CalibrationCommand::is_end(answer)) {
            cli_output::print(QCoreApplication::translate("CommandCalibrate", "校准完成!"));
            return exit_status::success;
        }
    }
    cli_output::print_error(unfinished_text(limit_s));
    return exit_status::calibration_unfinished;
}

}  // namespace

int run_calibrate(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Calibrates an analog IO module against the calibration source connected to all its channels: sends the "
        "start command three times a second apart, then asks every second until the module reports the end."
        "\nExit status 13: the module is not of the kind this command serves."
        "\nExit status 20: the calibration did not end within --limit, counted from the first start command.");
    command_line::add_connection_options(parser);
    parser.addOption({"limit", "Give up when the calibration has not ended this many seconds after its start "
                               "(default 300; exit status 20).",
                      "SECONDS"});
    parser.addOption({"json", "Print the outcome as one JSON object (port, identity, model, result, "
                              "result_text); every other line goes to stderr."});
    service_log_options::add(parser);
    ConnectionOptions options;
    // A status of 0 or more means the command is already over and is returned as it stands; a
    // negative one means carry on.
    const int parsed = command_line::parse_options_only(parser, "calibrate", arguments, options);
    if (parsed >= 0)
        return parsed;
    int limit_s = 0;
    if (read_limit(parser, limit_s) != exit_status::success)
        return exit_status::usage;

    ModuleConnection module(options.port, options.answer_timeout_ms);
    SignalStop::stop_with_signals(module);
    ServiceLogEntry entry;
    entry.port = options.port;
    entry.action = QStringLiteral("calibrate");
    entry.result = adapter_access::open(module, ModelList::IoModule, entry.model);
    // Taken whether or not open succeeded, so the log entry of a failed run carries what the
    // connection knows of the module.
    entry.identity = module.identity();
    if (entry.result == exit_status::success)
        entry.result = calibrate(module, limit_s);
    module.close();
    entry.result_text = entry.result == exit_status::success
                            ? QCoreApplication::translate("CommandCalibrate", "校准完成!")
                        : entry.result == exit_status::calibration_unfinished ? unfinished_text(limit_s)
                                                                              : exit_status::text(entry.result);
    // Failures of the module are logged as well as successes; usage errors have returned before
    // this point and leave no entry.
    result_table::log_all(service_log_options::path(parser), {entry});
    // The table code gives an array with one element for each entry; its first element is printed
    // so that the reader gets a plain object.
    if (parser.isSet("json"))
        cli_output::print_json(result_table::json({entry}).first());
    return entry.result;
}
