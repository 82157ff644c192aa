#include "PortUpdate.h"

#include "CliOutput.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "ModuleReport.h"
#include "SignalStop.h"
#include "firmware/FirmwareSnapshot.h"
#include "firmware/ProtocolCodes.h"
#include "link/ModuleConnection.h"
#include "iomodule/ServiceLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>

namespace {

// Takes the outcome by value, so image facts already in it reach the log entry. The state can be
// given as the earlier application because this is used only before the update job has begun.
UpdateOutcome stopped_before_start(UpdateOutcome outcome)
{
    outcome.code = UpdateOutcome::stopped;
    outcome.text = UpdateOutcome::code_text(UpdateOutcome::stopped);
    outcome.state = UpdateOutcome::ModuleState::earlier_application;
    return outcome;
}

// What the image is, before the module says anything.
UpdateOutcome facts_of(const PortUpdate::Image *image)
{
    // With no image chosen yet (several were loaded), the default outcome goes back with its image
    // fields unset.
    UpdateOutcome facts;
    if (!image)
        return facts;
    const FirmwareSnapshot &snapshot = *image->snapshot;
    facts.image_block = snapshot.version_block().bytes();
    facts.image_model = snapshot.model_name();
    facts.image_size = snapshot.size();
    facts.check_value = snapshot.check_value();
    facts.sha256 = snapshot.sha256();
    return facts;
}

// The second text of a version block, which tells one version from another.
QString short_version(const QByteArray &block)
{
    // A summary "A B C" gives "B"; one with a single word or none gives "?".
    const QStringList words = VersionBlock(block).summary().split(' ', Qt::SkipEmptyParts);
    return words.size() > 1 ? words.at(1) : QStringLiteral("?");
}

}  // namespace

PortUpdate::PortUpdate(const QList<Image> &images, const Settings &settings)
    : m_images(images)
    , m_settings(settings)
{
}

int PortUpdate::load_images(const QStringList &arguments, const QString &directory, QList<Image> &images)
{
    // Named files come first, then the directory's files sorted by name, so the order of loading
    // and of any complaint is the same on each run. Paths keep the spelling the user gave;
    // local_path() is applied just for opening.
    QStringList paths = arguments;
    if (!directory.isEmpty()) {
        const QDir dir(command_line::local_path(directory));
        if (!dir.exists()) {
            cli_output::print_error(QStringLiteral("--images %1: no such directory").arg(directory));
            return exit_status::usage;
        }
        for (const QString &name : dir.entryList({QStringLiteral("*.bin")}, QDir::Files, QDir::Name))
            paths << QDir(directory).filePath(name);
        // An empty directory is an error only when no file was named either.
        if (paths.isEmpty()) {
            cli_output::print_error(QStringLiteral("--images %1: no *.bin in it").arg(directory));
            return exit_status::usage;
        }
    }
    QHash<QByteArray, QString> path_of_model;
    for (const QString &path : paths) {
        // The snapshot is shared, so copying an Image for another port does not copy the firmware
        // bytes.
        Image image{path, std::make_shared<const FirmwareSnapshot>(
                              FirmwareSnapshot::load(command_line::local_path(path)))};
        if (!image.snapshot->is_usable()) {
            cli_output::print_error(image.snapshot->problem_text() + ": " + path);
            // Images accepted before the failing one stay in the list, so the caller has to go by
            // the status, not by whether the list is empty.
            return image.snapshot->error_code();
        }
        const QByteArray model = image.snapshot->model_name();
        if (path_of_model.contains(model)) {
            // Which of the two a module of that model should get is not ours to guess.
            cli_output::print_error(QStringLiteral("%1 and %2 are both for model %3; give one")
                                        .arg(path_of_model.value(model), path, cli_output::module_text(model)));
            return exit_status::usage;
        }
        path_of_model.insert(model, path);
        images << image;
    }
    return exit_status::success;
}

PortUpdate::Result PortUpdate::run(const QString &port, Report &report) const
{
    Result result;
    const Image *used = nullptr;
    report.state(state_word(PortState::identifying));
    result.outcome = run_job(port, report, used);
    result.entry = ServiceLog::update_entry(result.outcome, port);
    if (used) {
        result.entry.image = used->path;
        result.entry.image_size = result.outcome.image_size;
        result.entry.image_check16 = result.outcome.check_value;
        result.entry.image_sha256 = QString::fromLatin1(result.outcome.sha256.toHex());
    }
    if (result.outcome.code == UpdateOutcome::stopped)
        result.entry.result = SignalStop::exit_status();
    if (m_settings.dry_run && result.outcome.succeeded())
        result.entry.module_state.clear();  // nothing was done to it
    report.state(final_state(result));
    return result;
}

