/*
 * Creates a pseudo-terminal and moves bytes between its master side and the client that opens the
 * device path. While no client is there a timer probes for one; once found, the read notifier
 * takes over, until a read fails with EIO and probing resumes. Outgoing bytes collect in
 * m_pending, and the write notifier is enabled just while some are left over. Failure, hang-up and
 * destruction all end in close_all, which can be called repeatedly.
 */
#include "SimPty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr int probe_interval_ms = 5;
}

SimPty::SimPty(QObject *parent) : QObject(parent)
{
    m_probe.setInterval(probe_interval_ms);
    connect(&m_probe, &QTimer::timeout, this, &SimPty::probe_for_client);
}

SimPty::~SimPty()
{
    close_all();
}

bool SimPty::fail(const QString &what)
{
    // The text is made before close_all, whose close() could change errno.
    m_error = what + ": " + qt_error_string(errno);
    close_all();
    return false;
}

bool SimPty::open()
{
    // Non-blocking, so the read and write loops can run until the kernel has no more data or room
    // without stalling the event loop.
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
    if (!set_raw_mode())
        return false;
    m_read_notifier = std::make_unique<QSocketNotifier>(m_master_fd, QSocketNotifier::Read);
    m_read_notifier->setEnabled(false);
    connect(m_read_notifier.get(), &QSocketNotifier::activated, this, &SimPty::read_available);
    m_write_notifier = std::make_unique<QSocketNotifier>(m_master_fd, QSocketNotifier::Write);
    // An idle master is nearly always writable, so a notifier left enabled would fire without
    // pause.
    m_write_notifier->setEnabled(false);
    connect(m_write_notifier.get(), &QSocketNotifier::activated, this, &SimPty::write_pending);
    // The slave was opened and closed once: the master reads EIO until the
    // client opens the device.
    m_probe.start();
    return true;
}

bool SimPty::set_raw_mode()
{
    const int slave_fd = ::open(m_device_path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (slave_fd < 0)
        return fail("open " + m_device_path);
    termios settings{};
    // cfmakeraw returns nothing; the comma with true keeps it inside the chain, after the settings
    // are read and before they are changed further.
    const bool ok = ::tcgetattr(slave_fd, &settings) == 0 && (::cfmakeraw(&settings), true)
        && ::cfsetispeed(&settings, B115200) == 0 && ::cfsetospeed(&settings, B115200) == 0
        && ::tcsetattr(slave_fd, TCSANOW, &settings) == 0;
    // close() may overwrite errno, which fail() still needs for its message.
    const int saved_errno = errno;
    ::close(slave_fd);
    errno = saved_errno;
    return ok || fail("raw mode for " + m_device_path);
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
        if (count < 0 && errno == EIO)
            client_gone();
        return;  // EAGAIN: drained
    }
}

void SimPty::client_gone()
{
    m_client_present = false;
    // Bytes the old client did not take are dropped, so the next one does not receive them.
    m_pending.clear();
    m_read_notifier->setEnabled(false);
    m_write_notifier->setEnabled(false);
    m_probe.start();
}

bool SimPty::client_attached() const
{
    // The master reports a hang-up while no one has the slave open.
    pollfd entry{m_master_fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) >= 0 && !(entry.revents & POLLHUP);
}

void SimPty::probe_for_client()
{
    if (m_master_fd < 0 || !client_attached())
        return;
    m_client_present = true;
    m_probe.stop();
    // Applies the last set_reading() choice, which may have been made before a client came.
    m_read_notifier->setEnabled(m_reading);
}

void SimPty::set_reading(bool reading)
{
    m_reading = reading;
    if (m_read_notifier && m_client_present)
        m_read_notifier->setEnabled(reading);
}

void SimPty::write(const QByteArray &bytes)
{
    if (m_master_fd < 0)
        return;
    // Nobody listens: the bytes are lost, as on an unopened serial port.
    if (!client_attached()) {
        // The client left but no read has met EIO yet, for instance while reading is switched off.
        if (m_client_present)
            client_gone();
        return;
    }
    // A client that opened the device since the last probe is taken on now, not at the next tick.
    if (!m_client_present)
        probe_for_client();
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
    m_probe.stop();
    // The notifiers watch the descriptor, so they go before it is closed.
    m_read_notifier.reset();
    m_write_notifier.reset();
    if (m_master_fd >= 0)
        ::close(m_master_fd);
    m_master_fd = -1;
    m_client_present = false;
    m_pending.clear();
}
