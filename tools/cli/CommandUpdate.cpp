#include "CommandUpdate.h"

#include "CliOutput.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "ModuleProbe.h"
#include "MultiProgressDisplay.h"
#include "ParallelPorts.h"
#include "PortUpdate.h"
#include "ProgressDisplay.h"
#include "ResultTable.h"
#include "ServiceLogOptions.h"
#include "SignalStop.h"
#include "firmware/FirmwareSnapshot.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QJsonDocument>
#include <QMetaObject>

#include <vector>

namespace {

// One port: what it learns is printed as it comes, with a progress bar.
class PrintedReport : public PortUpdate::Report
{
public:
    void note(const QString &line) override
    {
        m_display.finish();
        cli_output::print(line);
    }
    void progress(int percent) override { m_display.show(percent); }
    void finish() { m_display.finish(); }

private:
    ProgressDisplay m_display{cli_output::stdout_is_terminal()};
};

// One of several ports, in its own thread: only progress is shown, by the
// main thread; the rest goes into the closing table.
class ParallelReport : public PortUpdate::Report
{
public:
    ParallelReport(QObject *printer, MultiProgressDisplay &display, int index)
        : m_printer(printer), m_display(display), m_index(index)
    {
    }
    void note(const QString &) override {}
    void progress(int percent) override
    {
        MultiProgressDisplay &display = m_display;
        const int index = m_index;
        QMetaObject::invokeMethod(m_printer, [&display, index, percent] { display.show(index, percent); },
                                  Qt::QueuedConnection);
    }

private:
    QObject *m_printer;
    MultiProgressDisplay &m_display;
    int m_index;
};

// A failure is followed by what the module runs now and what to do next.
void print_outcome(const PortUpdate::Result &result)
{
    if (result.outcome.succeeded()) {
        cli_output::print(result.entry.result_text);
        return;
    }
    cli_output::print_error(result.entry.result_text);
    cli_output::print_error(UpdateOutcome::state_text(result.outcome.state));
}

int update_one(const PortUpdate &update, const QString &port, const QString &log_path)
{
    PrintedReport report;
    const PortUpdate::Result result = update.run(port, report);
    report.finish();
    print_outcome(result);
    result_table::log_all(log_path, {result.entry});
    return SignalStop::signal_number() != 0 ? SignalStop::exit_status() : result.entry.result;
}

QString version_of(const QJsonValue &value)
{
    return value.toObject().value("version").toString();
}

void print_table(const QList<ServiceLogEntry> &entries, bool json)
{
    if (json) {
        cli_output::print(
            QString::fromUtf8(QJsonDocument(result_table::json(entries)).toJson(QJsonDocument::Compact)));
        return;
    }
    QList<QStringList> rows;
    for (const ServiceLogEntry &entry : entries)
        rows << QStringList{entry.port,           entry.identity,           entry.model,
                            version_of(entry.before), version_of(entry.after), entry.result_text};
    cli_output::print(
        result_table::text({"PORT", "IDENTITY", "MODEL", "OLD VERSION", "NEW VERSION", "RESULT"}, rows).chopped(1));
}

int update_many(const PortUpdate &update, const QStringList &ports, bool json, const QString &log_path)
{
    QObject printer;  // lives in this thread: the progress is shown here
    MultiProgressDisplay display(ports, cli_output::stdout_is_terminal());
    std::vector<PortUpdate::Result> results(size_t(ports.size()));
    ParallelPorts::run(ports.size(), [&](int index) {
        ParallelReport report(&printer, display, index);
        results[size_t(index)] = update.run(ports.at(index), report);
    });
    // Progress values still on their way are shown before the table.
    QCoreApplication::sendPostedEvents(&printer, QEvent::MetaCall);
    QList<ServiceLogEntry> entries;
    for (const PortUpdate::Result &result : results) {
        entries << result.entry;
        // Each port that failed says on stderr what its module runs now.
        if (!result.outcome.succeeded() && !json)
            cli_output::print_error(result.entry.port + ": " + UpdateOutcome::state_text(result.outcome.state));
    }
    print_table(entries, json);
    result_table::log_all(log_path, entries);
    return SignalStop::signal_number() != 0 ? SignalStop::exit_status() : result_table::first_failure(entries);
}

// The ports on which a scan finds a module of `model`.
QStringList ports_with_model(const QStringList &given, const QByteArray &model)
{
    QStringList ports;
    const QList<ProbeResult> found =
        ModuleProbe::probe_all(ModuleProbe::scan_ports(given), ModuleProbe::default_answer_timeout_ms);
    for (const ProbeResult &module : found)
        if (module.problem.isEmpty() && module.model.toLocal8Bit() == model)
            ports << module.port;
    return ports;
}

}  // namespace

int run_update(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Writes a firmware image into the module, or into several at once (one --port each, or --all). The image "
        "must be an application image, and its model name must be the one the module reports unless --force is "
        "given. With several ports a table closes the run; the exit status is that of the first port, in the "
        "order given, that failed.");
    command_line::add_connection_options(parser, ConnectionOptions::Ports::several);
    parser.addOption({"force", "Write the image even when its model name differs from the module's, or when "
                               "the module does not tell its model (held in its boot loader)."});
    parser.addOption({"all", "Update every port on which a scan finds a module of the image's model."});
    parser.addOption({"json", "With several ports: print the closing table as JSON."});
    service_log_options::add(parser);
    parser.addPositionalArgument("IMAGE", "The firmware image (.bin).");
    const int parsed = command_line::parse(parser, "update", arguments);
    if (parsed >= 0)
        return parsed;
    if (parser.positionalArguments().size() != 1) {
        cli_output::print_error("update needs exactly one IMAGE");
        return exit_status::usage;
    }
    ConnectionOptions options;
    options.takes = ConnectionOptions::Ports::several;
    options.port_required = !parser.isSet("all");
    if (!command_line::read_connection_options(parser, options))
        return exit_status::usage;

    std::shared_ptr<const FirmwareSnapshot> image;
    const int image_status = PortUpdate::load_image(parser.positionalArguments().constFirst(), image);
    if (image_status != exit_status::success)
        return image_status;
    // From here on a signal stops the ports' updates at a safe point, and
    // each says what its module runs.
    SignalStop::install();
    const PortUpdate update(image, parser.isSet("force"), options.answer_timeout_ms);
    const QString log_path = service_log_options::path(parser);

    if (!parser.isSet("all") && options.ports.size() == 1)
        return update_one(update, options.port, log_path);
    QStringList ports = options.ports;
    if (parser.isSet("all")) {
        ports = ports_with_model(options.ports, image->model_name());
        if (ports.isEmpty()) {
            cli_output::print_error(
                QStringLiteral("no module of model %1 found").arg(cli_output::module_text(image->model_name())));
            return exit_status::model_mismatch;
        }
    }
    return update_many(update, ports, parser.isSet("json"), log_path);
}
