#pragma once

#include "iomodule/ServiceLog.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QElapsedTimer>
#include <QStringList>

#include <mutex>
#include <vector>

class ModuleConnection;

// The subnet masks of several adapters, read all at once before any of them
// is given an address. Once every answering module has been read, a port
// whose module has still not told its identity, though it had three times as
// long as the slowest answering module needed for that, is given up: a
// silent port must not hold up the others (its module is sent nothing, and
// the command does not wait out its answer times).
class MaskReading : public QObject
{
    Q_OBJECT

public:
    struct Outcome
    {
        QString mask;             // empty when the port failed
        ServiceLogEntry failure;  // port, identity, model, result and result_text when it failed
    };

    MaskReading(const QStringList &ports, int answer_timeout_ms, int jobs);

    // Outcomes in the order of the ports.
    QList<Outcome> read();

private:
    enum class Stage { not_started, connecting, identified, ended };
    struct PortState
    {
        Stage stage = Stage::not_started;
        bool answered = false;               // the module told its identity
        ModuleConnection *module = nullptr;  // while its thread uses it
        QElapsedTimer since_start;           // from the start of the connection
        qint64 identity_ms = 0;              // how long the module took to tell its identity
    };

    Outcome read_port(int index);
    void set_stage(int index, Stage stage, ModuleConnection *module);
    // Main thread: whether only silent ports are left, with answering ones
    // done; `wait_ms` gets how long the youngest of them still has before
    // it is given up.
    bool only_silent_ports_left(qint64 &wait_ms);
    void on_stage_changed();
    void give_up_silent_ports();

    QStringList m_ports;
    int m_answer_timeout_ms;
    int m_jobs;
    std::mutex m_lock;  // guards m_states
    std::vector<PortState> m_states;
    bool m_timer_running = false;
};
