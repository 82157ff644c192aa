#include "PortUpdate.h"

#include "CliOutput.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "ModuleConnection.h"
#include "ModuleReport.h"
#include "SignalStop.h"
#include "firmware/FirmwareSnapshot.h"

#include <QCoreApplication>

namespace {

UpdateOutcome stopped_before_start(UpdateOutcome outcome)
{
    outcome.code = UpdateOutcome::stopped;
    outcome.text = UpdateOutcome::code_text(UpdateOutcome::stopped);
    outcome.state = UpdateOutcome::ModuleState::earlier_application;
    return outcome;
}

}  // namespace

PortUpdate::PortUpdate(std::shared_ptr<const FirmwareSnapshot> image, bool force, int answer_timeout_ms)
    : m_image(std::move(image))
    , m_force(force)
    , m_answer_timeout_ms(answer_timeout_ms)
{
}

int PortUpdate::load_image(const QString &argument, std::shared_ptr<const FirmwareSnapshot> &image)
{
    image = std::make_shared<const FirmwareSnapshot>(FirmwareSnapshot::load(command_line::local_path(argument)));
    if (!image->is_usable()) {
        cli_output::print_error(image->problem_text() + ": " + argument);
        return image->error_code();
    }
    return exit_status::success;
}

PortUpdate::Result PortUpdate::run(const QString &port, Report &report) const
{
    Result result;
    result.outcome = run_job(port, report);
    result.entry = ServiceLog::update_entry(result.outcome, port);
    if (result.outcome.code == UpdateOutcome::stopped)
        result.entry.result = SignalStop::exit_status();
    return result;
}

UpdateOutcome PortUpdate::run_job(const QString &port, Report &report) const
{
    // What the image is, before the module says anything.
    UpdateOutcome nothing_sent;
    nothing_sent.image_block = m_image->version_block().bytes();
    nothing_sent.image_model = m_image->model_name();
    nothing_sent.image_size = m_image->size();
    nothing_sent.check_value = m_image->check_value();
    nothing_sent.sha256 = m_image->sha256();
    if (SignalStop::signal_number() != 0)
        return stopped_before_start(nothing_sent);

    ModuleConnection module(port, m_answer_timeout_ms);
    module.stop_on_signal();
    const int connected = module.connect_module();
    if (SignalStop::signal_number() != 0)
        return stopped_before_start(nothing_sent);
    if (connected != exit_status::success) {
        nothing_sent.code = connected;
        nothing_sent.text = module_report::connection_failure_text(module, connected);
        return nothing_sent;
    }
    report.note("identity: " + module.identity());

    UpdateJob::Options options;
    options.force = m_force;
    ModuleConnection::JobReport job_report;
    job_report.progress = [&report](int percent) { report.progress(percent); };
    job_report.stage = [&report](int stage, int attempt, int attempts) {
        const QString note = stage_note(stage, attempt, attempts);
        if (!note.isEmpty())
            report.note(note);
    };
    job_report.checked = [this, &report](const UpdateOutcome &facts) { print_facts(facts, report); };
    UpdateOutcome outcome = module.run_update_job(m_image, options, job_report);
    module.close();
    if (outcome.succeeded())
        outcome.text = QStringLiteral("update finished");
    else if (outcome.code == exit_status::model_mismatch)
        outcome.text += QStringLiteral(" The image is for %1, the module is %2; --force writes it anyway.")
                            .arg(cli_output::module_text(outcome.image_model),
                                 cli_output::module_text(outcome.module_model));
    else if (outcome.code == exit_status::no_answer && !outcome.model_told)
        outcome.text += outcome.found_in_boot_loader
                            ? QStringLiteral(" The module is in its boot loader and cannot tell its model; "
                                             "--force writes the image anyway.")
                            : QStringLiteral(" The module did not tell its model; --force writes the image anyway.");
    return outcome;
}

void PortUpdate::print_facts(const UpdateOutcome &facts, Report &report) const
{
    if (facts.found_in_boot_loader)
        report.note(QStringLiteral("module model: none, it is in its boot loader%1")
                        .arg(m_force ? QStringLiteral(", written anyway (--force)") : QString()));
    else
        report.note("module model: " + (facts.model_told ? cli_output::module_text(facts.module_model)
                                                         : QStringLiteral("no answer") + (m_force ? QStringLiteral(", written anyway (--force)") : QString())));
    report.note("image model: " + cli_output::module_text(facts.image_model));
    if (facts.model_told && facts.module_model != facts.image_model && m_force)
        report.note("model differs, written anyway (--force)");
}

QString PortUpdate::stage_note(int stage, int attempt, int attempts)
{
    const QString of_attempts = QStringLiteral(" (attempt %1 of %2)").arg(attempt).arg(attempts);
    switch (stage) {
    case UpdateJob::stage_boot_loader_found:
        return QStringLiteral("the module is in its boot loader: writing the firmware directly");
    case UpdateJob::stage_new_attempt: return QStringLiteral("restarting attempt %1 of %2").arg(attempt).arg(attempts);
    case UpdateJob::stage_boot_in: return QStringLiteral("entering update mode") + (attempt > 1 ? of_attempts : QString());
    case UpdateJob::stage_start:
        return attempt > 1 ? QStringLiteral("starting the update") + of_attempts : QString();
    case UpdateJob::stage_packets:
        return attempt > 1 ? QStringLiteral("sending the image") + of_attempts : QString();
    case UpdateJob::stage_end:
        return QStringLiteral("the module is checking and committing the image") + (attempt > 1 ? of_attempts : QString());
    case UpdateJob::stage_run_check: return QStringLiteral("image written, waiting for the module to run it");
    default: return QString();
    }
}
