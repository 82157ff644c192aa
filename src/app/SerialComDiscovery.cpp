#include "app/SerialComDiscovery.h"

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
    picker->setProperty("comname", changed_port.isEmpty() ? names.first() : changed_port);
}
