/*
 * Reads the subnet masks of several adapters at once and stops waiting for silent ports when the
 * answering ones are done. read() runs read_port() for each port, which records its progress
 * through set_stage() in states shared under m_lock. Each stage change is queued to this object's
 * thread, where on_stage_changed() may start the one timer that leads to give_up_silent_ports().
 * That thread must process events while read() is under way, or no port is given up.
 */
#include "MaskReading.h"

#include "AdapterAccess.h"
#include "ExitStatus.h"
#include "ModuleReport.h"
#include "SignalStop.h"
#include "link/ModuleConnection.h"
#include "link/ParallelPorts.h"

#include <QTimer>

#include <limits>

namespace {
constexpr qint64 grace_factor = 3;
// A floor for very quick modules: an identity told in 10 ms would otherwise leave the silent ports
// only 30.
constexpr qint64 min_grace_ms = 50;
}  // namespace

MaskReading::MaskReading(const QStringList &ports, int answer_timeout_ms, int jobs)
    : m_ports(ports)
    , m_answer_timeout_ms(answer_timeout_ms)
    , m_jobs(jobs)
    , m_states(size_t(ports.size()))
{
}

QList<MaskReading::Outcome> MaskReading::read()
{
    std::vector<Outcome> outcomes(size_t(m_ports.size()));
    ParallelPorts::run(
        m_ports.size(), [&](int index) { outcomes[size_t(index)] = read_port(index); }, m_jobs);
    return QList<Outcome>(outcomes.begin(), outcomes.end());
}

MaskReading::Outcome MaskReading::read_port(int index)
{
    Outcome outcome;
    ServiceLogEntry &entry = outcome.failure;
    entry.port = m_ports.at(index);
    ModuleConnection module(entry.port, m_answer_timeout_ms);
    SignalStop::stop_with_signals(module);
    set_stage(index, Stage::connecting, &module);
    entry.result = module.connect_module();
    if (entry.result != exit_status::success) {
        module_report::connection_failure(module, entry.result);
    } else {
        set_stage(index, Stage::identified, &module);
        entry.identity = module.identity();
        StatusRecord record;
        entry.result = adapter_access::check_kind(module, ModelList::Adapter, entry.model);
        if (entry.result == exit_status::success)
            entry.result = adapter_access::read_record(module, record);
        if (entry.result == exit_status::success)
            outcome.mask = record.mask_text();
    }
    module.close();
    // Clears the pointer under the lock before the local module is destroyed; cancelling happens
    // under the same lock, so it cannot reach a connection that is gone.
    set_stage(index, Stage::ended, nullptr);
    entry.result_text = exit_status::text(entry.result);
    return outcome;
}

void MaskReading::set_stage(int index, Stage stage, ModuleConnection *module)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        PortState &state = m_states[size_t(index)];
        if (stage == Stage::connecting)
            state.since_start.start();
        if (stage == Stage::identified)
            state.identity_ms = state.since_start.elapsed();
        state.stage = stage;
        // Kept once set, because the stage ended alone does not tell a module that answered from a
        // port that failed.
        state.answered = state.answered || stage == Stage::identified;
        state.module = module;
    }
    QMetaObject::invokeMethod(this, &MaskReading::on_stage_changed, Qt::QueuedConnection);
}

bool MaskReading::only_silent_ports_left(qint64 &wait_ms)
{
    std::lock_guard<std::mutex> lock(m_lock);
    int silent = 0;
    int answered = 0;
    qint64 slowest_identity_ms = 0;
    qint64 youngest_ms = std::numeric_limits<qint64>::max();
    for (const PortState &state : m_states) {
        switch (state.stage) {
        case Stage::not_started:
        case Stage::identified: return false;  // still to come, or still being read
        case Stage::connecting:
            ++silent;
            youngest_ms = qMin(youngest_ms, state.since_start.elapsed());
            break;
        case Stage::ended:
            if (state.answered) {
                ++answered;
                slowest_identity_ms = qMax(slowest_identity_ms, state.identity_ms);
            }
            break;
        }
    }
    // Some room on top: on a loaded machine one module's thread or process
    // may get its turn later than another's.
    const qint64 grace_ms = qMax(min_grace_ms, grace_factor * slowest_identity_ms);
    // With a slowest identity of 40 ms the grace is 120 ms; if the youngest silent port has waited
    // 90, 30 remain. Without silent ports youngest_ms still holds its maximum and is not used.
    wait_ms = silent > 0 ? qMax(qint64(0), grace_ms - youngest_ms) : 0;
    return silent > 0 && answered > 0;
}

void MaskReading::on_stage_changed()
{
    qint64 wait_ms = 0;
    if (m_timer_running || !only_silent_ports_left(wait_ms))
        return;
    m_timer_running = true;
    QTimer::singleShot(int(wait_ms), this, [this] {
        // Cleared first, since give_up_silent_ports() may call on_stage_changed(), which starts no
        // timer while this is set.
        m_timer_running = false;
        give_up_silent_ports();
    });
}

void MaskReading::give_up_silent_ports()
{
    qint64 wait_ms = 0;
    if (!only_silent_ports_left(wait_ms))
        return;
    // A slower module may have answered while the timer ran and lengthened the grace, so the rest
    // is waited out with a new timer.
    if (wait_ms > 0) {
        on_stage_changed();
        return;
    }
    // Taken only now because only_silent_ports_left() locks the same non-recursive mutex. A port
    // may have told its identity in between, hence the second look at its stage.
    std::lock_guard<std::mutex> lock(m_lock);
    for (const PortState &state : m_states)
        if (state.stage == Stage::connecting && state.module)
            state.module->cancel();
}
