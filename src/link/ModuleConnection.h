#pragma once

#include "link/AnswerBuffer.h"
#include "firmware/InfoAnswerMatch.h"
#include "firmware/UpdateJob.h"
#include "firmware/UpdateOutcome.h"
#include "link/PortSession.h"

#include <QByteArray>
#include <QEventLoop>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class FirmwareSnapshot;

// One command's conversation with a module: opens the port, waits for the
// engine's identity query and then asks one request at a time, sending it
// again after every unanswered wait, as the window program's engine does.
// Every command of the command line, and the window's port probe, talk to
// the module through this class.
class ModuleConnection : public QObject
{
    Q_OBJECT

public:
    static constexpr int max_unanswered_waits = 10;
    // The first question (the identity) is asked as a scan asks it: a port
    // where nothing answers is told in about a second, before the long
    // waits are spent. A module that answers it gets the full waits.
    static constexpr int first_question_answer_ms = 500;
    static constexpr int first_question_asks = 2;
    // Gives the first question the full waits too (a module still powering
    // up); for every connection of the process.
    static void wait_for_powering_up(bool on);

    // Where an update job's reports go, in the connection's thread.
    struct JobReport
    {
        std::function<void(int percent)> progress;
        std::function<void(int stage, int attempt, int attempts)> stage;
        std::function<void(const UpdateOutcome &facts)> checked;
    };

    explicit ModuleConnection(const QString &port_name, int answer_timeout_ms, QObject *parent = nullptr);
    ~ModuleConnection() override;

    // Called with the engine once it exists (before the module is asked
    // anything) and again before it goes, so that a program can stop its
    // update job from outside (the command line's signals); `stopped` gives
    // the program's status once that stop has come, 0 before. Set before
    // connect_module.
    using EngineWatch = std::function<void(VxPtl *engine)>;
    using StopStatus = std::function<int()>;
    void watch_engine(EngineWatch watch, EngineWatch unwatch, StopStatus stopped);
    // Asks every request (the engine's identity query included) at most
    // `waits` times; a scan uses it to pass silent ports quickly.
    void limit_waits(int waits);

    // How long a device server may take to connect (and agree the serial
    // settings); set before connect_module.
    void set_network_open_timeout_ms(int ms) { m_session.set_network_open_timeout_ms(ms); }

    // Opens the port, starts the engine and waits for the module's identity.
    // Returns the tool's exit status: 0 when the module answered. Once the
    // program has been signalled no port is opened, and no request is sent.
    int connect_module();

    // 0D + data; the 66 data bytes of the 0x0E answer. False when unanswered.
    bool request_common(const QByteArray &data, QByteArray &answer);
    // 00 + which; the 64 data bytes of the 0x01 answer whose shape and
    // order say it answers this query (InfoAnswerMatch): a late answer to
    // an earlier query or the engine's identity query is passed over.
    bool request_info(quint8 which, QByteArray &answer);
    // The model name of the identification answer (empty when unanswered).
    // A module in its boot loader is given one answer time: a boot loader
    // that does not know the identification leaves it unanswered.
    bool query_model(QByteArray &model, bool in_boot_loader = false);

    // Runs the engine's update job with `image` and waits for its outcome,
    // which every job has, also when the line fails on the way (then its
    // code is port_failed and its text the port's error).
    UpdateOutcome run_update_job(std::shared_ptr<const FirmwareSnapshot> image, UpdateJob::Options options,
                                 const JobReport &report);

    void close();

    // Ends the wait under way, and every later one, as unanswered. Safe from
    // any thread: a command gives up on a module that keeps the others waiting.
    void cancel();

    QString identity() const { return m_identity; }
    QString port_name() const { return m_session.port_name(); }
    bool port_failed() const { return m_session.failed(); }
    // The port did not open because another program holds it.
    bool port_held() const { return m_session.held_by_other_program(); }
    QString error_text() const { return m_session.error_text(); }
    // Answers of codes 0x0E and 0x01 that no request has taken yet.
    const AnswerBuffer &common_answers() const { return m_common_answers; }
    const AnswerBuffer &info_answers() const { return m_info_answers; }
    // Answers of code 0x01 that answered no query asked (late, or sent on
    // the module's own), since the connection opened.
    qint64 info_answers_passed_over() const { return m_info_passed_over; }
    VxPtl *engine() const { return m_session.engine(); }

Q_SIGNALS:
    // A new progress figure of an update job, emitted in the engine's thread
    // and taken queued in the connection's.
    void job_progress(int percent);

private:
    bool wait_until(const std::function<bool()> &done, int timeout_ms);
    bool request(const std::function<void()> &send, AnswerBuffer &answers, QByteArray &answer);
    // Whether the first question is asked quickly (see first_question_answer_ms).
    bool asks_first_question_quickly() const;
    // What watch_engine's `stopped` says, 0 without one.
    int stop_status() const;
    // Waits for the quick first question's answer; false when nothing
    // answered it in time.
    bool first_question_answered();
    // The outcome of a job the engine ended before it took it.
    UpdateOutcome job_never_ran() const;

    PortSession m_session;
    int m_answer_timeout_ms = 3000;
    int m_max_waits = max_unanswered_waits;
    bool m_waits_limited = false;
    std::atomic<bool> m_cancelled{false};
    QEventLoop m_loop;
    QString m_identity;
    int m_startup_error = 0;
    bool m_startup_done = false;
    AnswerBuffer m_common_answers;
    AnswerBuffer m_info_answers;
    EngineWatch m_watch;
    EngineWatch m_unwatch;
    StopStatus m_stopped;
    InfoAnswerMatch m_info_match;
    qint64 m_info_passed_over = 0;
    VxPtl *m_watched_engine = nullptr;
    bool m_engine_ended = false;  // its thread has finished: nothing more will come
};