const PortUpdate::Image *PortUpdate::image_for(ModuleConnection &module, UpdateOutcome &refusal) const
{
    if (m_images.size() == 1)
        return &m_images.first();
    // Several images: the module's model decides, asked before the job
    // asks again; for a boot loader that tells none, the one remembered.
    QByteArray running;
    QByteArray model;
    const bool answered = module.request_info(protocol::query_application_info, running);
    const bool in_boot_loader = answered && VersionBlock(running).is_boot_loader();
    refusal.model_told = answered && module.query_model(model, in_boot_loader);
    if (answered && !refusal.model_told && in_boot_loader) {
        model = ServiceLog::remembered_model(m_settings.log_path, module.identity());
        refusal.model_remembered = !model.isEmpty();
    }
    if (refusal.model_known()) {
        for (const Image &image : m_images)
            if (image.snapshot->model_name() == model)
                return &image;
    }
    refusal.identity = module.identity();
    refusal.module_model = model;
    refusal.module_block = running;
    refusal.found_in_boot_loader = in_boot_loader;
    refusal.state = in_boot_loader ? UpdateOutcome::ModuleState::boot_loader
                                   : UpdateOutcome::ModuleState::earlier_application;
    if (!answered) {
        int status = exit_status::no_answer;
        refusal.text = module_report::unanswered_text(module, status);
        refusal.code = status;
        return nullptr;
    }
    refusal.code = exit_status::model_mismatch;
    refusal.text = refusal.model_known()
                       ? QCoreApplication::translate("PortUpdate", "没有型号%1的固件").arg(cli_output::module_text(model))
                       : QCoreApplication::translate("PortUpdate", "模块在引导程序中，型号未知，没有可用的固件"
                                                                   "（请单独给出它的固件并加 --force）");
    return nullptr;
}

UpdateJob::Options PortUpdate::job_options() const
{
    UpdateJob::Options options;
    options.force = m_settings.force;
    options.skip_same_version = m_settings.skip_current;
    options.plan_only = m_settings.dry_run;
    const QString log_path = m_settings.log_path;
    options.remembered_model = [log_path](const QString &identity) {
        return ServiceLog::remembered_model(log_path, identity);
    };
    return options;
}

UpdateOutcome PortUpdate::run_job(const QString &port, Report &report, const Image *&used) const
{
    used = m_images.size() == 1 ? &m_images.first() : nullptr;
    UpdateOutcome nothing_sent = facts_of(used);
    if (SignalStop::signal_number() != 0)
        return stopped_before_start(nothing_sent);

    ModuleConnection module(port, m_settings.answer_timeout_ms);
    SignalStop::stop_with_signals(module);
    const int connected = module.connect_module();
    if (SignalStop::signal_number() != 0)
        return stopped_before_start(nothing_sent);
    if (connected != exit_status::success) {
        nothing_sent.code = connected;
        nothing_sent.text = module_report::connection_failure_text(module, connected);
        return nothing_sent;
    }
    report.note("identity: " + module.identity());
    used = image_for(module, nothing_sent);
    if (!used) {
        module.close();
        return nothing_sent;
    }

    const UpdateJob::Options options = job_options();
    ModuleConnection::JobReport job_report;
    job_report.progress = [&report](int percent) { report.progress(percent); };
    const bool plan_only = m_settings.dry_run;
    job_report.stage = [&report, plan_only](int stage, int attempt, int attempts) {
        // A dry run writes nothing: it says what an update would do.
        const QString note = plan_only && stage == UpdateJob::stage_boot_loader_found
                                 ? QStringLiteral("the module is in its boot loader: an update would write the "
                                                  "firmware directly")
                                 : stage_note(stage, attempt, attempts);
        if (!note.isEmpty())
            report.note(note);
        if (stage == UpdateJob::stage_new_attempt)
            report.attempt(attempt, attempts);
        const QString state = stage_state(stage);
        if (!state.isEmpty())
            report.state(state);
    };
    job_report.checked = [this, &report](const UpdateOutcome &facts) { print_facts(facts, report); };
    UpdateOutcome outcome = module.run_update_job(used->snapshot, options, job_report);
    module.close();
    explain(outcome);
    return outcome;
}

