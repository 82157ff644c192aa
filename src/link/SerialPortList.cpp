#include "link/SerialPortList.h"

#include "link/DeviceLock.h"
#include "link/LineAddress.h"
#include "link/PortLine.h"
#include "link/PortSession.h"

#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSet>

QStringList SerialPortList::system_ports(const QStringList &extra_ports)
{
    // A system port that is also given as an extra port (by its device path)
    // is offered once, under the extra name.
    // Compared by what they open (port_line::device_key): a COM port has no
    // file path to compare.
    QSet<QString> extra_locations;
    for (const QString &extra : extra_ports) {
        const QString key = port_line::device_key(extra);
        if (!key.isEmpty())
            extra_locations.insert(key);
    }
    QStringList names;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        if (!extra_locations.contains(port_line::device_key(info.systemLocation())))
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
    if (lock.take(DeviceLock::path_of(port_name)) == DeviceLock::Result::held)
        return false;
    lock.release();
    // Opened as the session will open it: where the session opens ports
    // itself, QSerialPort's close can wait for ever for a read that never
    // completes (Wine).
    if (port_line::opens_ports_itself()) {
        QString error;
        bool held = false;
        const qintptr handle = port_line::open_port(port_name, PortSession::baud_rate, error, held);
        port_line::close_port(handle);
        return handle != -1;
    }
    QSerialPort port;
    port.setPortName(port_name);
    if (!port.open(QIODevice::ReadWrite))
        return false;
    port.close();
    return true;
}
