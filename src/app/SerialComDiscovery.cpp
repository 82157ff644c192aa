#include "app/SerialComDiscovery.h"

#include "app/PickerProbe.h"
#include "link/LineAddress.h"
#include "link/SerialPortList.h"

#include <QDebug>
#include <QSerialPortInfo>
#include <QTimer>
#include <QVariant>

namespace {

bool has_signal(const QObject *object, const char *signature)
{
    return object->metaObject()->indexOfSignal(signature) >= 0;
}

}  // namespace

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
        // Pickers without the network entry or the answers (tests' stand-ins)
        // have no such signals.
        if (has_signal(parent, "network_port_entered(QString)"))
            connect(parent, SIGNAL(network_port_entered(QString)), this, SLOT(on_network_port_entered(QString)));
        if (has_signal(parent, "list_opened()")) {
            m_probe = new PickerProbe(parent);
            connect(parent, SIGNAL(list_opened()), this, SLOT(on_list_opened()));
            connect(parent, SIGNAL(ask_every_port()), this, SLOT(on_ask_every_port()));
            connect(parent, SIGNAL(list_closed()), this, SLOT(on_list_closed()));
        }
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

void SerialComDiscovery::on_list_opened()
{
    if (!m_probe)
        return;
    const QStringList asked = ports_asked_at_once(m_names);
    QStringList later = m_names;
    for (const QString &port : asked)
        later.removeAll(port);
    m_probe->show_not_asked(later);
    m_probe->ask(asked);
}

void SerialComDiscovery::on_ask_every_port()
{
    if (m_probe)
        m_probe->ask(m_names);
}

void SerialComDiscovery::on_list_closed()
{
    if (m_probe)
        m_probe->stop();
}

QStringList SerialComDiscovery::ports_asked_at_once(const QStringList &names) const
{
    QStringList asked;
    for (const QString &name : names) {
        const bool given_local = m_extra_ports.contains(name) && !LineAddress::names_network_line(name);
        const bool usb_adapter = !m_extra_ports.contains(name) && QSerialPortInfo(name).hasVendorIdentifier();
        if (given_local || usb_adapter)
            asked << name;
    }
    return asked;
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
    m_names = names;
    picker->setProperty("namelist", QVariant::fromValue(names));
    picker->setProperty("comname", changed_port.isEmpty() ? names.first() : changed_port);
}
