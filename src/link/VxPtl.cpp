#include "link/VxPtl.h"

#include "firmware/FirmwareSnapshot.h"
#include "firmware/FirmwareUpdate.h"
#include "link/FrameCodec.h"
#include "link/PortLine.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QMutexLocker>

namespace {

// The data bytes after the code, exactly `length` of them: a short frame is
// padded with zero bytes so nothing reads past what the module sent.
QByteArray data_after_code(const QByteArray &payload, int length)
{
    QByteArray data = payload.mid(1, length);
    if (data.size() < length)
        data.append(QByteArray(length - data.size(), '\0'));
    return data;
}

QString floor_text(quint8 flags, quint8 d5, quint8 d6, quint8 d7)
{
    if (flags & 0x02)
        return QString::number(int(d5) * 100 + int(d6) * 10 + int(d7));
    QString text;
    for (quint8 c : {d5, d6, d7}) {
        if (c == 0)
            break;
        text.append(QChar::fromLatin1(char(c)));
    }
    return text;
}

}  // namespace

VxPtl::VxPtl(QObject *parent)
    : QThread(parent)
    , m_firmware_path(QCoreApplication::applicationDirPath() + "/mcuapp/user.bin")
{
    qRegisterMetaType<UpdateOutcome>();
}

VxPtl::~VxPtl()
{
    {
        QMutexLocker locker(&m_lock);
        m_running = false;
        m_quit_requested = true;
        wake_worker();
    }
    // Normally the thread has finished before deleteLater gets here; a
    // running thread must not lose its object under it.
    wait();
    qDebug() << "vxpl obj release";
}

void VxPtl::run()
{
    msg_proc_thread();
}

void VxPtl::msg_proc_thread()
{
    qDebug() << "vxtpl msg proc thread run";
    start_running();
    FirmwareUpdate procedure(this);
    procedure.set_force(force_update());
    if (is_running())
        run_startup_query(procedure);

    while (is_running()) {
        run_requested_updates(procedure);
        run_requested_job();
        if (!is_running())
            break;
        dispatch_next_frame();
    }
    emit quit();
}

void VxPtl::start_running()
{
    // Bytes the module sent before the engine ran are lost, as they are
    // when they come through msg_receive.
    discard_line_input();
    QMutexLocker locker(&m_lock);
    m_running = !m_quit_requested;
}

bool VxPtl::dispatch_next_frame(int timeout_ms)
{
    QByteArray payload;
    const bool taken = take_frame(payload, timeout_ms);
    if (taken && !payload.isEmpty())
        dispatch(payload);
    return taken;
}

void VxPtl::run_startup_query(FirmwareUpdate &procedure)
{
    if (!procedure.query_identity().isEmpty())
        emit show_firmware_finished();
    else
        emit show_firmware_err_info(1);
}

void VxPtl::run_requested_updates(FirmwareUpdate &procedure)
{
    while (take_update_request()) {
        qDebug() << "notice update";
        prepare_update_run(procedure);
        procedure.run_update();
        pause_after_update();
        if (!is_running())
            return;
    }
}

// The job reads the module's answers itself, whichever thread asked for
// it, and ends as soon as its outcome is known: no pause follows.
void VxPtl::run_requested_job()
{
    QMutexLocker locker(&m_lock);
    if (!m_job_image)
        return;
    std::shared_ptr<const FirmwareSnapshot> image = std::move(m_job_image);
    m_job_image.reset();
    const UpdateJob::Options options = m_job_options;
    locker.unlock();
    qDebug() << "update job";
    discard_received();
    UpdateJob job(this, std::move(image), options);
    const UpdateOutcome outcome = job.run();
    locker.relock();
    m_stop_requested = false;
    locker.unlock();
    emit update_outcome(outcome);
}

void VxPtl::start_update_job(std::shared_ptr<const FirmwareSnapshot> image, UpdateJob::Options options)
{
    // No image is an image that is missing: the job says so.
    if (!image)
        image = std::make_shared<const FirmwareSnapshot>();
    QMutexLocker locker(&m_lock);
    m_job_image = std::move(image);
    m_job_options = options;
    wake_worker();
}

void VxPtl::stop_update_job()
{
    QMutexLocker locker(&m_lock);
    m_stop_requested = true;
}

bool VxPtl::stop_requested() const
{
    QMutexLocker locker(&m_lock);
    return m_stop_requested;
}

bool VxPtl::take_update_request()
{
    QMutexLocker locker(&m_lock);
    if (!m_update_requested)
        return false;
    m_update_requested = false;
    return true;
}

void VxPtl::prepare_update_run(FirmwareUpdate &procedure)
{
    QMutexLocker locker(&m_lock);
    procedure.set_force(m_force_update);
    procedure.clear_other_options();
    locker.unlock();
    discard_received();
}

