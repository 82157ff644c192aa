// Serial ports arriving and leaving on Windows: WM_DEVICECHANGE through the
// native event filter hands the port that arrived (or a null name for a
// removal) to accept_port_change. The udev and /dev watches are Linux's.
#include "app/SerialComDiscovery.h"

#include <QSet>

#include <windows.h>
#include <dbt.h>

bool SerialComDiscovery::nativeEventFilter(const QByteArray &, void *message, long *)
{
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->message != WM_DEVICECHANGE)
        return false;
    if (msg->wParam != DBT_DEVICEARRIVAL && msg->wParam != DBT_DEVICEREMOVECOMPLETE)
        return false;
    const auto *header = reinterpret_cast<const DEV_BROADCAST_HDR *>(msg->lParam);
    if (!header || header->dbch_devicetype != DBT_DEVTYP_PORT)
        return false;
    QString port;
    if (msg->wParam == DBT_DEVICEARRIVAL)
        port = QString::fromWCharArray(reinterpret_cast<const DEV_BROADCAST_PORT_W *>(header)->dbcp_name);
    accept_port_change(port);
    return false;
}

void SerialComDiscovery::start_platform_watch()
{
}

void SerialComDiscovery::stop_platform_watch()
{
}

bool SerialComDiscovery::start_udev_watch()
{
    return false;
}

void SerialComDiscovery::on_udev_event() {}

void SerialComDiscovery::start_dev_dir_watch() {}

void SerialComDiscovery::on_dev_dir_changed() {}

QSet<QString> SerialComDiscovery::tty_entries(const QString &)
{
    return {};
}
