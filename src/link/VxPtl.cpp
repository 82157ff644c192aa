#include "link/VxPtl.h"

#include "firmware/FirmwareSnapshot.h"
#include "link/FrameCodec.h"
#include "link/PortLine.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QMutexLocker>

VxPtl::VxPtl(QObject *parent)
    : QThread(parent)
{
    qRegisterMetaType<UpdateOutcome>();
    forward_dispatcher_signals();
}

// Direct connections: each signal leaves from the worker thread, as one the
// engine emits itself would, and reaches its receivers as before.
void VxPtl::forward_dispatcher_signals()
{
    const FrameDispatcher *from = &m_dispatcher;
    connect(from, &FrameDispatcher::show_arrow_notice, this, &VxPtl::show_arrow_notice, Qt::DirectConnection);
    connect(from, &FrameDispatcher::show_floor_notice, this, &VxPtl::show_floor_notice, Qt::DirectConnection);
    connect(from, &FrameDispatcher::show_func_notice, this, &VxPtl::show_func_notice, Qt::DirectConnection);
    connect(from, &FrameDispatcher::show_input_notice, this, &VxPtl::show_input_notice, Qt::DirectConnection);
    connect(from, &FrameDispatcher::show_com_data, this, &VxPtl::show_com_data, Qt::DirectConnection);
    connect(from, &FrameDispatcher::show_test_result, this, &VxPtl::show_test_result, Qt::DirectConnection);
    connect(from, &FrameDispatcher::show_info_data, this, &VxPtl::show_info_data, Qt::DirectConnection);
    // The dispatcher's own replies pass through msg_push and so get framed like any other payload.
    connect(from, &FrameDispatcher::reply, this, &VxPtl::msg_push, Qt::DirectConnection);
}

VxPtl::~VxPtl()
{
    {
        // The lock must be released before wait(): the worker takes it to see that m_running is
        // false, and holding it would deadlock.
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
    if (is_running())
        run_startup_query();

    while (is_running()) {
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
    // An empty payload that passed its check still counts as taken, but it has no first byte to
    // tell its kind by.
    if (taken && !payload.isEmpty())
        m_dispatcher.dispatch(payload);
    return taken;
}

void VxPtl::run_startup_query()
{
    if (!UpdateJob::query_identity(this).isEmpty())
        emit show_firmware_finished();
    else
        emit show_firmware_err_info(FirmwareUpdate::error_identity);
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
    // The channel methods the job is handed, such as take_frame and stop_requested, lock m_lock
    // themselves. The mutex is not recursive, so keeping it would deadlock.
    locker.unlock();
    qDebug() << "update job";
    discard_received();
    UpdateJob job(this, std::move(image), options);
    const UpdateOutcome outcome = job.run();
    locker.relock();
    // Cleared after the run and not before it, so that a stop asked for ahead of the job is still
    // set when it begins.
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
    // There is one slot and no queue: a job the worker has not taken yet is replaced and gives no
    // outcome of its own.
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

void VxPtl::discard_received()
{
    {
        QMutexLocker locker(&m_lock);
        m_assembler.reset();
        m_receive_queue.clear();
    }
    discard_line_input();
}

void VxPtl::msg_proc_quit()
{
    QMutexLocker locker(&m_lock);
    m_running = false;
    m_quit_requested = true;
    wake_worker();
}

// Called with the engine lock held.
void VxPtl::wake_worker()
{
    // The worker may be sleeping on the condition or in the line's wait, and the caller cannot
    // tell which, so both are woken.
    m_frame_available.wakeAll();
    if (m_line)
        m_line->wake();
}

void VxPtl::attach_line(std::shared_ptr<port_line::LineReader> line)
{
    // A line that is null or not usable is ignored; m_line stays empty and the bytes have to come
    // through msg_receive.
    if (line && line->usable())
        m_line = std::move(line);
}

void VxPtl::msg_receive(const QByteArray &chunk)
{
    QMutexLocker locker(&m_lock);
    if (!m_running)
        return;
    // queue_body is called back from inside feed with the lock already held, so it must not lock
    // again.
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
    // The newest body is the one dropped: with 1024 waiting, the next is lost and the older ones
    // keep their order.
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
        const bool may_wait = m_running && !(unlimited && m_job_image);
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
    // One deadline covers all chunks of a frame: if half arrives after 1000 of 3000 ms, the rest
    // has 2000 ms left.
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
            // Sends later take_frame calls to the condition, so the failure is not reported again
            // on each wait.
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

void VxPtl::send_output_notice(QByteArray out)
{
    msg_push(char(code_output_notice) + out);
}

void VxPtl::send_common_data(QByteArray dat)
{
    // Counted before the request leaves; a quick answer could otherwise reach the worker while
    // none is due and be dropped.
    m_dispatcher.common_asked();
    msg_push(char(code_common) + dat);
}

void VxPtl::send_test_data(QByteArray dat)
{
    msg_push(char(code_test) + dat);
}

void VxPtl::send_query_info_data(QByteArray dat)
{
    m_dispatcher.info_asked();
    msg_push(char(code_query) + dat);
}

void VxPtl::drop_unasked_answers()
{
    m_dispatcher.drop_unasked_answers();
}
