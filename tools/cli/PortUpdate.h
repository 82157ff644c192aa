#pragma once

#include "firmware/UpdateJob.h"
#include "firmware/UpdateOutcome.h"
#include "iomodule/ServiceLog.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class FirmwareSnapshot;
class ModuleConnection;

// The update of one module from the command line: connect, pick the image
// of the module's model, hand it to the engine's update job and report what
// it says. The job decides everything else (model rule, steps, run check,
// the module's state). A single update and every port of a multi-port
// update go through run(); only the reporting differs.
class PortUpdate
{
public:
    // An image as read once before any port is touched, with its name as
    // given on the command line (the service log's "image").
    struct Image
    {
        QString path;
        std::shared_ptr<const FirmwareSnapshot> snapshot;
    };

    struct Settings
    {
        bool force = false;
        bool skip_current = false;  // a module that runs the image's version is left alone
        bool dry_run = false;       // every check, then nothing written
        int answer_timeout_ms = 3000;
        // The service log a boot loader that tells no model is looked up in.
        QString log_path;
    };

    // Where run() tells what it learns on the way. Called in the thread that
    // runs it.
    class Report
    {
    public:
        virtual ~Report() = default;
        virtual void note(const QString &line) = 0;
        virtual void progress(int percent) = 0;
        // The port's state in a word or two, in the interface's language
        // (state_word, or "failed: " and why), as soon as it changes.
        virtual void state(const QString &) {}
        // A new attempt (2 of 3, ...) has begun.
        virtual void attempt(int, int) {}
    };

    struct Result
    {
        UpdateOutcome outcome;
        // The service-log line; its result is the exit status (128 + the
        // signal for a stopped update).
        ServiceLogEntry entry;
    };

    PortUpdate(const QList<Image> &images, const Settings &settings);

    // Reads and checks every image once, before any port is touched: the
    // files named, then every *.bin in `directory` (none when empty).
    // Refuses a missing, unreadable, too large or foreign file (printing
    // why, with the name as given) and two images of one model. Returns the
    // exit status.
    static int load_images(const QStringList &arguments, const QString &directory, QList<Image> &images);

    // Updates the module on `port`.
    Result run(const QString &port, Report &report) const;

    // What the command line prints of a stage: "" for stages it does not
    // mention (the progress shows them).
    static QString stage_note(int stage, int attempt, int attempts);
    // The port's state during a stage, for the live per-port display; ""
    // when it does not change.
    static QString stage_state(int stage);
    // The port's last state, from its outcome.
    static QString final_state(const Result &result);

    // The states of a port in the live display, each with its one word.
    enum class PortState { waiting, identifying, writing, checking, verifying, done };
    // The word of `state` in the interface's language.
    static QString state_word(PortState state);

private:
    UpdateOutcome run_job(const QString &port, Report &report, const Image *&used) const;
    // The image for the module on `module`'s port: the only one, or the one
    // of the module's model, told or remembered, whatever it runs; null with
    // `refusal` set when there is none.
    const Image *image_for(ModuleConnection &module, UpdateOutcome &refusal) const;
    void explain(UpdateOutcome &outcome) const;
    UpdateJob::Options job_options() const;
    void print_facts(const UpdateOutcome &facts, Report &report) const;

    QList<Image> m_images;
    Settings m_settings;
};
