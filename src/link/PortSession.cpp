#include "link/PortSession.h"

#include "link/VxPtl.h"

#include <QDebug>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <unistd.h>

PortSession::PortSession(const QString &port_name, QObject *parent)
    : QObject(parent)
    , m_port_name(port_name)
{
}

PortSession::~PortSession()
{
    stop();
}

void PortSession::apply_port_settings()
{
    m_port.setPortName(m_port_name);
    m_port.setBaudRate(baud_rate, QSerialPort::AllDirections);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setParity(QSerialPort::NoParity);
}

bool PortSession::open()
{
    apply_port_settings();
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_error_text = QStringLiteral("%1 serial port open faild:%2").arg(m_port_name, m_port.errorString());
        qDebug().noquote() << m_error_text;
        return false;
    }
    m_line_fd = int(m_port.handle());
    m_engine = std::make_unique<VxPtl>();
    connect(&m_port, &QSerialPort::errorOccurred, this, &PortSession::on_port_error);
    connect(&m_port, &QSerialPort::readyRead, this, &PortSession::on_ready_read);
    connect(m_engine.get(), &VxPtl::msg_frame_push, this, &PortSession::write_frame, Qt::DirectConnection);
    return true;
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
        m_engine->wait();
    }
    close_port();
}

void PortSession::close_port()
{
    QMutexLocker lock(&m_write_lock);
    m_line_fd = -1;
    if (m_port.isOpen())
        m_port.close();
}

void PortSession::on_ready_read()
{
    const QByteArray bytes = m_port.readAll();
    if (m_engine)
        m_engine->msg_receive(bytes);
}

void PortSession::write_frame(const QByteArray &frame)
{
    QMutexLocker lock(&m_write_lock);
    if (m_line_fd < 0 || m_write_failed || !m_engine)
        return;
    const QDeadlineTimer deadline(m_engine->answer_timeout_ms());
    if (!write_with_deadline(frame, deadline) && deadline.hasExpired() && m_engine->is_running()) {
        m_write_failed = true;
        fail_from_write(QStringLiteral("write timed out: the module takes nothing from the line"));
    }
}

bool PortSession::write_with_deadline(const QByteArray &data, const QDeadlineTimer &deadline)
{
    const char *next = data.constData();
    size_t left = size_t(data.size());
    while (left > 0) {
        const ssize_t written = ::write(m_line_fd, next, left);
        if (written > 0) {
            next += written;
            left -= size_t(written);
        } else if (written < 0 && errno == EAGAIN) {
            // The port is non-blocking; wait for room in its output buffer,
            // but not past the deadline nor after the engine has stopped.
            if (deadline.hasExpired() || !m_engine->is_running())
                return false;
            pollfd room{m_line_fd, POLLOUT, 0};
            ::poll(&room, 1, int(qBound<qint64>(1, deadline.remainingTime(), 100)));
        } else if (written < 0 && errno != EINTR) {
            // The event loop hears of the failure from the port itself.
            qDebug().noquote() << "write failed:" << std::strerror(errno);
            return false;
        }
    }
    return true;
}

void PortSession::fail_from_write(const QString &reason)
{
    qDebug().noquote() << reason;
    // The run in progress ends with its error code, never as a success.
    m_engine->msg_proc_quit();
    QMetaObject::invokeMethod(this, [this, reason] { report_failure(reason); }, Qt::QueuedConnection);
}

void PortSession::report_failure(const QString &reason)
{
    if (m_failed)
        return;
    m_failed = true;
    m_error_text = QStringLiteral("通讯口异常!") + reason;
    if (m_engine)
        m_engine->msg_proc_quit();
    close_port();
    emit port_failed(m_error_text);
}

void PortSession::on_port_error(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || m_failed)
        return;
    qDebug() << error;
    // Timeouts of blocking calls are no fault of the line.
    if (error == QSerialPort::TimeoutError)
        return;
    report_failure(m_port.errorString());
}