void VxPtl::discard_received()
{
    {
        QMutexLocker locker(&m_lock);
        m_assembler.reset();
        m_receive_queue.clear();
    }
    discard_line_input();
}

// The module reboots into its new firmware during this pause; a quit ends
// it at once.
void VxPtl::pause_after_update()
{
    QMutexLocker locker(&m_lock);
    QDeadlineTimer deadline(m_answer_timeout_ms);
    while (m_running && !deadline.hasExpired())
        m_frame_available.wait(&m_lock, deadline);
}

void VxPtl::msg_proc_quit()
{
    QMutexLocker locker(&m_lock);
    m_running = false;
    m_quit_requested = true;
    wake_worker();
}

void VxPtl::request_update()
{
    QMutexLocker locker(&m_lock);
    m_force_update = true;
    m_update_requested = true;
    wake_worker();
}

void VxPtl::set_firmware_path(const QString &path)
{
    QMutexLocker locker(&m_lock);
    m_firmware_path = path;
    wake_worker();
}

// Called with the engine lock held.
void VxPtl::wake_worker()
{
    m_frame_available.wakeAll();
    if (m_line)
        m_line->wake();
}

void VxPtl::attach_line(std::shared_ptr<port_line::LineReader> line)
{
    if (line && line->usable())
        m_line = std::move(line);
}

void VxPtl::msg_receive(const QByteArray &chunk)
{
    QMutexLocker locker(&m_lock);
    if (!m_running)
        return;
    m_assembler.feed(chunk, [this](QByteArray body) { queue_body(std::move(body)); });
    // A worker reading the line waits on it, not on the condition.
    if (m_line && !m_receive_queue.isEmpty())
        m_line->wake();
}

void VxPtl::discard_line_input()
{
    if (m_line)
        m_line->discard_pending_input();
}

// Called with the engine lock held.
void VxPtl::queue_body(QByteArray body)
{
    if (m_receive_queue.size() >= max_queued_frames) {
        qDebug() << "receive queue full, frame dropped";
        return;
    }
    m_receive_queue.append(std::move(body));
    m_frame_available.wakeOne();
}

bool VxPtl::take_frame(QByteArray &out, int timeout_ms)
{
    out.clear();
    const bool reads_line = m_line && !m_line_failed;
    // A wake that found nobody waiting must not end the wait below; one that
    // comes from here on does, whether before or during it.
    if (reads_line)
        m_line->clear_stale_wake();
    QMutexLocker locker(&m_lock);
    if (m_receive_queue.isEmpty()) {
        const bool unlimited = timeout_ms < 0;
        const bool may_wait = m_running && !(unlimited && (m_update_requested || m_job_image));
        if (may_wait) {
            if (reads_line) {
                locker.unlock();
                read_line_until_frame(timeout_ms);
                locker.relock();
            } else if (unlimited)
                m_frame_available.wait(&m_lock);
            else
                m_frame_available.wait(&m_lock, QDeadlineTimer(timeout_ms));
        }
        if (m_receive_queue.isEmpty())
            return false;
    }
    out = m_receive_queue.takeFirst();
    locker.unlock();
    return frame_check(out);
}

void VxPtl::read_line_until_frame(int timeout_ms)
{
    using port_line::LineReader;
    const QDeadlineTimer deadline =
        timeout_ms < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeout_ms);
    QByteArray chunk;
    for (;;) {
        chunk.truncate(0);
        const int left = deadline.isForever() ? -1 : int(qMax<qint64>(0, deadline.remainingTime()));
        switch (m_line->wait_and_read(chunk, left)) {
        case LineReader::Result::bytes: {
            QMutexLocker locker(&m_lock);
            if (!m_running)
                return;
            m_assembler.feed(chunk, [this](QByteArray body) { queue_body(std::move(body)); });
            if (!m_receive_queue.isEmpty())
                return;
            break;
        }
        case LineReader::Result::failed:
            m_line_failed = true;
            emit line_failed(m_line->failure_text());
            return;
        case LineReader::Result::woken:
        case LineReader::Result::timed_out:
            return;
        }
        // A frame not yet whole: the rest is read within the same wait.
        if (deadline.hasExpired())
            return;
    }
}

bool VxPtl::is_running() const
{
    QMutexLocker locker(&m_lock);
    return m_running;
}

bool VxPtl::force_update() const
{
    QMutexLocker locker(&m_lock);
    return m_force_update;
}

QString VxPtl::firmware_path() const
{
    QMutexLocker locker(&m_lock);
    return m_firmware_path;
}

int VxPtl::queued_frames() const
{
    QMutexLocker locker(&m_lock);
    return m_receive_queue.size();
}

void VxPtl::set_answer_timeout_ms(int ms)
{
    QMutexLocker locker(&m_lock);
    m_answer_timeout_ms = ms;
}

