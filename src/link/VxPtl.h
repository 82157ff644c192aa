#pragma once

#include "firmware/UpdateChannel.h"
#include "firmware/UpdateJob.h"
#include "firmware/ProtocolCodes.h"
#include "firmware/UpdateOutcome.h"
#include "firmware/UpdateRequests.h"
#include "link/FrameAssembler.h"
#include "link/FrameDispatcher.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class FirmwareSnapshot;
namespace port_line {
class LineReader;
}

// The protocol engine of one device connection. Payloads leave as frames
// through msg_frame_push. Received bytes come in through msg_receive, or,
// when the link has attached its line, the worker thread reads them from the
// line itself while it waits for a frame: an answer then goes from the line
// to the next request without crossing threads. The worker thread
// identifies the module once, runs update jobs when asked and otherwise
// turns each received frame into a typed signal. The update job sees it as
// an UpdateChannel.
class VxPtl : public QThread, public UpdateChannel
{
    Q_OBJECT

public:
    // Command codes of the first payload byte.
    enum Code : quint8 {
        code_query = protocol::code_query,
        code_info = protocol::code_info,
        code_update_step = protocol::code_update_step,
        code_update_answer = protocol::code_update_answer,
        code_test = protocol::code_test,
        code_test_result = protocol::code_test_result,
        code_display_state = protocol::code_display_state,
        code_heartbeat = protocol::code_heartbeat,
        code_heartbeat_answer = protocol::code_heartbeat_answer,
        code_input_notice = protocol::code_input_notice,
        code_output_notice = protocol::code_output_notice,
        code_common = protocol::code_common,
        code_common_answer = protocol::code_common_answer,
    };

    // Bodies waiting for the worker beyond this are dropped, so a flood from
    // the module cannot grow the queue without bound.
    static constexpr int max_queued_frames = 1024;
    static constexpr int default_answer_timeout_ms = 3000;

    explicit VxPtl(QObject *parent = nullptr);
    ~VxPtl() override;

    // GUI side.
    void msg_receive(const QByteArray &chunk);
    // From now on the worker reads the module's bytes from `line` whenever it
    // waits for a frame (msg_receive then has nothing to do). Called before
    // the thread starts. A line that fails is reported once through
    // line_failed and read no more.
    void attach_line(std::shared_ptr<port_line::LineReader> line);

    // Any thread. Runs an update job on the worker thread with `image`, read
    // and checked before the port was touched, as soon as the worker is
    // free. It reports update_stage, show_firmware_update (progress),
    // update_checked and at its end update_outcome (never
    // show_firmware_finished or show_firmware_err_info).
    void start_update_job(std::shared_ptr<const FirmwareSnapshot> image, UpdateJob::Options options);
    // Any thread. The job running or asked for stops at its next safe point
    // and ends with its outcome; a stop asked for while no job runs holds
    // for the next one (and ends the start-up identity query).
    void stop_update_job();
    bool stop_requested() const override;

    // Worker side. Takes the oldest received body into `out`; true when it
    // passed its check (then `out` is the payload). With a negative timeout it
    // waits without limit, but not while an update job is asked for.
    bool take_frame(QByteArray &out, int timeout_ms = -1) override;
    // Worker side. Drops the queued frames, a frame half assembled and the
    // bytes waiting on the attached line.
    void discard_received() override;

    bool is_running() const override;
    int queued_frames() const;

    // Any thread. From now on answers of code 0x01 and 0x0E become signals
    // only as many as requests of code 0x00 and 0x0D went out through
    // send_query_info_data and send_common_data (at most
    // max_answers_due ahead); the others are dropped on the worker, before
    // they cross to the receivers' thread. A module that floods answers then
    // costs no more than the sequence asked of it.
    void drop_unasked_answers();
    static constexpr int max_answers_due = FrameDispatcher::max_answers_due;

    // How long the update job waits for an answer. Tests shorten it.
    void set_answer_timeout_ms(int ms);
    int answer_timeout_ms() const override;

signals:
    void msg_frame_push(QByteArray msg);
    void quit();
    void show_arrow_notice(uchar dir, uchar status);
    void show_floor_notice(QString info);
    void show_func_notice(uchar func, uchar status);
    void show_firmware_update(uchar proc);
    void show_firmware_finished();
    void show_firmware_err_info(uchar err);
    void show_input_notice(QByteArray btn);
    void show_com_data(QByteArray dat);
    void show_test_result(QByteArray dat);
    void show_info_data(QByteArray dat);
    void show_device_mac(QString mac);
    // The attached line reported an error or a hang-up; emitted in the
    // worker thread.
    void line_failed(QString reason);
    // The update job's reports, emitted in the worker thread: the step it
    // waits for (UpdateJob::Stage) in attempt `attempt` of `attempts`; what
    // it learnt of the module before boot-in; how it ended.
    void update_stage(int stage, int attempt, int attempts);
    void update_checked(UpdateOutcome facts);
    void update_outcome(UpdateOutcome outcome);

public slots:
    void msg_proc_thread();
    void msg_proc_quit();
    void msg_push(QByteArray msgctx) override;
    void send_output_notice(QByteArray out);
    void send_common_data(QByteArray dat);
    void send_test_data(QByteArray dat);
    void send_query_info_data(QByteArray dat);

protected:
    void run() override;

    // Steps of the worker loop, also for a harness that drives the engine on
    // its own thread. start_running is the loop's first step: from then on
    // the receive side accepts bytes. dispatch_next_frame takes the next
    // received frame (waiting at most `timeout_ms`, without limit when
    // negative) and turns a good one into its signal; false when none came
    // or it failed its check.
    void start_running();
    bool dispatch_next_frame(int timeout_ms = -1);

private:
    // The update procedure's reports, as the engine's signals.
    void report_identity(const QString &text) override { emit show_device_mac(text); }
    void report_progress(uchar percent) override { emit show_firmware_update(percent); }
    void report_stage(int stage, int attempt, int attempts) override { emit update_stage(stage, attempt, attempts); }
    void report_checked(const UpdateOutcome &facts) override { emit update_checked(facts); }
    void forward_dispatcher_signals();

    void run_startup_query();
    void run_requested_job();
    void queue_body(QByteArray body);
    void wake_worker();
    // Waits for a frame on the attached line: reads until a body is queued,
    // `timeout_ms` is up (no limit when negative) or the worker is woken.
    // Called without the engine lock.
    void read_line_until_frame(int timeout_ms);
    void discard_line_input();

    bool m_running = false;
    // A job asked for and not yet taken by the worker.
    std::shared_ptr<const FirmwareSnapshot> m_job_image;
    UpdateJob::Options m_job_options;
    bool m_stop_requested = false;
    // Set by msg_proc_quit; keeps a quit that comes before the worker has
    // started from being undone when the worker sets running.
    bool m_quit_requested = false;
    // Turns each received payload into its signal; its signals are this
    // engine's, forwarded as they are emitted.
    FrameDispatcher m_dispatcher;

    mutable QMutex m_lock;
    QWaitCondition m_frame_available;
    FrameAssembler m_assembler;
    QList<QByteArray> m_receive_queue;
    // Set before the thread starts, then only read.
    std::shared_ptr<port_line::LineReader> m_line;
    bool m_line_failed = false;  // worker thread only
    int m_answer_timeout_ms = default_answer_timeout_ms;
};
