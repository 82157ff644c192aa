#include "link/PortSession.h"

#include "link/LineAddress.h"
#include "link/LineCodec.h"
#include "link/NetworkLine.h"
#include "link/PortLine.h"
#include "link/VxPtl.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QMetaEnum>
#include <QMutexLocker>
#include <QSocketNotifier>

#include <cerrno>

namespace {
// A stopped engine thread normally ends within microseconds; this bounds the
// wait so that a session never blocks its thread on a stuck worker.
constexpr unsigned long engine_stop_wait_ms = 5000;
// The last frames written before the port closes get this long to reach the line.
constexpr int flush_before_close_ms = 100;
}  // namespace

PortSession::PortSession(const QString &port_name, QObject *parent)
    : PortSession(port_name, FrameWrites::sending_thread, parent)
{
}

PortSession::PortSession(const QString &port_name, FrameWrites writes, QObject *parent)
    : QObject(parent)
    , m_port_name(port_name)
    , m_writes(writes)
    , m_network_open_timeout_ms(NetworkLine::default_open_timeout_ms)
{
}

PortSession::~PortSession()
{
    stop();
    release_engine();
}

QString PortSession::port_error_text(const QString &error_string)
{
    // The translation decides the gap before the port's own text: none in
    // Chinese, a space after "!" in English.
    return tr("通讯口异常!%1").arg(error_string);
}

void PortSession::apply_port_settings()
{
    m_port.setPortName(m_port_name);
    m_port.setBaudRate(baud_rate, QSerialPort::AllDirections);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setParity(QSerialPort::NoParity);
}

bool PortSession::fail_to_open(const QString &reason)
{
    m_open_failure_reason = reason;
    m_error_text = tr("%1 serial port open faild:%2").arg(m_port_name, reason);
    qDebug() << qPrintable(m_error_text);
    m_device_lock.release();
    return false;
}

bool PortSession::held_by_other_program() const
{
    // Another program holding the port shows as its lock file or as the
    // device's exclusive mode (EBUSY), or its device lock held by another
    // name; all mean the same to the user.
    const QString raw = m_port.errorString();
    return m_held_by_lock || (m_port.error() == QSerialPort::PermissionError &&
                              (raw.contains(QLatin1String("lock"), Qt::CaseInsensitive) || raw == qt_error_string(EBUSY)));
}

QString PortSession::port_held_text()
{
    return tr("串口被其他程序占用");
}

QString PortSession::open_error_reason() const
{
    return held_by_other_program() ? port_held_text() : m_port.errorString();
}

bool PortSession::open()
{
    if (LineAddress::names_network_line(m_port_name))
        return open_network_line();
    // The device's own lock first: another name or the superuser passes the exclusive open.
    m_held_by_lock = m_device_lock.take(m_port_name) == DeviceLock::Result::held;
    if (m_held_by_lock)
        return fail_to_open(port_held_text());
    if (port_line::opens_ports_itself())
        return open_own_port();
    apply_port_settings();
    if (!m_port.open(QIODevice::ReadWrite))
        return fail_to_open(open_error_reason());
    m_line_handle = qintptr(m_port.handle());
    m_line_reader = nullptr;
    m_write_failed = false;
    m_engine = new VxPtl();
    connect(&m_port, &QSerialPort::errorOccurred, this, &PortSession::on_port_error);
    connect(&m_port, &QSerialPort::readyRead, this, &PortSession::on_ready_read);
    if (m_writes == FrameWrites::sending_thread)
        connect_engine_frames();
    hand_reading_to_engine();
    return true;
}

// Where QSerialPort's reads cannot be relied on, the session opens the port
// itself; the engine's thread reads its handle from the start and every
// frame is written to it directly, as on a network line.
bool PortSession::open_own_port()
{
    QString reason;
    bool held = false;
    m_codec.reset();
    m_own_port = port_line::open_port(m_port_name, baud_rate, reason, held);
    if (m_own_port == -1)
        return fail_to_open(held ? port_held_text() : reason);
    m_line_handle = m_own_port;
    m_write_failed = false;
    m_engine = new VxPtl();
    if (m_writes == FrameWrites::sending_thread)
        connect_engine_frames();
    if (!engine_reads_line(false)) {
        close_port();
        release_engine();
        return fail_to_open(QStringLiteral("no way to wait for the port's bytes"));
    }
    return true;
}

