#include "app/SerialComDiscovery.h"

#include <QDebug>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTimer>
#include <QVariant>

const QString SerialComDiscovery::no_port_name = QStringLiteral("None");

SerialComDiscovery::SerialComDiscovery(QObject *parent)
    : SerialComDiscovery(QStringList(), parent)
{
}

SerialComDiscovery::SerialComDiscovery(const QStringList &extra_ports, QObject *parent)
    : QObject(parent)
    , m_extra_ports(extra_ports)
{
    qDebug() << "serial list parent" << parent;
    if (parent)
        publish(scan_ports(), QString());
    start_platform_watch();
}

SerialComDiscovery::~SerialComDiscovery()
{
    stop_platform_watch();
}

void SerialComDiscovery::accept_port_change(const QString &port)
{
    if (m_rescan_pending)
        return;
    m_rescan_pending = true;
    m_changed_port = port;
    QTimer::singleShot(debounce_ms, Qt::PreciseTimer, this, &SerialComDiscovery::on_com_change);
}

void SerialComDiscovery::on_com_change()
{
    if (parent())
        publish(scan_ports(), m_changed_port);
    m_rescan_pending = false;
    Q_EMIT com_name_change(m_changed_port);
}

bool SerialComDiscovery::can_open(const QString &port_name)
{
    QSerialPort port;
    port.setPortName(port_name);
    if (!port.open(QIODevice::ReadWrite))
        return false;
    port.close();
    return true;
}

QStringList SerialComDiscovery::system_port_names() const
{
    // A system port that is also given as an extra port (by its device path)
    // is offered once, under the extra name.
    QSet<QString> extra_locations;
    for (const QString &extra : m_extra_ports)
        extra_locations.insert(QFileInfo(extra).canonicalFilePath());
    QStringList names;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        if (!extra_locations.contains(QFileInfo(info.systemLocation()).canonicalFilePath()))
            names << info.portName();
    }
    return names;
}

QStringList SerialComDiscovery::scan_ports() const
{
    QStringList usable;
    const QStringList candidates = m_extra_ports + system_port_names();
    for (const QString &name : candidates) {
        if (can_open(name))
            usable << name;
    }
    return usable;
}

void SerialComDiscovery::publish(const QStringList &names, const QString &changed_port)
{
    QObject *picker = parent();
    if (!picker)
        return;
    if (names.isEmpty()) {
        picker->setProperty("comname", no_port_name);
        return;
    }
    picker->setProperty("namelist", QVariant::fromValue(names));
    picker->setProperty("comname", changed_port.isEmpty() ? names.first() : changed_port);
}
