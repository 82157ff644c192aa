/*
 * Runs the update command: it checks the command line, loads the images, writes them to one port
 * or to several and reports the results. One named port goes through update_one, with live notes
 * and a progress bar. Several ports, or the ones --all finds by probing, go through update_many,
 * where PortBatch runs a job for each port and the jobs post their progress to the main thread's
 * display. Both paths use the same PortUpdate, and in both a signal overrides the exit status.
 */
#include "CommandUpdate.h"

#include "CliOutput.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "ModuleReport.h"
#include "MultiProgressDisplay.h"
#include "PortBatch.h"
#include "PortUpdate.h"
#include "ProgressDisplay.h"
#include "ResultTable.h"
#include "SignalStop.h"
#include "firmware/FirmwareSnapshot.h"
#include "link/ModuleProbe.h"
#include "iomodule/ServiceLog.h"

#include <QCommandLineParser>
#include <QJsonObject>
#include <QMetaObject>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// One port: what it learns is printed as it comes, with a progress bar.
class PrintedReport : public PortUpdate::Report
{
public:
    explicit PrintedReport(bool quiet) : m_quiet(quiet) {}
    void note(const QString &line) override
    {
        if (m_quiet)
            return;
        // The bar is ended first, so the note does not land on the line the bar is drawn on.
        m_display.finish();
        cli_output::print(line);
    }
    void progress(int percent) override
    {
        if (!m_quiet)
            m_display.show(percent);
    }
    void finish() { m_display.finish(); }

private:
    bool m_quiet = false;
    ProgressDisplay m_display{cli_output::progress_is_terminal()};
};

// One of several ports, in its own thread: its state and progress are
// shown by the main thread; the rest goes into the closing table.
class ParallelReport : public PortUpdate::Report
{
public:
    ParallelReport(QObject *printer, MultiProgressDisplay *display, int index)
        : m_printer(printer), m_display(display), m_index(index)
    {
    }
    void note(const QString &) override {}
    void progress(int percent) override
    {
        post([percent](MultiProgressDisplay &display, int index) { display.show(index, percent); });
    }
    void state(const QString &text) override
    {
        post([text](MultiProgressDisplay &display, int index) { display.show_state(index, text); });
    }
    void attempt(int attempt, int attempts) override
    {
        post([attempt, attempts](MultiProgressDisplay &display, int index) {
            display.show_attempt(index, attempt, attempts);
        });
    }

private:
    // The posted call runs later, in the thread of m_printer, so callers capture their values by
    // copy and show itself is copied; a captured reference could point to a variable that is
    // already gone.
    template<typename Show>
    void post(Show show)
    {
        if (!m_display)
            return;  // --quiet
        // Copied to locals so that the lambda does not capture this: the queued call then depends
        // on the display's lifetime, not on the report's.
        MultiProgressDisplay *display = m_display;
        const int index = m_index;
        QMetaObject::invokeMethod(m_printer, [display, index, show] { show(*display, index); },
                                  Qt::QueuedConnection);
    }

    QObject *m_printer;
    MultiProgressDisplay *m_display;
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
    const QString advice = result.outcome.advice();
    if (!advice.isEmpty())
        cli_output::print_error(advice);
}

// One port of several that failed: what its module runs, where to look.
void print_port_state(const PortUpdate::Result &result)
{
    const QString advice = result.outcome.advice();
    cli_output::print_error(result.entry.port + ": " + UpdateOutcome::state_text(result.outcome.state)
                            + (advice.isEmpty() ? QString() : QStringLiteral(". ") + advice));
}

QString version_of(const QJsonValue &value)
{
    // An entry without a before or after value gives an empty cell: toObject() of anything but an
    // object is an empty object, and a missing key turns into an empty string.
    return value.toObject().value("version").toString();
}

QString text_table(const QList<ServiceLogEntry> &entries)
{
    QList<QStringList> rows;
    for (const ServiceLogEntry &entry : entries)
        rows << QStringList{entry.port,  entry.result_text,        entry.identity,
                            entry.model, version_of(entry.before), version_of(entry.after)};
    return result_table::text({"PORT", "RESULT", "IDENTITY", "MODEL", "OLD VERSION", "NEW VERSION"}, rows).chopped(1);
}

