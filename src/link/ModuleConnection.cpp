#include "link/ModuleConnection.h"

#include "firmware/ProtocolCodes.h"
#include "firmware/FirmwareSnapshot.h"
#include "firmware/FirmwareUpdate.h"
#include "link/VxPtl.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <optional>

namespace {
std::atomic<bool> powering_up{false};
}  // namespace

ModuleConnection::ModuleConnection(const QString &port_name, int answer_timeout_ms, QObject *parent)
    : QObject(parent)
    , m_session(port_name)
    , m_answer_timeout_ms(answer_timeout_ms)
{
    connect(&m_session, &PortSession::port_failed, &m_loop, &QEventLoop::quit);
}

ModuleConnection::~ModuleConnection()
{
    close();
}

void ModuleConnection::watch_engine(EngineWatch watch, EngineWatch unwatch, StopStatus stopped)
{
    m_watch = std::move(watch);
    m_unwatch = std::move(unwatch);
    m_stopped = std::move(stopped);
}

int ModuleConnection::stop_status() const
{
    return m_stopped ? m_stopped() : 0;
}
bool ModuleConnection::wait_until(const std::function<bool()> &done, int timeout_ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &m_loop, &QEventLoop::quit);
    if (timeout_ms >= 0)
        timer.start(timeout_ms);
    while (!done() && !m_session.failed() && !m_cancelled && !m_engine_ended && (timeout_ms < 0 || timer.isActive()))
        m_loop.exec();
    return done();
}

void ModuleConnection::wait_for_powering_up(bool on)
{
    powering_up = on;
}

bool ModuleConnection::asks_first_question_quickly() const
{
    return !m_waits_limited && !powering_up && m_answer_timeout_ms > first_question_answer_ms;
}

bool ModuleConnection::first_question_answered()
{
    // Stopped a tenth of an answer time before the engine would ask again.
    const int limit_ms = first_question_asks * first_question_answer_ms - first_question_answer_ms / 10;
    wait_until([this] { return m_startup_done; }, limit_ms);
    return m_startup_done || m_session.failed();
}

void ModuleConnection::limit_waits(int waits)
{
    m_max_waits = qBound(1, waits, int(max_unanswered_waits));
    m_waits_limited = true;
}

int ModuleConnection::connect_module()
{
    if (const int stopped = stop_status())
        return stopped;
    if (!m_session.open())
        return UpdateOutcome::port_open_failed;
    VxPtl *engine = m_session.engine();
    const bool quick_first_question = asks_first_question_quickly();
    engine->set_answer_timeout_ms(quick_first_question ? first_question_answer_ms : m_answer_timeout_ms);
    if (m_watch) {
        m_watched_engine = engine;
        m_watch(engine);
    }
    // An engine told to quit (the second signal) ends every wait for it.
    connect(engine, &QThread::finished, this, [this] {
        m_engine_ended = true;
        m_loop.quit();
    });
    connect(engine, &VxPtl::show_device_mac, this, [this](const QString &mac) {
        m_identity = mac;
        m_info_match.set_identity(QByteArray::fromHex(mac.toLatin1()));
    });
    connect(engine, &VxPtl::show_firmware_finished, this, [this] {
        m_startup_done = true;
        m_loop.quit();
    });
    connect(engine, &VxPtl::show_firmware_err_info, this, [this](uchar err) {
        if (!m_startup_done) {
            m_startup_done = true;
            m_startup_error = err;
        }
        m_loop.quit();
    });
    connect(engine, &VxPtl::show_com_data, this, [this](const QByteArray &data) {
        m_common_answers.append(data);
        m_loop.quit();
    });
    // Only an answer that belongs to the question asked is kept for it.
    connect(engine, &VxPtl::show_info_data, this, [this](const QByteArray &data) {
        if (m_info_match.take(data) != InfoAnswerMatch::Verdict::taken) {
            ++m_info_passed_over;
            return;
        }
        m_info_answers.append(data);
        m_loop.quit();
    });
    m_session.start();
    if (quick_first_question) {
        if (!first_question_answered()) {
            m_session.stop();
            return FirmwareUpdate::error_identity;
        }
        engine->set_answer_timeout_ms(m_answer_timeout_ms);
    }
    // The engine asks for the identity once per answer time. A limited
    // connection stops it a tenth of an answer time before its next ask.
    const int startup_limit_ms =
        m_waits_limited ? m_max_waits * m_answer_timeout_ms - m_answer_timeout_ms / 10 : -1;
    const bool answered = wait_until([this] { return m_startup_done; }, startup_limit_ms);
    if (m_session.failed())
        return UpdateOutcome::port_failed;
    if (!answered) {
        m_session.stop();
        return FirmwareUpdate::error_identity;
    }
    return m_startup_error;
}

