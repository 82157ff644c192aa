/*
 * Carries one update from the first identity query to an outcome that says what the module runs.
 * The run repeats attempts until one gets the image written or something ends the job; an attempt
 * queries the module, checks it against the image and then sends the image step by step through
 * one StepExchange. Two kinds of failure are kept apart: a step that merely went unconfirmed
 * leaves its code in m_failure for another attempt, while a call to end() is final. Flags set on
 * the way record how far the module was taken, and the final state is worked out from them last.
 */
#include "firmware/UpdateJob.h"

#include "firmware/FirmwareRunCheck.h"
#include "firmware/FirmwareSnapshot.h"
#include "firmware/PacketTransfer.h"
#include "firmware/ProtocolCodes.h"
#include "firmware/UpdateChannel.h"
#include "firmware/UpdateRequests.h"
#include "firmware/UpdateStep.h"
#include "firmware/VersionBlock.h"

#include <QCoreApplication>
#include <QDebug>

#include <iterator>

namespace {

using namespace update_requests;

// Writes one of the version lines, texts in the order 5, 1, 3, 4, 2.
void log_version_line(const char *label, const VersionBlock &block)
{
    qDebug("%s:%s %s %s %s %s", label, block.text(5).constData(), block.text(1).constData(),
           block.text(3).constData(), block.text(4).constData(), block.text(2).constData());
}

}  // namespace

// Job and exchange talk over the same channel, which is held as a plain pointer and must outlive
// the job; the image is shared, so its bytes stay valid for the whole run.
UpdateJob::UpdateJob(UpdateChannel *channel, std::shared_ptr<const FirmwareSnapshot> image, Options options)
    : m_channel(channel)
    , m_image(std::move(image))
    , m_options(options)
    , m_exchange(channel)
{
}

// Static, with an exchange of its own, so that it also works where no job exists. An empty result
// covers an unanswered query, a stop and a lost line alike; the caller has to ask the channel
// which it was.
QByteArray UpdateJob::query_identity(UpdateChannel *channel)
{
    StepExchange exchange(channel);
    QByteArray answer;
    if (!exchange.exchange(UpdateStep::of(UpdateStep::identity), answer))
        return {};
    // The identity is the tail of the answer, so whatever precedes it, the code byte included, is
    // cut off.
    const QByteArray identity = answer.right(identity_size);
    const QString text = identity_text(identity);
    qDebug().noquote() << text;
    channel->report_identity(text);
    return identity;
}

UpdateOutcome UpdateJob::run()
{
    // The image's facts are copied before the image is judged, so an outcome that refuses it still
    // describes it.
    if (m_image) {
        m_outcome.image_block = m_image->version_block().bytes();
        m_outcome.image_model = m_image->model_name();
        m_outcome.image_size = m_image->size();
        m_outcome.check_value = m_image->check_value();
        m_outcome.sha256 = m_image->sha256();
    }
    // Ends before anything is sent. The outcome keeps its default state, earlier_application,
    // which holds because the module was not touched.
    if (!m_image || !m_image->is_usable()) {
        end(m_image ? int(m_image->error_code()) : int(FirmwareUpdate::error_image_missing),
            m_image ? m_image->problem_text() : QString());
        return m_outcome;
    }
    // An attempt that fails without calling end() leads to the next one; the last such failure
    // becomes the job's code. The run check comes once, after an attempt that got through, and its
    // failure starts no new attempt.
    for (m_attempt = 1; !m_ended; ++m_attempt) {
        if (m_attempt > 1)
            stage(stage_new_attempt);
        if (attempt(m_attempt)) {
            run_check();
            break;
        }
        if (!m_ended && m_attempt == max_attempts)
            end(m_failure);
    }
    // Has to come before state_now(), which reads the flags this settles. With the line lost there
    // is nobody to ask.
    if (m_boot_in_sent && !m_boot_in_confirmed && !line_lost())
        settle_unconfirmed_boot_in();
    m_outcome.state = state_now();
    qDebug().noquote() << "update ended:" << m_outcome.code << UpdateOutcome::state_name(m_outcome.state);
    return m_outcome;
}

