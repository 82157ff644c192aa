#pragma once

#include "SimConfig.h"
#include "SimFaults.h"
#include "SimLog.h"
#include "SimModule.h"
#include "SimPacedQueue.h"
#include "SimPty.h"

#include "link/FrameAssembler.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

// One run of the simulator: the line, the framing, the fault plan, the
// module behind them, the log and the control input on stdin.
class SimSession : public QObject
{
    Q_OBJECT

public:
    explicit SimSession(const SimConfig &config, QObject *parent = nullptr);
    ~SimSession() override;

    // Opens the line and starts the timers; false with error() on failure.
    bool start();
    QString device_path() const { return m_pty.device_path(); }
    QString error() const { return m_error; }

signals:
    void finished();

private:
    void on_line_bytes(const QByteArray &bytes);
    void on_body(QByteArray body);
    void send_payload(const QByteArray &payload, bool is_answer);
    void send_noise(const QByteArray &bytes);
    void send_raw(const QByteArray &bytes);
    void send_heartbeat();
    void answer(const QByteArray &payload);
    bool starts_busy_time(const QByteArray &payload) const;
    void end_busy_time();
    void top_up_flood();
    void apply_line_faults();
    void hang_up();

    bool make_link();
    void remove_link();
    void watch_stdin();
    void read_stdin();
    void run_control(const QString &line);
    void run_set(const QString &what);

    SimConfig m_config;
    SimLog m_log;
    SimFaults m_faults;
    SimModule m_module;
    SimPty m_pty;
    SimPacedQueue m_inbound;
    SimPacedQueue m_outbound;
    FrameAssembler m_assembler;
    QTimer m_heartbeat;
    QTimer m_hangup_timer;
    QTimer m_flood_timer;
    QTimer m_busy_timer;         // runs while the module works on a busy-step request
    QList<QByteArray> m_waiting; // requests that came while it was busy
    int m_delayed_answers = 0;   // answers of --answer-delay on their way
    std::unique_ptr<QSocketNotifier> m_stdin_notifier;
    QByteArray m_stdin_buffer;
    QString m_error;
    bool m_link_made = false;
};