void PortUpdate::explain(UpdateOutcome &outcome) const
{
    const QString force_hint = QCoreApplication::translate("PortUpdate", "（--force 仍然写入该固件）");
    const bool current = outcome.module_block == outcome.image_block;
    if (outcome.succeeded() && m_settings.skip_current && current)
        outcome.text = QCoreApplication::translate("PortUpdate", "已是该版本");
    else if (outcome.succeeded() && m_settings.dry_run)
        outcome.text = QCoreApplication::translate("PortUpdate", "将写入 %1 \u2192 %2")
                           .arg(outcome.found_in_boot_loader ? QCoreApplication::translate("PortUpdate", "引导程序")
                                                             : short_version(outcome.module_block),
                                short_version(outcome.image_block));
    else if (outcome.succeeded())
        outcome.text = UpdateOutcome::code_text(UpdateOutcome::success);
    else if (outcome.model_unknown_in_boot_loader())
        outcome.text += force_hint;
    else if (outcome.code == exit_status::model_mismatch)
        outcome.text += QCoreApplication::translate("PortUpdate", "固件的型号为%1，模块为%2；--force 仍然写入。")
                            .arg(outcome.image_model.isEmpty() ? QCoreApplication::translate("PortUpdate", "（未注明型号）")
                                                               : cli_output::module_text(outcome.image_model),
                                 cli_output::module_text(outcome.module_model));
    else if (outcome.code == exit_status::no_answer && !outcome.model_told)
        outcome.text += force_hint;
}

void PortUpdate::print_facts(const UpdateOutcome &facts, Report &report) const
{
    const QString forced = m_settings.force ? QStringLiteral(", written anyway (--force)") : QString();
    const QString where = facts.found_in_boot_loader ? QStringLiteral(" (in its boot loader)") : QString();
    if (facts.model_told)
        report.note("module model: " + cli_output::module_text(facts.module_model) + where);
    else if (facts.model_remembered)
        report.note("module model: " + cli_output::module_text(facts.module_model) + where
                    + QStringLiteral(", as the service log remembers it"));
    else
        report.note(QStringLiteral("module model: unknown") + where + forced);
    report.note("image model: " + cli_output::module_text(facts.image_model));
    if (facts.model_known() && facts.module_model != facts.image_model && m_settings.force)
        report.note("model differs, written anyway (--force)");
}

// The core's text of the stage, in the interface's language, as the
// window shows it; the stages the progress shows well enough pass silently
// in the first attempt.
QString PortUpdate::stage_note(int stage, int attempt, int attempts)
{
    switch (stage) {
    case UpdateJob::stage_boot_loader_found:
    case UpdateJob::stage_new_attempt:
    case UpdateJob::stage_boot_in:
    case UpdateJob::stage_end:
    case UpdateJob::stage_run_check: return UpdateJob::stage_text(stage, attempt, attempts);
    case UpdateJob::stage_start:
    case UpdateJob::stage_packets: return attempt > 1 ? UpdateJob::stage_text(stage, attempt, attempts) : QString();
    default: return QString();
    }
}

QString PortUpdate::stage_state(int stage)
{
    switch (stage) {
    case UpdateJob::stage_boot_in:
    case UpdateJob::stage_start: return state_word(PortState::writing);
    case UpdateJob::stage_end: return state_word(PortState::checking);
    case UpdateJob::stage_run_check: return state_word(PortState::verifying);
    default: return QString();
    }
}

QString PortUpdate::state_word(PortState state)
{
    switch (state) {
    case PortState::waiting: return QCoreApplication::translate("PortUpdate", "等待");
    case PortState::identifying: return QCoreApplication::translate("PortUpdate", "识别中");
    case PortState::writing: return QCoreApplication::translate("PortUpdate", "写入中");
    case PortState::checking: return QCoreApplication::translate("PortUpdate", "校验中");
    case PortState::verifying: return QCoreApplication::translate("PortUpdate", "确认运行");
    case PortState::done: return QCoreApplication::translate("PortUpdate", "完成");
    }
    return QString();
}

QString PortUpdate::final_state(const Result &result)
{
    if (result.outcome.succeeded())
        // Written and running, or left as it was (already
        // current, or a plan): the module's state tells which.
        return result.outcome.state == UpdateOutcome::ModuleState::new_image ? state_word(PortState::done)
                                                                              : result.outcome.text;
    // Refused before anything was written: the module is as it was.
    const UpdateOutcome &outcome = result.outcome;
    const bool refused = outcome.state == UpdateOutcome::ModuleState::earlier_application &&
                         (outcome.code == exit_status::model_mismatch ||
                          (outcome.code == exit_status::no_answer && !outcome.module_block.isEmpty()));
    return (refused ? QCoreApplication::translate("PortUpdate", "已拒绝：%1 %2")
                    : QCoreApplication::translate("PortUpdate", "失败：%1 %2"))
        .arg(result.entry.result)
        .arg(result.entry.result_text);
}