bool ModuleConnection::request(const std::function<void()> &send, AnswerBuffer &answers, QByteArray &answer)
{
    answers.clear();
    // After a signal the request under way keeps its wait; none is sent again.
    for (int wait = 0; wait < m_max_waits && !m_session.failed() && !m_cancelled && !m_engine_ended; ++wait) {
        if (stop_status() != 0)
            break;
        send();
        if (wait_until([&answers] { return !answers.isEmpty(); }, m_answer_timeout_ms)) {
            answer = answers.take_first();
            return true;
        }
    }
    return false;
}

bool ModuleConnection::request_common(const QByteArray &data, QByteArray &answer)
{
    return request([this, data] { m_session.engine()->send_common_data(data); }, m_common_answers, answer);
}

bool ModuleConnection::request_info(quint8 which, QByteArray &answer)
{
    const bool answered = request(
        [this, which] {
            m_info_match.asked(which);
            m_session.engine()->send_query_info_data(QByteArray(1, char(which)));
        },
        m_info_answers, answer);
    if (!answered)
        m_info_match.give_up();
    return answered;
}

bool ModuleConnection::query_model(QByteArray &model, bool in_boot_loader)
{
    QByteArray answer;
    const int waits = m_max_waits;
    if (in_boot_loader)
        m_max_waits = 1;
    const bool answered = request_common(protocol::model_query_data(), answer);
    m_max_waits = waits;
    if (!answered)
        return false;
    model = protocol::model_name(answer);
    return true;
}

UpdateOutcome ModuleConnection::run_update_job(std::shared_ptr<const FirmwareSnapshot> image,
                                               UpdateJob::Options options, const JobReport &report)
{
    VxPtl *engine = m_session.engine();
    // The job reports progress with every packet; only a new value is handed
    // to the event loop, which is otherwise woken for nothing between two
    // answers. Every report is queued to this object, so they come in the
    // order they were made, the outcome last. The figure goes through a
    // signal of this object's own, whose slot is made here, not through a
    // functor made in the engine's thread and freed in this one.
    int last_percent = -1;
    QList<QMetaObject::Connection> connections;
    connections << connect(this, &ModuleConnection::job_progress, this,
                           [&report](int percent) { report.progress(percent); }, Qt::QueuedConnection);
    connections << connect(
        engine, &VxPtl::show_firmware_update, this,
        [this, &last_percent](uchar percent) {
            if (percent == last_percent)
                return;
            last_percent = percent;
            Q_EMIT job_progress(percent);
        },
        Qt::DirectConnection);
    connections << connect(engine, &VxPtl::update_stage, this, [&report](int stage, int attempt, int attempts) {
        report.stage(stage, attempt, attempts);
    });
    connections << connect(engine, &VxPtl::update_checked, this,
                           [&report](const UpdateOutcome &facts) { report.checked(facts); });
    std::optional<UpdateOutcome> outcome;
    connections << connect(engine, &VxPtl::update_outcome, this, [this, &outcome](const UpdateOutcome &ended) {
        outcome = ended;
        m_loop.quit();
    });
    engine->start_update_job(std::move(image), options);
    // A failed line ends the job too; its outcome still comes. An engine
    // told to quit before it took the job ends without one.
    while (!outcome && !m_engine_ended)
        m_loop.exec();
    for (const QMetaObject::Connection &connection : connections)
        disconnect(connection);
    if (!outcome)
        return job_never_ran();
    if (m_session.failed()) {
        outcome->code = UpdateOutcome::port_failed;
        outcome->text = m_session.error_text();
    } else if (outcome->code == UpdateOutcome::port_failed && stop_status() != 0) {
        // The line did not fail: the second signal ended the engine's waits.
        outcome->code = UpdateOutcome::stopped;
        outcome->text = UpdateOutcome::code_text(UpdateOutcome::stopped);
    }
    return *outcome;
}

UpdateOutcome ModuleConnection::job_never_ran() const
{
    UpdateOutcome outcome;
    outcome.identity = m_identity;
    outcome.code = stop_status() != 0 ? int(UpdateOutcome::stopped) : int(UpdateOutcome::port_failed);
    outcome.text = UpdateOutcome::code_text(outcome.code);
    // The job did not start, so nothing of the image was sent; but the
    // module was not asked what it runs either.
    outcome.state = UpdateOutcome::ModuleState::unknown;
    return outcome;
}

void ModuleConnection::close()
{
    if (m_watched_engine) {
        if (m_unwatch)
            m_unwatch(m_watched_engine);
        m_watched_engine = nullptr;
    }
    m_session.stop();
}

void ModuleConnection::cancel()
{
    m_cancelled = true;
    // Wakes the wait in the connection's own thread.
    QMetaObject::invokeMethod(&m_loop, &QEventLoop::quit, Qt::QueuedConnection);
}
