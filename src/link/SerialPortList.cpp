#include "link/SerialPortList.h"

#include "link/DeviceLock.h"
#include "link/LineAddress.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSet>

QStringList SerialPortList::system_ports(const QStringList &extra_ports)
{
    // A system port that is also given as an extra port (by its device path)
    // is offered once, under the extra name.
    QSet<QString> extra_locations;
    for (const QString &extra : extra_ports)
        extra_locations.insert(QFileInfo(extra).canonicalFilePath());
    QStringList names;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        if (!extra_locations.contains(QFileInfo(info.systemLocation()).canonicalFilePath()))
            names << info.portName();
    }
    return names;
}

QStringList SerialPortList::usable_system_ports(const QStringList &extra_ports)
{
    QStringList usable;
    for (const QString &name : system_ports(extra_ports)) {
        if (can_open(name))
            usable << name;
    }
    return usable;
}

QStringList SerialPortList::usable_ports(const QStringList &extra_ports)
{
    QStringList usable;
    for (const QString &name : extra_ports) {
        // A serial device server is not tried: a trial connection could
        // take the one client place it offers.
        if (LineAddress::names_network_line(name) ? LineAddress::parse(name).valid() : can_open(name))
            usable << name;
    }
    return usable + usable_system_ports(extra_ports);
}

bool SerialPortList::can_open(const QString &port_name)
{
    // A port another program holds is not opened for the trial, which would
    // set its line to this port's defaults under that program.
    DeviceLock lock;
    const QString location = port_name.contains('/') ? port_name : QStringLiteral("/dev/") + port_name;
    if (lock.take(location) == DeviceLock::Result::held)
        return false;
    lock.release();
    QSerialPort port;
    port.setPortName(port_name);
    if (!port.open(QIODevice::ReadWrite))
        return false;
    port.close();
    return true;
}
