#pragma once

#include "firmware/UpdateJob.h"
#include "firmware/UpdateOutcome.h"
#include "iomodule/ServiceLog.h"

#include <QByteArray>
#include <QString>

#include <memory>

class FirmwareSnapshot;

// The update of one module from the command line: connect, hand the image
// to the engine's update job and report what it says. The job decides
// everything else (model rule, steps, run check, the module's state). A
// single update and every port of a multi-port update go through run();
// only the reporting differs.
class PortUpdate
{
public:
    // Where run() tells what it learns on the way. Called in the thread that
    // runs it.
    class Report
    {
    public:
        virtual ~Report() = default;
        virtual void note(const QString &line) = 0;
        virtual void progress(int percent) = 0;
    };

    struct Result
    {
        UpdateOutcome outcome;
        // The service-log line; its result is the exit status (128 + the
        // signal for a stopped update).
        ServiceLogEntry entry;
    };

    PortUpdate(std::shared_ptr<const FirmwareSnapshot> image, bool force, int answer_timeout_ms);

    // Reads and checks the image once, before any port is touched: refuses a
    // missing, unreadable, too large or foreign file (printing why, with the
    // name as given). Returns the exit status.
    static int load_image(const QString &argument, std::shared_ptr<const FirmwareSnapshot> &image);

    // Updates the module on `port`.
    Result run(const QString &port, Report &report) const;

    // What the command line prints of a stage: "" for stages it does not
    // mention (the progress shows them).
    static QString stage_note(int stage, int attempt, int attempts);

private:
    UpdateOutcome run_job(const QString &port, Report &report) const;
    void print_facts(const UpdateOutcome &facts, Report &report) const;

    std::shared_ptr<const FirmwareSnapshot> m_image;
    bool m_force = false;
    int m_answer_timeout_ms = 3000;
};
