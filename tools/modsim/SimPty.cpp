#include "SimPty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

SimPty::SimPty(QObject *parent) : QObject(parent) {}

SimPty::~SimPty()
{
    close_all();
}

bool SimPty::fail(const QString &what)
{
    m_error = what + ": " + QString::fromLocal8Bit(std::strerror(errno));
    close_all();
    return false;
}

bool SimPty::open()
{
    m_master_fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master_fd < 0)
        return fail("posix_openpt");
    if (::grantpt(m_master_fd) != 0)
        return fail("grantpt");
    if (::unlockpt(m_master_fd) != 0)
        return fail("unlockpt");
    const char *name = ::ptsname(m_master_fd);
    if (!name)
        return fail("ptsname");
    m_device_path = QString::fromLocal8Bit(name);
    if (!open_slave())
        return false;
    m_read_notifier = std::make_unique<QSocketNotifier>(m_master_fd, QSocketNotifier::Read);
    connect(m_read_notifier.get(), &QSocketNotifier::activated, this, &SimPty::read_available);
    m_write_notifier = std::make_unique<QSocketNotifier>(m_master_fd, QSocketNotifier::Write);
    m_write_notifier->setEnabled(false);
    connect(m_write_notifier.get(), &QSocketNotifier::activated, this, &SimPty::write_pending);
    return true;
}

bool SimPty::open_slave()
{
    m_slave_fd = ::open(m_device_path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (m_slave_fd < 0)
        return fail("open " + m_device_path);
    termios settings{};
    if (::tcgetattr(m_slave_fd, &settings) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, B115200);
    ::cfsetospeed(&settings, B115200);
    if (::tcsetattr(m_slave_fd, TCSANOW, &settings) != 0)
        return fail("tcsetattr");
    return true;
}

void SimPty::read_available()
{
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(m_master_fd, buffer, sizeof buffer);
        if (count > 0) {
            emit received(QByteArray(buffer, int(count)));
            if (m_master_fd < 0)  // a receiver hung up
                return;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // EAGAIN: drained. EIO cannot last while the slave is held open here.
        return;
    }
}

void SimPty::write(const QByteArray &bytes)
{
    if (m_master_fd < 0)
        return;
    m_pending.append(bytes);
    write_pending();
}

void SimPty::write_pending()
{
    while (!m_pending.isEmpty()) {
        const ssize_t count = ::write(m_master_fd, m_pending.constData(), size_t(m_pending.size()));
        if (count > 0) {
            m_pending.remove(0, int(count));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        break;  // the client is not reading: go on when the kernel has room
    }
    if (m_write_notifier)
        m_write_notifier->setEnabled(!m_pending.isEmpty());
}

void SimPty::hang_up()
{
    close_all();
}

void SimPty::close_all()
{
    m_read_notifier.reset();
    m_write_notifier.reset();
    if (m_slave_fd >= 0)
        ::close(m_slave_fd);
    if (m_master_fd >= 0)
        ::close(m_master_fd);
    m_slave_fd = -1;
    m_master_fd = -1;
    m_pending.clear();
}
