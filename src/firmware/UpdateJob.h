#pragma once

#include "firmware/FirmwareUpdate.h"
#include "firmware/StepExchange.h"
#include "firmware/UpdateOutcome.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class FirmwareSnapshot;
class UpdateChannel;
class VersionBlock;

// One whole firmware update of the connected module, the same for the
// window and the command line: identity, version, model (asked of a boot
// loader too, which may not know the question) and its comparison with the
// image's; a module found in its boot loader then goes straight on to
// boot-in, start, packets, end, reboot, then the check that
// the module runs the image (FirmwareRunCheck), and one outcome that names
// what the module runs now. Runs on the engine's worker thread and talks to
// the module through the engine's UpdateChannel; its image is a snapshot
// read and checked before the port was touched.
//
// A stop request is honoured at the next safe point: before boot-in nothing
// more is sent; after it the request on the line has its wait and the run
// is abandoned.
class UpdateJob
{
public:
    // What the job waits for, reported with the attempt (1 to attempts).
    enum Stage : int {
        stage_identity,
        stage_version,
        stage_boot_loader_found,  // the module answered from its boot loader: straight on
        stage_model,
        stage_boot_in,
        stage_start,
        stage_packets,
        stage_end,  // the module checks and commits the image
        stage_reboot,
        stage_run_check,
        stage_new_attempt,  // a failed attempt is followed by attempt `attempt`
    };

    struct Options
    {
        // Writes an image of another model, or to a module whose model is
        // not known.
        bool force = false;
        // The model a boot loader that does not tell it had when it was last
        // seen (the service log's record of its identity); empty when
        // nothing is known. Called on the worker thread.
        std::function<QByteArray(const QString &identity)> remembered_model;
        // Writes nothing when the module already runs the image's version.
        bool skip_same_version = false;
        // Every check before boot-in, then nothing written: a plan of what a
        // run would do, a success when it would go on.
        bool plan_only = false;
    };

    static constexpr int max_attempts = FirmwareUpdate::max_attempts;
    static constexpr int max_unanswered_waits = FirmwareUpdate::max_unanswered_waits;
    // Pause between two version queries of the run check while the module
    // answers, but not yet with the image (it may still be rebooting).
    static constexpr int run_check_poll_ms = 500;

    UpdateJob(UpdateChannel *channel, std::shared_ptr<const FirmwareSnapshot> image, Options options);

    UpdateOutcome run();

    // The refusal of an image for a module in its boot loader whose model
    // is neither told nor remembered (code 13).
    static QString boot_loader_model_text();

    // The identity query: the module's 12 identity bytes, reported through
    // the channel; empty when it went unanswered. Also the engine's
    // start-up check that a module answers.
    static QByteArray query_identity(UpdateChannel *channel);

    // The user's text of a stage: "进入升级模式…（第2次，共3次）" from the
    // second attempt on.
    static QString stage_text(int stage, int attempt, int attempts);

private:
    enum class Verdict { go_on, ended };

    bool attempt(int number);
    Verdict check_module(bool first);
    bool model_refused();
    bool query_version(QByteArray &block);
    // The model the module tells, or for a boot loader that does not, the
    // one remembered of it.
    void learn_model();
    bool query_model(const UpdateStep &step, QByteArray &model);
    bool write_image(const QByteArray &identity);
    // Boot-in, start, end or reboot with its confirmation, in its stage.
    bool confirm(UpdateStep::Id id);
    void run_check();
    // Asks the module's version once more after a boot-in that went out
    // unconfirmed: has it entered its boot loader after all?
    void settle_unconfirmed_boot_in();

    void stage(int stage);
    void end(int code, const QString &text = QString());
    UpdateOutcome::ModuleState state_now() const;
    bool line_lost() const;
    bool stopping() const;

    UpdateChannel *m_channel;
    std::shared_ptr<const FirmwareSnapshot> m_image;
    Options m_options;
    StepExchange m_exchange;
    UpdateOutcome m_outcome;
    bool m_ended = false;
    int m_attempt = 1;
    int m_failure = FirmwareUpdate::no_error;  // the code of the step that failed last

    // How far the run got: what the module runs follows from these.
    bool m_boot_in_sent = false;
    bool m_boot_in_confirmed = false;
    bool m_end_confirmed = false;
    bool m_in_boot_loader = false;  // the module's latest version answer came from its boot loader
};
