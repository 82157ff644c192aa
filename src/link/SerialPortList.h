#pragma once

#include <QString>
#include <QStringList>

// Which serial ports count as usable: the one rule behind the window's port
// picker and the command line's scan. Qt Core and Qt SerialPort only.
class SerialPortList
{
public:
    // The ports the system lists (QSerialPortInfo, in its order) that are
    // not also among `extra_ports` (compared by their device path), by name.
    static QStringList system_ports(const QStringList &extra_ports = {});

    // The system's ports (as system_ports) that can be opened read-write and
    // closed again just now.
    static QStringList usable_system_ports(const QStringList &extra_ports = {});

    // `extra_ports` first, then the system's ports, keeping those that can be
    // opened read-write and closed again just now: a port held by another
    // program, or by this one, is left out. Network addresses among
    // `extra_ports` are kept when they are whole addresses, without a trial
    // connection.
    static QStringList usable_ports(const QStringList &extra_ports = {});

    static bool can_open(const QString &port_name);
};