// Returns true once the image is written and the reboot has been asked for. On false, either the
// job has ended or m_failure holds the code of the step that failed.
bool UpdateJob::attempt(int number)
{
    if (stopping()) {
        end(UpdateOutcome::stopped);
        return false;
    }
    stage(stage_identity);
    const QByteArray identity = query_identity(m_channel);
    if (identity.isEmpty()) {
        // A lost line and a stop also leave the identity empty, so they are tested first to name
        // the real cause. An unanswered identity or version query ends the job; only failures from
        // boot-in onwards are worth another attempt.
        end(line_lost() ? int(UpdateOutcome::port_failed)
                        : stopping() ? int(UpdateOutcome::stopped) : int(FirmwareUpdate::error_identity));
        return false;
    }
    m_exchange.set_identity(identity);
    m_outcome.identity = identity_text(identity);
    if (check_module(number == 1) == Verdict::ended)
        return false;
    return write_image(identity);
}

// The first attempt learns and judges the module. Later ones only refresh m_in_boot_loader,
// because an earlier boot-in may have changed what answers; the facts and the decision of the
// first attempt stand.
UpdateJob::Verdict UpdateJob::check_module(bool first)
{
    stage(stage_version);
    QByteArray block;
    if (!query_version(block)) {
        end(line_lost() ? int(UpdateOutcome::port_failed)
                        : stopping() ? int(UpdateOutcome::stopped) : int(FirmwareUpdate::error_version_query));
        return Verdict::ended;
    }
    const VersionBlock module_block(block);
    m_in_boot_loader = module_block.is_boot_loader();
    if (!first)
        return Verdict::go_on;
    m_outcome.module_block = block;
    m_outcome.found_in_boot_loader = m_in_boot_loader;
    learn_model();
    // A model query cut short by a stop or a lost line looks like one without an answer. Without
    // this test the model rule below would refuse the module for the wrong reason.
    if (line_lost() || stopping()) {
        end(line_lost() ? UpdateOutcome::port_failed : UpdateOutcome::stopped);
        return Verdict::ended;
    }
    // Reported ahead of the model rule, so the receiver gets the facts even when the image is then
    // refused.
    m_channel->report_checked(m_outcome);
    if (model_refused())
        return Verdict::ended;
    if (m_in_boot_loader) {
        // The state a cut-off update leaves behind: no application will come
        // up to answer, so the image goes in at once.
        qDebug() << "device stays in boot loader";
        stage(stage_boot_loader_found);
    }
    // Comes after the model rule, so an equal version counts as success only for a matching model
    // or a forced run.
    if (m_options.skip_same_version && module_block == m_image->version_block()) {
        log_version_line("version", module_block);
        end(UpdateOutcome::success);
        return Verdict::ended;
    }
    log_version_line("old", module_block);
    log_version_line("new", m_image->version_block());
    if (m_options.plan_only) {
        end(UpdateOutcome::success);
        return Verdict::ended;
    }
    return Verdict::go_on;
}

// A boot loader may not know the identification: it is given one answer
// time, and the service log's record of its identity stands in for it.
void UpdateJob::learn_model()
{
    stage(stage_model);
    // Needs m_in_boot_loader from the version answer just taken, as the two kinds of module have
    // separate rows in the step table.
    const UpdateStep &step = UpdateStep::of(m_in_boot_loader ? UpdateStep::boot_loader_model : UpdateStep::model);
    QByteArray model;
    m_outcome.model_told = query_model(step, model);
    // Only a boot loader gets the remembered model. An application that does not tell its model
    // stays unknown, and an empty record does not count as remembered.
    if (!m_outcome.model_told && m_in_boot_loader && m_options.remembered_model) {
        model = m_options.remembered_model(m_outcome.identity);
        m_outcome.model_remembered = !model.isEmpty();
        if (m_outcome.model_remembered)
            qDebug() << "model remembered" << model;
    }
    m_outcome.module_model = model;
}

// The model rule, one for every module whatever it runs: the image's model
// must be the module's, told or remembered, unless forced.
bool UpdateJob::model_refused()
{
    if (m_options.force)
        return false;
    // An unknown model is refused under two codes: model_mismatch for a boot loader, which is what
    // model_unknown_in_boot_loader() looks for, and no_answer for an application.
    if (!m_outcome.model_known()) {
        qDebug() << "module model unknown, not written";
        if (m_in_boot_loader)
            end(UpdateOutcome::model_mismatch, boot_loader_model_text());
        else
            end(UpdateOutcome::no_answer, QCoreApplication::translate("UpdateJob", "模块未报告型号"));
        return true;
    }
    if (m_outcome.module_model != m_outcome.image_model) {
        qDebug() << "image model differs from the module's, not written";
        end(UpdateOutcome::model_mismatch);
        return true;
    }
    return false;
}