bool PortSession::engine_reads_line(bool stream)
{
    auto reader = std::make_shared<port_line::LineReader>(m_line_handle, stream, m_codec);
    if (!reader->usable())
        return false;
    m_line_reader = reader;
    m_engine->attach_line(std::move(reader));
    connect(m_engine, &VxPtl::line_failed, this, [this](const QString &reason) { fail_from_line(reason); },
            Qt::DirectConnection);
    return true;
}

// The engine's thread reads the line itself whenever it waits for a frame,
// so an answer reaches the update procedure without waking the event loop
// and without a hand-off between threads. The port's own read notifier is
// switched off for that, or the event loop would take bytes from the line as
// well and the two readers would split the stream between them. Nothing
// reads through the port afterwards (which would switch the notifier back
// on) until the engine has stopped and the reader is detached. Where the
// notifier is not found or the system offers no direct reads, the port
// reads as before and hands its bytes to the engine.
void PortSession::hand_reading_to_engine()
{
    QSocketNotifier *read_notifier = nullptr;
    for (QSocketNotifier *notifier : m_port.findChildren<QSocketNotifier *>()) {
        if (notifier->type() == QSocketNotifier::Read && notifier->socket() == m_line_handle)
            read_notifier = notifier;
    }
    if (!read_notifier)
        return;
    auto reader = std::make_shared<port_line::LineReader>(m_line_handle);
    if (!reader->usable())
        return;
    read_notifier->setEnabled(false);
    m_line_reader = reader;
    m_engine->attach_line(std::move(reader));
    connect(m_engine, &VxPtl::line_failed, this, [this](const QString &reason) { fail_from_line(reason); },
            Qt::DirectConnection);
}

void PortSession::connect_engine_frames()
{
    // Without direct writes a frame sent by the worker reaches the port's
    // thread as a queued call.
    const Qt::ConnectionType type =
        port_line::direct_writes_supported() ? Qt::DirectConnection : Qt::AutoConnection;
    connect(m_engine, &VxPtl::msg_frame_push, this, &PortSession::write_frame, type);
}

VxPtl *PortSession::engine() const
{
    return m_engine;
}

void PortSession::start()
{
    if (m_engine && !m_engine->isRunning())
        m_engine->start();
}

void PortSession::stop()
{
    if (m_engine) {
        m_engine->msg_proc_quit();
        m_engine->wait(engine_stop_wait_ms);
    }
    // The last writes below may read through the port.
    detach_line_reader();
    // Ending the session is no port error, whatever the last writes meet.
    disconnect(&m_port, nullptr, this, nullptr);
    flush_pending_writes();
    close_port();
}

// Frames handed to the port are written by the event loop; one written just
// before the session ends (the last query to a silent module) would otherwise
// die in the port's buffer. The wait is bounded.
void PortSession::flush_pending_writes()
{
    if (!m_port.isOpen())
        return;
    QDeadlineTimer deadline(flush_before_close_ms);
    while (m_port.bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!m_port.waitForBytesWritten(int(deadline.remainingTime())))
            break;
    }
}

// The engine goes with the session. One whose thread is still running is
// left to delete itself when the thread ends.
void PortSession::release_engine()
{
    if (!m_engine)
        return;
    if (m_engine->isRunning()) {
        connect(m_engine.data(), &QThread::finished, m_engine.data(), &QObject::deleteLater);
        m_engine = nullptr;
        return;
    }
    delete m_engine.data();
}

void PortSession::detach_line_reader()
{
    if (m_line_reader)
        m_line_reader->detach();
}

