// Serial ports arriving and leaving on POSIX systems: udev on Linux where
// udevd runs, else a watch of /dev. Each source hands the port that arrived
// (or a null name for a removal) to accept_port_change.
#include "app/SerialComDiscovery.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <libudev.h>
#endif

bool SerialComDiscovery::nativeEventFilter(const QByteArray &, void *, long *)
{
    return false;
}

void SerialComDiscovery::start_platform_watch()
{
    if (!start_udev_watch())
        start_dev_dir_watch();
}

void SerialComDiscovery::stop_platform_watch()
{
#ifdef Q_OS_LINUX
    delete m_udev_notifier;
    m_udev_notifier = nullptr;
    if (m_udev_monitor)
        udev_monitor_unref(m_udev_monitor);
    m_udev_monitor = nullptr;
    if (m_udev)
        udev_unref(m_udev);
    m_udev = nullptr;
#endif
    delete m_dev_watcher;
    m_dev_watcher = nullptr;
}

#ifdef Q_OS_LINUX

// udev events reach the monitor only while udevd runs; in a container
// without it the monitor would stay silent, so the /dev watch takes over.
bool SerialComDiscovery::start_udev_watch()
{
    if (!QFileInfo::exists(QStringLiteral("/run/udev/control")))
        return false;
    m_udev = udev_new();
    if (!m_udev)
        return false;
    m_udev_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_udev_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_udev_monitor, "tty", nullptr) < 0
        || udev_monitor_enable_receiving(m_udev_monitor) < 0) {
        stop_platform_watch();
        return false;
    }
    m_udev_notifier = new QSocketNotifier(udev_monitor_get_fd(m_udev_monitor), QSocketNotifier::Read);
    connect(m_udev_notifier, &QSocketNotifier::activated, this, &SerialComDiscovery::on_udev_event);
    qDebug() << "serial ports watched through udev";
    return true;
}

void SerialComDiscovery::on_udev_event()
{
    struct udev_device *device = udev_monitor_receive_device(m_udev_monitor);
    if (!device)
        return;
    const QByteArray action = udev_device_get_action(device);
    const QString name = QString::fromLocal8Bit(udev_device_get_sysname(device));
    udev_device_unref(device);
    if (action == "add")
        accept_port_change(name);
    else if (action == "remove")
        accept_port_change(QString());
}

#else

bool SerialComDiscovery::start_udev_watch()
{
    return false;
}

void SerialComDiscovery::on_udev_event()
{
}

#endif

void SerialComDiscovery::start_dev_dir_watch()
{
    const QString dev = QStringLiteral("/dev");
    m_dev_ttys = tty_entries(dev);
    m_dev_watcher = new QFileSystemWatcher(QStringList{dev});
    connect(m_dev_watcher, &QFileSystemWatcher::directoryChanged, this, &SerialComDiscovery::on_dev_dir_changed);
    qDebug() << "serial ports watched through /dev";
}

void SerialComDiscovery::on_dev_dir_changed()
{
    const QSet<QString> now = tty_entries(QStringLiteral("/dev"));
    const QSet<QString> added = now - m_dev_ttys;
    const QSet<QString> removed = m_dev_ttys - now;
    m_dev_ttys = now;
    if (!added.isEmpty()) {
        QStringList names = added.values();
        names.sort();
        accept_port_change(names.first());
    } else if (!removed.isEmpty()) {
        accept_port_change(QString());
    }
}

QSet<QString> SerialComDiscovery::tty_entries(const QString &dir)
{
    const QStringList names = QDir(dir).entryList({QStringLiteral("tty*"), QStringLiteral("rfcomm*")},
                                                  QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    return QSet<QString>(names.cbegin(), names.cend());
}