QString UpdateJob::boot_loader_model_text()
{
    return QCoreApplication::translate("UpdateJob", "模块在引导程序中，型号未知");
}

bool UpdateJob::query_version(QByteArray &block)
{
    QByteArray answer;
    if (!m_exchange.exchange(UpdateStep::of(UpdateStep::version), answer))
        return false;
    // Byte 0 is the answer's code; the version block starts at byte 1.
    block = answer.mid(1, VersionBlock::size);
    return true;
}

bool UpdateJob::query_model(const UpdateStep &step, QByteArray &model)
{
    QByteArray answer;
    if (!m_exchange.exchange(step, answer))
        return false;
    model = protocol::model_name(answer.mid(1));  // the answer with its code byte
    qDebug() << "model" << model;
    return true;
}

bool UpdateJob::write_image(const QByteArray &identity)
{
    m_exchange.set_identity(identity);
    // Set before the request goes out: once it may have reached the module, a missing confirmation
    // no longer proves that nothing changed.
    m_boot_in_sent = true;
    if (!confirm(UpdateStep::boot_in))
        return false;
    m_boot_in_confirmed = true;
    m_in_boot_loader = true;
    // The packets are cut from these very bytes, the ones read and checked
    // before the port was touched: a file changed on disk since cannot
    // reach the module.
    m_exchange.set_image(m_image->bytes());
    if (!confirm(UpdateStep::start))
        return false;
    stage(stage_packets);
    // Like an unconfirmed step, a failed transfer only leaves its code, so the next attempt begins
    // again from the identity query.
    if (!PacketTransfer(m_channel, m_exchange).send(m_image->size())) {
        m_failure = UpdateStep::of(UpdateStep::packets).error;
        if (line_lost() || stopping())
            end(line_lost() ? UpdateOutcome::port_failed : UpdateOutcome::stopped);
        return false;
    }
    // Only a confirmation asked for by the end request below counts: one
    // the module sent ahead (queued behind the packets' answers) confirms
    // no image.
    m_channel->discard_received();
    if (!confirm(UpdateStep::end))
        return false;
    m_end_confirmed = true;
    // The image is committed; the reboot goes out even when a stop was asked
    // for, so the module starts it. An unconfirmed reboot only shows in the log.
    stage(stage_reboot);
    QByteArray answer;
    m_exchange.exchange(UpdateStep::of(UpdateStep::reboot), answer);
    // The end is already confirmed here, so a line lost now gives the state installed_unconfirmed.
    if (line_lost()) {
        end(UpdateOutcome::port_failed);
        return false;
    }
    return true;
}

// A step that fails leaves its error code for the attempt; a lost line or a
// stop ends the job at once.
bool UpdateJob::confirm(UpdateStep::Id id)
{
    // Tested before the request as well as after it, so a stop that came between two steps keeps
    // the next one from being sent.
    if (line_lost() || stopping()) {
        end(line_lost() ? UpdateOutcome::port_failed : UpdateOutcome::stopped);
        return false;
    }
    const UpdateStep &row = UpdateStep::of(id);
    stage(row.stage);
    QByteArray answer;
    if (m_exchange.exchange(row, answer))
        return true;
    m_failure = row.error;
    if (line_lost() || stopping())
        end(line_lost() ? UpdateOutcome::port_failed : UpdateOutcome::stopped);
    return false;
}