void PortSession::close_port()
{
    detach_line_reader();
    QMutexLocker lock(&m_write_lock);
    m_line_handle = -1;
    disconnect(&m_port, nullptr, this, nullptr);
    if (m_port.isOpen())
        m_port.close();
    port_line::close_port(m_own_port);
    m_own_port = -1;
    m_device_lock.release();
    m_network_line.reset();
}

void PortSession::on_ready_read()
{
    if (m_line_reader)
        return;
    const QByteArray bytes = m_port.readAll();
    if (m_engine)
        m_engine->msg_receive(bytes);
}

void PortSession::write_frame(const QByteArray &frame)
{
    QMutexLocker lock(&m_write_lock);
    if (m_write_failed)
        return;
    if (writes_directly()) {
        VxPtl *const engine = m_engine.data();
        if (m_line_handle < 0 || !engine)
            return;
        const QDeadlineTimer deadline(engine->answer_timeout_ms());
        const auto engine_runs = [engine] { return engine->is_running(); };
        const bool stream = m_network_line != nullptr;
        const bool written = m_codec ? port_line::write_all(m_line_handle, m_codec->encode(frame), deadline,
                                                            engine_runs, stream)
                                     : port_line::write_all(m_line_handle, frame, deadline, engine_runs, stream);
        if (!written && deadline.hasExpired() && engine->is_running()) {
            m_write_failed = true;
            fail_from_line(QStringLiteral("write timed out: the module takes nothing from the line"));
        }
        return;
    }
    write_within_cap(frame);
}

bool PortSession::writes_directly() const
{
    // A network line and a port opened by the session have no port object
    // to hand frames to.
    return m_network_line || m_own_port != -1
           || (m_writes == FrameWrites::sending_thread && port_line::direct_writes_supported());
}

bool PortSession::write_within_cap(const QByteArray &frame)
{
    if (!m_port.isOpen())
        return false;
    if (m_port.bytesToWrite() + frame.size() <= max_pending_write_bytes) {
        m_port.write(frame);
        return true;
    }
    m_write_failed = true;
    qDebug() << "write buffer full:" << m_port.bytesToWrite() << "bytes wait";
    fail_from_line(tr("the module takes nothing from the line"));
    return false;
}

void PortSession::fail_from_line(const QString &reason)
{
    qDebug().noquote() << reason;
    // The run in progress ends with its error code, never as a success.
    if (VxPtl *const engine = m_engine.data())
        engine->msg_proc_quit();
    // The port is closed under the write lock, which the writer may hold,
    // so the port's thread reports the failure. The reason crosses under a
    // lock of ours, and the queued call carries nothing this thread made: a
    // functor or an argument allocated here and read there would be guarded
    // only by the event queue's locking inside the Qt library, which
    // ThreadSanitizer cannot see. Invoked by name, the call is built and
    // freed by the library alone.
    {
        const std::lock_guard<std::mutex> lock(m_line_failure_lock);
        if (m_line_failure_queued)
            return;
        m_line_failure_queued = true;
        m_line_failure = reason;
    }
    QMetaObject::invokeMethod(this, "report_line_failure", Qt::QueuedConnection);
}

void PortSession::report_line_failure()
{
    QString reason;
    {
        const std::lock_guard<std::mutex> lock(m_line_failure_lock);
        reason = m_line_failure;
    }
    report_failure(reason);
}

void PortSession::report_failure(const QString &reason)
{
    if (m_failed)
        return;
    m_failed = true;
    m_error_text = port_error_text(reason);
    // The run in progress ends with its error code, never as a success; a
    // device that is gone would otherwise be polled at every turn of the
    // event loop.
    if (m_engine)
        m_engine->msg_proc_quit();
    close_port();
    emit port_failed(m_error_text);
}

void PortSession::on_port_error(QSerialPort::SerialPortError error)
{
    // Qt reports the clearing of an error as NoError; that is no fault.
    if (error == QSerialPort::NoError || m_failed)
        return;
    qDebug() << QMetaEnum::fromType<QSerialPort::SerialPortError>().valueToKey(error);
    // Timeouts of blocking calls are no fault of the line.
    if (error == QSerialPort::TimeoutError)
        return;
    report_failure(m_port.errorString());
}
