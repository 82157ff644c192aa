/*
 * Merges port notifications into one delayed rescan and writes the result to the picker's
 * properties. accept_port_change() stores the port and starts the timer; on_com_change() then
 * scans, publishes and signals the page flow. A typed network address skips the timer: once
 * accepted it joins m_extra_ports, so later rescans receive it too. Without a picker nothing is
 * published, but the signal still goes out.
 */
#include "app/SerialComDiscovery.h"

#include "link/LineAddress.h"
#include "link/SerialPortList.h"

#include <QDebug>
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
    if (parent) {
        publish(scan_ports(), QString());
        // Pickers without the network entry (tests' stand-ins) have no such signal.
        if (parent->metaObject()->indexOfSignal("network_port_entered(QString)") >= 0)
            connect(parent, SIGNAL(network_port_entered(QString)), this, SLOT(on_network_port_entered(QString)));
    }
    start_platform_watch();
}

SerialComDiscovery::~SerialComDiscovery()
{
    stop_platform_watch();
}

void SerialComDiscovery::accept_port_change(const QString &port)
{
    // The first notification wins and the timer is not restarted: if ttyUSB1 follows ttyUSB0 after
    // 50 ms, one rescan runs and ttyUSB0 is the port passed on.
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
    // Cleared before the signal, so a port change reported from a connected slot can start a new
    // rescan.
    m_rescan_pending = false;
    Q_EMIT com_name_change(m_changed_port);
}

void SerialComDiscovery::on_network_port_entered(const QString &address)
{
    QObject *picker = parent();
    const QString text = address.trimmed();
    const LineAddress line = LineAddress::parse(text);
    QString error;
    if (!line.is_network())
        error = tr("请输入 tcp://主机:端口 或 rfc2217://主机:端口");
    else if (!line.valid())
        error = tr("地址无效：%1").arg(line.error_text());
    // Written even when empty, so a valid address clears the previous error.
    if (picker)
        picker->setProperty("network_port_error", error);
    if (!error.isEmpty())
        return;
    qDebug().noquote() << "network port added" << text;
    if (!m_extra_ports.contains(text))
        m_extra_ports.append(text);
    publish(scan_ports(), text);
}

QStringList SerialComDiscovery::scan_ports() const
{
    return SerialPortList::usable_ports(m_extra_ports);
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
    // A null port, as after a removal or at construction, selects the first name of the scan.
    picker->setProperty("comname", changed_port.isEmpty() ? names.first() : changed_port);
}