// Asks for the version until the image's own block comes back or the check's time is up. Silence
// is expected at first, as the module may still be rebooting.
void UpdateJob::run_check()
{
    stage(stage_run_check);
    UpdateChannel *channel = m_channel;
    FirmwareRunCheck check(m_image->version_block(), [channel] { return channel->clock_ms(); });
    check.start();
    const UpdateStep &step = UpdateStep::of(UpdateStep::run_check);
    while (check.verdict() == FirmwareRunCheck::Waiting) {
        if (line_lost() || stopping()) {
            end(line_lost() ? UpdateOutcome::port_failed : UpdateOutcome::stopped);
            return;
        }
        m_exchange.ask(step);
        QByteArray answer;
        // The wait never outlasts the check: with an answer time of 1000 ms and 300 ms remaining,
        // it waits 300. The lower bound keeps a negative remainder out.
        const int wait_ms = qMax(0, qMin(m_channel->answer_timeout_ms(), check.remaining_ms()));
        // A false result does not say why, so the loop goes back to the tests for a lost line, a
        // stop and the time left.
        if (!m_exchange.wait_once(step, wait_ms, answer))
            continue;
        const QByteArray block = answer.mid(1, VersionBlock::size);
        if (check.take_answer(block) == FirmwareRunCheck::Running)
            break;
        m_in_boot_loader = VersionBlock(block).is_boot_loader();
        m_exchange.drop_frames_for(qMax(0, qMin(run_check_poll_ms, check.remaining_ms())));
    }
    if (check.verdict() == FirmwareRunCheck::Running)
        end(UpdateOutcome::success);
    else
        end(UpdateOutcome::firmware_not_running);
}

// If a boot loader answers, boot-in took effect after all. Without a usable answer the flags stay
// as they were.
void UpdateJob::settle_unconfirmed_boot_in()
{
    const UpdateStep &step = UpdateStep::of(UpdateStep::run_check);
    m_exchange.ask(step);
    QByteArray answer;
    if (m_exchange.wait_once(step, m_channel->answer_timeout_ms(), answer)) {
        m_in_boot_loader = VersionBlock(answer.mid(1, VersionBlock::size)).is_boot_loader();
        m_boot_in_sent = m_in_boot_loader;  // an application answers: boot-in did not take
    }
}

void UpdateJob::stage(int stage_now)
{
    qDebug() << "update stage" << stage_now << "attempt" << m_attempt;
    m_channel->report_stage(stage_now, m_attempt, max_attempts);
}

// The first ending stands and later calls change nothing. An empty text is replaced by the code's
// own.
void UpdateJob::end(int code, const QString &text)
{
    if (m_ended)
        return;
    m_ended = true;
    m_outcome.code = code;
    m_outcome.text = text.isEmpty() ? UpdateOutcome::code_text(code) : text;
}

// The order of the tests matters: success first, then a confirmed end, then a lost line, which
// outweighs what was known of the boot loader before. The last return is left for a module that
// boot-in did not change.
UpdateOutcome::ModuleState UpdateJob::state_now() const
{
    using State = UpdateOutcome::ModuleState;
    if (m_outcome.code == UpdateOutcome::success)
        return m_end_confirmed ? State::new_image : State::earlier_application;
    if (m_end_confirmed) {
        if (m_outcome.code != UpdateOutcome::firmware_not_running)
            return State::installed_unconfirmed;
        // It answered from its boot loader, or with another application, or
        // not at all: only the first says for sure what it runs.
        return m_in_boot_loader ? State::boot_loader : State::unknown;
    }
    if (m_boot_in_sent && line_lost())
        return State::unknown;
    if (m_boot_in_confirmed || m_in_boot_loader)
        return State::boot_loader;
    if (m_boot_in_sent)
        return State::unknown;
    return State::earlier_application;
}

bool UpdateJob::line_lost() const
{
    return !m_channel->is_running();
}

bool UpdateJob::stopping() const
{
    return m_channel->stop_requested();
}

QString UpdateJob::stage_text(int stage_now, int attempt, int attempts)
{
    // This stage has a sentence of its own that already holds the number, so it skips the step
    // table and the suffix for repeats.
    if (stage_now == stage_new_attempt)
        return QCoreApplication::translate("UpdateJob", "重新开始第%1次尝试").arg(attempt);
    // Stage numbers arrive as plain ints: a negative one is not looked up, and a stage without a
    // row or a text gives an empty string.
    const UpdateStep *step = stage_now >= 0 ? UpdateStep::of_stage(stage_now) : nullptr;
    if (!step || !step->stage_text)
        return QString();
    QString text = QCoreApplication::translate("UpdateJob", step->stage_text);
    if (attempt > 1)
        text += QCoreApplication::translate("UpdateJob", "（第%1次，共%2次）").arg(attempt).arg(attempts);
    return text;
}
