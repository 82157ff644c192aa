#include "ModuleConnection.h"

#include "ExitStatus.h"
#include "firmware/FirmwareUpdate.h"
#include "link/VxPtl.h"

#include <QCoreApplication>
#include <QTimer>

ModuleConnection::ModuleConnection(const QString &port_name, int answer_timeout_ms, QObject *parent)
    : QObject(parent)
    , m_session(port_name)
    , m_answer_timeout_ms(answer_timeout_ms)
{
    // Without this a wait with no time limit would sleep on after the line has failed.
    connect(&m_session, &PortSession::port_failed, &m_loop, &QEventLoop::quit);
}

// Runs the event loop until `done` holds, the port fails, the connection is cancelled or the time
// is up; a negative timeout sets no limit. Other signals quit the same loop, so the conditions are
// checked again after every wake-up. The result is `done` itself, so an answer that came together
// with the timeout still counts.
bool ModuleConnection::wait_until(const std::function<bool()> &done, int timeout_ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &m_loop, &QEventLoop::quit);
    if (timeout_ms >= 0)
        timer.start(timeout_ms);
    while (!done() && !m_session.failed() && !m_cancelled && (timeout_ms < 0 || timer.isActive()))
        m_loop.exec();
    return done();
}

void ModuleConnection::limit_waits(int waits)
{
    m_max_waits = qBound(1, waits, int(max_unanswered_waits));
    m_waits_limited = true;
}

int ModuleConnection::connect_module()
{
    if (!m_session.open())
        return exit_status::port_open_failed;
    VxPtl *engine = m_session.engine();
    engine->set_answer_timeout_ms(m_answer_timeout_ms);
    connect(engine, &VxPtl::show_device_mac, this, [this](const QString &mac) { m_identity = mac; });
    connect(engine, &VxPtl::show_firmware_finished, this, [this] {
        if (!m_startup_done) {
            m_startup_done = true;
            m_loop.quit();
            return;
        }
        m_update.finished = true;
        m_loop.quit();
    });
    connect(engine, &VxPtl::show_firmware_err_info, this, [this](uchar err) {
        if (!m_startup_done) {
            m_startup_done = true;
            m_startup_error = err;
        } else {
            m_update.finished = true;
            m_update.error_code = err;
        }
        m_loop.quit();
    });
    connect(engine, &VxPtl::show_com_data, this, [this](const QByteArray &data) {
        m_common_answers.append(data);
        m_loop.quit();
    });
    connect(engine, &VxPtl::show_info_data, this, [this](const QByteArray &data) {
        if (m_run_check) {
            // Judged as it comes: a module that floods 0x01 frames would
            // push the answer that counts out of the bounded buffer.
            m_run_check->take_answer(data);
            ++m_run_check_answers;
        } else {
            m_info_answers.append(data);
        }
        m_loop.quit();
    });
    m_session.start();
    // The engine asks for the identity once per answer time. A limited
    // connection stops it a tenth of an answer time before its next ask.
    const int startup_limit_ms =
        m_waits_limited ? m_max_waits * m_answer_timeout_ms - m_answer_timeout_ms / 10 : -1;
    const bool answered = wait_until([this] { return m_startup_done; }, startup_limit_ms);
    if (m_session.failed())
        return exit_status::port_failed;
    if (!answered) {
        m_session.stop();
        return FirmwareUpdate::error_identity;
    }
    return m_startup_error;
}

bool ModuleConnection::request(const std::function<void()> &send, AnswerBuffer &answers, QByteArray &answer)
{
    // An answer left over from before would otherwise be taken for the answer to this request.
    answers.clear();
    // A silent module costs every wait in full: 10 waits of 3000 ms make 30 seconds.
    for (int wait = 0; wait < m_max_waits && !m_session.failed() && !m_cancelled; ++wait) {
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
    return request([this, which] { m_session.engine()->send_query_info_data(QByteArray(1, char(which))); },
                   m_info_answers, answer);
}

bool ModuleConnection::query_model(QByteArray &model)
{
    QByteArray answer;
    if (!request_common(QByteArray::fromHex("030000"), answer))
        return false;
    model = answer.mid(2);
    const int zero = model.indexOf('\0');
    if (zero >= 0)
        model.truncate(zero);
    return true;
}

ModuleConnection::UpdateResult ModuleConnection::run_update(const QString &image_path,
                                                            const std::function<void(int)> &on_progress)
{
    VxPtl *engine = m_session.engine();
    // The procedure reports progress with every packet; only a new value is
    // handed to the event loop, which is otherwise woken for nothing between
    // two answers.
    int last_percent = -1;
    const QMetaObject::Connection progress = connect(
        engine, &VxPtl::show_firmware_update, this,
        [this, &on_progress, &last_percent](uchar percent) {
            if (percent == last_percent)
                return;
            last_percent = percent;
            QMetaObject::invokeMethod(this, [&on_progress, percent] { on_progress(percent); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    m_update = {};
    engine->set_firmware_path(image_path);
    engine->request_update();
    wait_until([this] { return m_update.finished; }, -1);
    disconnect(progress);
    // Progress values still on their way are shown now, before the outcome.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // After a failure nothing more is asked of the engine, so it is told to
    // stop right away; after a success the module is asked for its version.
    if (m_update.error_code != 0 || m_session.failed())
        m_session.stop();
    return m_update;
}

bool ModuleConnection::wait_for_new_firmware(FirmwareRunCheck &check)
{
    check.start();
    m_info_answers.clear();
    m_run_check = &check;
    m_run_check_answers = 0;
    const auto runs = [&check] { return check.verdict() == FirmwareRunCheck::Running; };
    while (check.verdict() == FirmwareRunCheck::Waiting && !m_session.failed()) {
        m_session.engine()->send_query_info_data(QByteArray(1, '\0'));
        // The engine holds answers back for a while after the run; every
        // answer that comes is judged on arrival, the oldest first, also
        // during the pause before the next query.
        const qint64 answers_before = m_run_check_answers;
        const int wait_ms = qMax(0, qMin(m_answer_timeout_ms, check.remaining_ms()));
        if (!wait_until([&] { return runs() || m_run_check_answers != answers_before; }, wait_ms))
            continue;
        const int pause_ms = qMax(0, qMin(version_poll_ms, check.remaining_ms()));
        wait_until(runs, pause_ms);
    }
    m_run_check = nullptr;
    return check.verdict() == FirmwareRunCheck::Running;
}

void ModuleConnection::close()
{
    m_session.stop();
}

void ModuleConnection::cancel()
{
    // The flag is set first, so the wait that the quit wakes finds it. A direct quit could come
    // before exec and be lost, whereas a queued one is delivered once the loop runs.
    m_cancelled = true;
    // Wakes the wait in the connection's own thread.
    QMetaObject::invokeMethod(&m_loop, &QEventLoop::quit, Qt::QueuedConnection);
}
