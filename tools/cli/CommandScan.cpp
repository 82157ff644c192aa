#include "CommandScan.h"

#include "CliOutput.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "ModuleReport.h"
#include "ResultTable.h"
#include "link/ModuleProbe.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonObject>

namespace {

QJsonObject json_row(const ProbeResult &result)
{
    // Stable names; an unknown value is null rather than missing.
    auto text = [](const QString &value) { return value.isEmpty() ? QJsonValue() : QJsonValue(value); };
    return QJsonObject{{"port", result.port},
                       {"identity", text(result.identity)},
                       {"model", text(result.model)},
                       {"kind", text(module_report::kind_text(result))},
                       {"application_version", text(result.application)},
                       {"boot_loader_version", text(result.boot_loader)},
                       {"in_boot_loader", result.in_boot_loader},
                       {"problem", text(result.problem)}};
}

QStringList text_row(const ProbeResult &result)
{
    if (!result.problem.isEmpty() && result.identity.isEmpty())
        return {result.port, "-", "-", "-", "-", "-", result.problem};
    QString state = result.in_boot_loader ? QStringLiteral("boot loader") : QString();
    if (!result.problem.isEmpty())
        state = result.problem;
    return {result.port, result.identity, result.model.isEmpty() ? QStringLiteral("-") : result.model,
            module_report::kind_text(result), result.application, result.boot_loader, state};
}

}  // namespace

int run_scan(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Looks for modules on every serial port the system lists (those the window's port picker offers) and on "
        "every --port, all at once: identity, model, kind, application and boot-loader versions, or why nothing "
        "answered. Each question is asked at most twice."
        "\nExit status 0 when at least one module answered, 12 when none did.");
    // The help text takes its timeout from here and the probe takes it from options, so both are
    // given the same constant.
    command_line::add_connection_options(parser, ConnectionOptions::Ports::several,
                                         ModuleProbe::default_answer_timeout_ms, ModuleProbe::asks_per_question);
    parser.addOption({"only", "Probe only the ports given with --port, not the system's."});
    parser.addOption({"json", "Print one JSON array with an object per port."});
    ConnectionOptions options;
    options.takes = ConnectionOptions::Ports::several;
    // Without --port the system's own ports are probed, so a missing port is no error here.
    options.port_required = false;
    options.answer_timeout_ms = ModuleProbe::default_answer_timeout_ms;
    const int parsed = command_line::parse_options_only(parser, "scan", arguments, options);
    if (parsed >= 0)
        return parsed;

    // The port list is known only after parsing; --only with no port would leave nothing to probe.
    if (parser.isSet("only") && options.ports.isEmpty()) {
        cli_output::print_error("--only needs the ports to probe (--port)");
        return exit_status::usage;
    }
    // With --only the list is used as given; otherwise scan_ports builds it with the --port values
    // as its input.
    const QStringList ports = parser.isSet("only") ? options.ports : ModuleProbe::scan_ports(options.ports);
    const QList<ProbeResult> results = ModuleProbe::probe_all(ports, options.answer_timeout_ms);
    if (parser.isSet("json")) {
        QJsonArray rows;
        for (const ProbeResult &result : results)
            rows.append(json_row(result));
        cli_output::print_json(rows);
    } else {
        QList<QStringList> rows;
        for (const ProbeResult &result : results)
            rows << text_row(result);
        cli_output::print(
            result_table::text({"PORT", "IDENTITY", "MODEL", "KIND", "APPLICATION", "BOOT LOADER", "STATE"}, rows)
                .chopped(1));
    }
    // A script asks "is anything there?": a scan that met no module fails.
    for (const ProbeResult &result : results)
        if (!result.identity.isEmpty())
            return exit_status::success;
    // Reached when no result has an identity, which includes an empty port list.
    return exit_status::no_answer;
}