int VxPtl::answer_timeout_ms() const
{
    QMutexLocker locker(&m_lock);
    return m_answer_timeout_ms;
}

void VxPtl::msg_push(QByteArray msgctx)
{
    emit msg_frame_push(frame_encode(msgctx));
}

void VxPtl::report_identity(const QString &text)
{
    emit show_device_mac(text);
}

void VxPtl::report_progress(uchar percent)
{
    emit show_firmware_update(percent);
}

void VxPtl::report_finished()
{
    emit show_firmware_finished();
}

void VxPtl::report_error(uchar code)
{
    emit show_firmware_err_info(code);
}

void VxPtl::report_stage(int stage, int attempt, int attempts)
{
    emit update_stage(stage, attempt, attempts);
}

void VxPtl::report_checked(const UpdateOutcome &facts)
{
    emit update_checked(facts);
}

void VxPtl::send_output_notice(QByteArray out)
{
    msg_push(char(code_output_notice) + out);
}

void VxPtl::send_common_data(QByteArray dat)
{
    m_common_answers_due.asked();
    msg_push(char(code_common) + dat);
}

void VxPtl::send_test_data(QByteArray dat)
{
    msg_push(char(code_test) + dat);
}

void VxPtl::send_query_info_data(QByteArray dat)
{
    m_info_answers_due.asked();
    msg_push(char(code_query) + dat);
}

void VxPtl::drop_unasked_answers()
{
    m_drop_unasked = true;
}

void VxPtl::AnswersDue::asked()
{
    int due = count.load();
    while (due < max_answers_due && !count.compare_exchange_weak(due, due + 1)) {
    }
}

bool VxPtl::AnswersDue::take()
{
    int due = count.load();
    while (due > 0) {
        if (count.compare_exchange_weak(due, due - 1))
            return true;
    }
    return false;
}

bool VxPtl::answer_asked_for(AnswersDue &due)
{
    if (!m_drop_unasked || due.take())
        return true;
    // Said once: a flood would otherwise fill the debug output as well.
    if (m_unasked_dropped++ == 0)
        qDebug() << "unasked answers dropped";
    return false;
}

// A code the engine acts on: the data length it expects after the code
// (shorter data is padded with zeros, longer cut) and what it does with it.
// Codes not in the table are ignored.
struct VxPtl::Route
{
    quint8 code;
    int data_length;
    void (VxPtl::*handle)(const QByteArray &data);
};

void VxPtl::dispatch(const QByteArray &payload)
{
    static const Route routes[] = {
        {protocol::code_info, protocol::info_answer_length, &VxPtl::emit_info_answer},
        {protocol::code_test_result, protocol::test_result_length, &VxPtl::emit_test_result},
        {protocol::code_display_state, protocol::display_state_length, &VxPtl::dispatch_display_state},
        {protocol::code_heartbeat, 0, &VxPtl::answer_heartbeat},
        {protocol::code_input_notice, protocol::input_notice_length, &VxPtl::emit_input_notice},
        {protocol::code_common_answer, protocol::common_answer_length, &VxPtl::emit_common_answer},
    };
    const quint8 code = quint8(payload.at(0));
    for (const Route &route : routes) {
        if (route.code == code) {
            (this->*route.handle)(data_after_code(payload, route.data_length));
            return;
        }
    }
}

void VxPtl::emit_info_answer(const QByteArray &data)
{
    if (answer_asked_for(m_info_answers_due))
        emit show_info_data(data);
}

void VxPtl::emit_test_result(const QByteArray &data)
{
    emit show_test_result(data);
}

void VxPtl::answer_heartbeat(const QByteArray &)
{
    msg_push(protocol::heartbeat_answer());
}

void VxPtl::emit_input_notice(const QByteArray &data)
{
    emit show_input_notice(data);
}

void VxPtl::emit_common_answer(const QByteArray &data)
{
    if (answer_asked_for(m_common_answers_due))
        emit show_com_data(data);
}

// d0..d2 are unused; d3 holds the floor format flag, d4 the direction,
// d5..d7 the floor and d8 one bit per function.
void VxPtl::dispatch_display_state(const QByteArray &data)
{
    const auto d = [&data](int i) { return quint8(data.at(i)); };

    if (d(4) & 0x08)
        emit show_arrow_notice(1, d(4) & 0x03);
    else if (d(4) & 0x04)
        emit show_arrow_notice(0, d(4) & 0x03);
    else
        emit show_arrow_notice(0, 0);

    emit show_floor_notice(floor_text(d(3), d(5), d(6), d(7)));

    for (uchar i = 0; i < 8; ++i) {
        const bool set = d(8) & (1u << i);
        emit show_func_notice(i, set ? 1 : 0);
        if (set)
            break;
    }
}