int update_one(const PortUpdate &update, const QString &port, const PortBatch::Options &batch_options)
{
    PrintedReport report(batch_options.quiet);
    const PortUpdate::Result result = update.run(port, report);
    report.finish();
    if (!batch_options.quiet)
        print_outcome(result);
    if (!batch_options.dry_run)
        result_table::log_all(batch_options.log_path, {result.entry});
    // JSON wins over the other two. Without it the table appears in quiet mode, where
    // print_outcome was skipped, and for a dry run; a plain run has had its outcome printed above
    // and gets no table.
    if (batch_options.json)
        cli_output::print_json(result_table::json({result.entry}));
    else if (batch_options.quiet || batch_options.dry_run)
        cli_output::print(text_table({result.entry}));
    // A signal outranks the port's own result: after SIGINT the command exits with 130, as the
    // help lists it, whatever the entry says.
    return SignalStop::signal_number() != 0 ? SignalStop::exit_status() : result.entry.result;
}

int update_many(const PortUpdate &update, const QStringList &ports, const PortBatch::Options &batch_options,
                const QList<ServiceLogEntry> &skipped = {})
{
    QObject printer;  // lives in this thread: the states are shown here
    // Stays null in quiet mode, which post() checks. Declared before batch, like printer, so that
    // both outlive it: the jobs hold plain pointers to them.
    std::unique_ptr<MultiProgressDisplay> display;
    if (!batch_options.quiet)
        display = std::make_unique<MultiProgressDisplay>(ports, cli_output::progress_is_terminal());
    // Sized before the first job starts and not resized afterwards, so each job can write its own
    // element from its own thread without a lock.
    std::vector<PortUpdate::Result> results(size_t(ports.size()));
    PortBatch batch(ports, batch_options);
    batch.set_skipped(skipped);
    // The job has to run outside the printer's thread, and this thread has to handle events
    // meanwhile: the job ends with a blocking queued call to the printer, which would deadlock
    // within one thread. Qt delivers calls queued from one thread to one object in the order they
    // were posted, so that empty call returns only after the job's earlier state and progress
    // calls have run.
    const int status = batch.run(
        [&](int index) {
            ParallelReport report(&printer, display.get(), index);
            results[size_t(index)] = update.run(ports.at(index), report);
            // What is still on its way to the display is shown before the table.
            QMetaObject::invokeMethod(&printer, [] {}, Qt::BlockingQueuedConnection);
            return results[size_t(index)].entry;
        },
        [&](const QList<ServiceLogEntry> &entries) {
            // Each port that failed says what its module runs now.
            for (const PortUpdate::Result &result : results)
                if (!result.outcome.succeeded() && !batch_options.quiet)
                    print_port_state(result);
            return text_table(entries);
        });
    return SignalStop::signal_number() != 0 ? SignalStop::exit_status() : status;
}

// A port --all leaves out: nothing was sent to its module.
ServiceLogEntry skipped_entry(const ProbeResult &module, const QString &why)
{
    ServiceLogEntry entry;
    entry.port = module.port;
    entry.identity = module.identity;
    entry.model = module.model;
    entry.action = QStringLiteral("update");
    // An empty problem means the module answered but no image suits it; otherwise the probe
    // failed, which counts as no answer.
    entry.result = module.problem.isEmpty() ? exit_status::model_mismatch : exit_status::no_answer;
    entry.result_text = QStringLiteral("skipped: ") + why;
    // The state is filled in only for a module that answered. Nothing was written, so one outside
    // its boot loader still runs the application it had.
    if (module.problem.isEmpty())
        entry.module_state = UpdateOutcome::state_name(module.in_boot_loader ? UpdateOutcome::ModuleState::boot_loader
                                                                              : UpdateOutcome::ModuleState::earlier_application);
    return entry;
}

