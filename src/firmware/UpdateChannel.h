#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QtGlobal>

struct UpdateOutcome;

// What the update procedure needs of the protocol engine that carries it:
// send a payload, take a received frame with a time limit, drop what was
// received, whether the engine still runs or the run is to stop, its
// settings for a run, and the reports of a run.
// The engine implements it, so this folder knows nothing of the link.
// Every call comes from the engine's worker thread.
class UpdateChannel
{
public:
    virtual ~UpdateChannel() = default;

    // Frames and sends one payload (code byte first).
    virtual void msg_push(QByteArray payload) = 0;
    // Takes the oldest received frame body into `out` within `timeout_ms`;
    // true when it passed its check (then `out` is the payload).
    virtual bool take_frame(QByteArray &out, int timeout_ms) = 0;
    // Drops every frame received so far, and any part of one, unread.
    virtual void discard_received() = 0;
    // False once the engine has been told to quit.
    virtual bool is_running() const = 0;
    // True once the run has been asked to stop at its next safe point.
    virtual bool stop_requested() const { return false; }
    virtual int answer_timeout_ms() const = 0;
    // The clock the answer times are measured on, in milliseconds: the
    // monotonic clock, unless a channel keeps time of its own.
    virtual qint64 clock_ms() const { return QDeadlineTimer::current().deadline(); }

    virtual void report_identity(const QString &text) = 0;
    virtual void report_progress(uchar percent) = 0;
    // The update job's reports: the step it waits for in which attempt
    // (UpdateJob::Stage), and what it learnt of the module before boot-in.
    virtual void report_stage(int stage, int attempt, int attempts) { Q_UNUSED(stage) Q_UNUSED(attempt) Q_UNUSED(attempts) }
    virtual void report_checked(const UpdateOutcome &facts) { Q_UNUSED(facts) }

protected:
    UpdateChannel() = default;
    UpdateChannel(const UpdateChannel &) = delete;
    UpdateChannel &operator=(const UpdateChannel &) = delete;
};
