#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class PickerProbe;
class QFileSystemWatcher;
class QSocketNotifier;
struct udev;
struct udev_monitor;

// Keeps the port picker ("ui_seriallist", the QObject parent) filled with the
// serial ports that can be opened right now. Scans once at construction and
// again 200 ms after the system reports a serial port coming or going; then
// tells the page flow which port arrived (a null name for a removal). While
// the picker's list is open its ports are asked what answers (PickerProbe).
//
// Notification sources: WM_DEVICECHANGE through the native event filter on
// Windows; udev (subsystem tty) on Linux, or, where udevd does not run, the
// tty entries of /dev appearing and disappearing. Every source ends in
// accept_port_change().
class SerialComDiscovery : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // Pause between the first accepted notification and the rescan.
    static constexpr int debounce_ms = 200;
    // Written to "comname" when no port can be opened.
    static const QString no_port_name;

    explicit SerialComDiscovery(QObject *parent);
    // `extra_ports` are device paths the system does not list (pseudo
    // terminals, symlinks, virtual ports); they are scanned like the others
    // and offered first, so the first of them that opens is preselected.
    SerialComDiscovery(const QStringList &extra_ports, QObject *parent);
    ~SerialComDiscovery() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

    // The one entry point of every notification source: `port` is the name of
    // a port that arrived, or a null string when one was removed. While a
    // rescan is pending further notifications are ignored.
    void accept_port_change(const QString &port);

    bool rescan_pending() const { return m_rescan_pending; }

    // Names of the ports (extra ports first, then the system's in its order)
    // that could be opened and closed again just now (SerialPortList's rule).
    QStringList scan_ports() const;
    // Writes a scan result to the picker: the list (if not empty) and the
    // port to show as selected.
    void publish(const QStringList &names, const QString &changed_port);

    // The ports of `names` asked as soon as the list opens: the local ports
    // given (extra ports that are no network address) and the USB serial
    // adapters the system lists. A built-in port may belong to another
    // device and a device server may hold one client at a time: those are
    // asked only on request.
    QStringList ports_asked_at_once(const QStringList &names) const;

    // Serial device entries (tty*, rfcomm*) of a device directory; the /dev
    // watch compares two of these to see ports come and go.
    static QSet<QString> tty_entries(const QString &dir);

Q_SIGNALS:
    void com_name_change(QString com);

public Q_SLOTS:
    void on_com_change();
    // A serial device server's address typed into the picker: offered like
    // a --port for the rest of the run and selected. A text that is no
    // address leaves the list as it is and is explained in the picker's
    // "network_port_error".
    void on_network_port_entered(const QString &address);
    // The picker's list opened: its first ports are asked what answers.
    void on_list_opened();
    // Every port of the list is asked (a key or button of the list).
    void on_ask_every_port();
    // The list closed: a round of questions still under way ends, so the
    // port is free for the connection.
    void on_list_closed();

private:
    // Platform notification sources (SerialComDiscoveryPosix.cpp,
    // SerialComDiscoveryWindows.cpp).
    void start_platform_watch();
    void stop_platform_watch();
    bool start_udev_watch();
    void on_udev_event();
    void start_dev_dir_watch();
    void on_dev_dir_changed();

    bool m_rescan_pending = false;
    QString m_changed_port;
    QStringList m_extra_ports;
    QStringList m_names;  // the list last published
    PickerProbe *m_probe = nullptr;

    struct udev *m_udev = nullptr;
    struct udev_monitor *m_udev_monitor = nullptr;
    QSocketNotifier *m_udev_notifier = nullptr;
    QFileSystemWatcher *m_dev_watcher = nullptr;
    QSet<QString> m_dev_ttys;
};