// The ports on which a scan finds a module that one of the images is for;
// every other port is named with why it is left out, and kept in `skipped`.
QStringList ports_for_images(const QStringList &given, const QList<PortUpdate::Image> &images,
                             const QString &log_path, QList<ServiceLogEntry> &skipped)
{
    QStringList ports;
    const QList<ProbeResult> found =
        ModuleProbe::probe_all(ModuleProbe::scan_ports(given), ModuleProbe::default_answer_timeout_ms);
    for (const ProbeResult &module : found) {
        // Stays empty only for a port that is to be updated; each reason below fills it, and the
        // test after them sorts the port by it.
        QString why;
        // A boot loader that tells no model may be remembered by its identity.
        const QByteArray model = module.model.isEmpty() && module.in_boot_loader
                                     ? ServiceLog::remembered_model(log_path, module.identity)
                                     : module.model.toLocal8Bit();
        // The order matters: a failed probe is reported with its own problem, and a boot loader
        // whose model stays unknown gets its hint before the image comparison could report it as a
        // model without an image.
        if (!module.problem.isEmpty())
            why = module.problem;
        else if (model.isEmpty() && module.in_boot_loader)
            why = QStringLiteral("in its boot loader, model unknown (update it with --port and --force)");
        else if (std::none_of(images.begin(), images.end(), [&](const PortUpdate::Image &image) {
                     return image.snapshot->model_name() == model;
                 }))
            why = QStringLiteral("%1 of model %2: no image for it").arg(module_report::kind_text(module), module.model);
        if (why.isEmpty()) {
            ports << module.port;
        } else {
            cli_output::print(cli_output::module_text(QStringLiteral("skipped %1: %2").arg(module.port, why)));
            skipped << skipped_entry(module, why);
        }
    }
    return ports;
}

}  // namespace

int run_update(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Writes a firmware image into the module, or into several at once (one --port each, or --all). Each image "
        "must be an application image. With several images (or --images) each module gets the one of its model; "
        "with one, its model name must be the module's unless --force is given. With several ports a table closes "
        "the run; the exit status is that of the first port, in the order given, that failed.");
    command_line::add_connection_options(parser, ConnectionOptions::Ports::several);
    parser.addOption({"force", "Write the image even when its model name differs from the module's, or when "
                               "the module's model is unknown (it does not tell it, and for a boot loader the "
                               "service log does not remember it)."});
    parser.addOption({"all", "Update every port on which a scan finds a module one of the images is for; every "
                             "other port is listed with why it was skipped."});
    parser.addOption({"images", "Every *.bin in DIR is an image, one per model.", "DIR"});
    parser.addOption({"skip-current", "Leave a module that already runs the image's version untouched "
                                      "(\"already current\", a success)."});
    PortBatch::add_options(parser, true);
    parser.addPositionalArgument("IMAGE", "The firmware image (.bin); several for modules of several models.",
                                 "IMAGE...");
    const int parsed = command_line::parse(parser, "update", arguments);
    if (parsed >= 0)
        return parsed;
    // Positional images and --images may be given together, so only the lack of both is an error.
    if (parser.positionalArguments().isEmpty() && !parser.isSet("images")) {
        cli_output::print_error("update needs an IMAGE, or --images DIR");
        return exit_status::usage;
    }
    ConnectionOptions options;
    options.takes = ConnectionOptions::Ports::several;
    // With --all the scan finds the ports, so --port may be missing; ports that are given are
    // handed to the scan.
    options.port_required = !parser.isSet("all");
    PortBatch::Options batch_options;
    if (!command_line::read_connection_options(parser, options) || !PortBatch::read_options(parser, batch_options))
        return exit_status::usage;

    QList<PortUpdate::Image> images;
    // Images are loaded before a port is opened or probed, so a failure here ends the run with no
    // module touched.
    const int image_status = PortUpdate::load_images(parser.positionalArguments(), parser.value("images"), images);
    if (image_status != exit_status::success)
        return image_status;
    PortUpdate::Settings settings;
    settings.force = parser.isSet("force");
    settings.skip_current = parser.isSet("skip-current");
    settings.dry_run = batch_options.dry_run;
    settings.answer_timeout_ms = options.answer_timeout_ms;
    settings.log_path = batch_options.log_path;
    const PortUpdate update(images, settings);

    // --all takes the batch path even when it finds a single port, so that the skipped ports reach
    // the batch as well.
    if (!parser.isSet("all") && options.ports.size() == 1)
        return update_one(update, options.port, batch_options);
    QStringList ports = options.ports;
    QList<ServiceLogEntry> skipped;
    if (parser.isSet("all")) {
        ports = ports_for_images(options.ports, images, batch_options.log_path, skipped);
        // With JSON asked for, a run that finds nothing to update still prints a document, made of
        // the skipped ports, before it fails.
        if (ports.isEmpty()) {
            cli_output::print_error(QStringLiteral("no module found that an image is for"));
            if (batch_options.json)
                cli_output::print_json(PortBatch::skipped_json(skipped));
            return exit_status::model_mismatch;
        }
    }
    return update_many(update, ports, batch_options, skipped);
}
