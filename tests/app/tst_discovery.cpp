#include "Wait.h"

#include "app/SerialComDiscovery.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <pty.h>
#include <unistd.h>

namespace {
// A bare pseudo-terminal: the test holds the master side, the slave device
// stands for a serial port the system does not list.
class Pty
{
public:
    Pty()
    {
        char name[128] = {};
        // When openpty fails, the device name stays empty.
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0)
            m_device = QString::fromLocal8Bit(name);
        // Only the master is needed to keep the device alive.
        if (m_slave >= 0)
            ::close(m_slave);
    }
    ~Pty() { close(); }
    // A copy would close the same descriptor a second time.
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    QString device() const { return m_device; }
    void close()
    {
        if (m_master >= 0)
            ::close(m_master);
        // Reset so that the destructor, after an explicit close(), does not close a descriptor
        // number that has since been given to something else.
        m_master = -1;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_device;
};

// Stands in for the port picker of the welcome page: the properties the
// discovery writes, with a count of writes, and the network entry's signal.
class Picker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant namelist READ namelist WRITE set_namelist)
    Q_PROPERTY(QString comname READ comname WRITE set_comname)
    Q_PROPERTY(QString network_port_error MEMBER network_port_error)

public:
    QVariant namelist() const { return m_namelist; }
    void set_namelist(const QVariant &list)
    {
        m_namelist = list;
        // Counted even when the list is the same as before, so a second rescan that finds the same
        // ports still shows.
        ++namelist_writes;
    }
    QString comname() const { return m_comname; }
    void set_comname(const QString &name)
    {
        m_comname = name;
        ++comname_writes;
    }
    QStringList names() const { return m_namelist.toStringList(); }

    int namelist_writes = 0;
    int comname_writes = 0;
    QString network_port_error;

Q_SIGNALS:
    void network_port_entered(QString address);

private:
    QVariant m_namelist;
    QString m_comname = QStringLiteral("NONE");
};
}  // namespace

class TestDiscovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initial_scan_offers_extra_ports_first();
    void initial_scan_without_picker();
    void symlink_and_missing_extra_ports();
    void burst_gives_one_rescan_data();
    void burst_gives_one_rescan();
    void busy_port_is_left_out_but_selected();
    void removed_port_selects_first_remaining();
    void nothing_usable_keeps_list();
    void rescan_without_picker_still_signals();
    void native_messages_start_nothing_here();
    void device_directory_lists_tty_nodes();
    void network_ports_given_are_offered();
    void typed_network_port_data();
    void typed_network_port();
    void first_look_asks_given_local_ports_only();
};

void TestDiscovery::initial_scan_offers_extra_ports_first()
{
    Pty a;
    Pty b;
    Picker picker;
    SerialComDiscovery discovery({a.device(), b.device()}, &picker);
    // Only the leading entries are compared, because serial ports of the machine running the test
    // may follow them.
    QCOMPARE(picker.names().mid(0, 2), (QStringList{a.device(), b.device()}));
    QCOMPARE(picker.comname(), a.device());
    // The picker is already filled when the constructor returns, so no timer is left running for
    // the first scan.
    QVERIFY(!discovery.rescan_pending());
}

void TestDiscovery::initial_scan_without_picker()
{
    Pty a;
    SerialComDiscovery discovery({a.device()}, nullptr);
    QSignalSpy changed(&discovery, &SerialComDiscovery::com_name_change);
    // A change is only ever reported by a pending rescan's timer: with none
    // pending and nothing left queued, none can come.
    QVERIFY(!discovery.rescan_pending());
    QVERIFY(handle_posted_events());
    QCOMPARE(changed.count(), 0);
}

void TestDiscovery::symlink_and_missing_extra_ports()
{
    Pty a;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("modsim-port"));
    QVERIFY(QFile::link(a.device(), link));
    const QString missing = dir.filePath(QStringLiteral("gone"));
    Picker picker;
    // The missing path is given first, yet the link has to head the list: a port that does not
    // exist is skipped and leaves no gap. The link is offered under the name given, not under its
    // target.
    SerialComDiscovery discovery({missing, link}, &picker);
    QCOMPARE(picker.names().value(0), link);
    QVERIFY(!picker.names().contains(missing));
    QCOMPARE(picker.comname(), link);
}

void TestDiscovery::burst_gives_one_rescan_data()
{
    QTest::addColumn<QStringList>("burst");  // "-" stands for a removal
    QTest::addColumn<QString>("expected");
    // The first report of a burst decides the name: ttyUSB7 is signalled, and the later ttyUSB8
    // and the removals do not replace it.
    QTest::newRow("arrival first") << QStringList{"ttyUSB7", "-", "ttyUSB8", "-"} << "ttyUSB7";
    // A removal that comes first decides too: the arrivals after it do not supply a name, and the
    // signal carries a null string.
    QTest::newRow("removal first") << QStringList{"-", "ttyUSB7", "ttyUSB8"} << QString();
    QTest::newRow("single arrival") << QStringList{"ttyACM0"} << "ttyACM0";
}

void TestDiscovery::burst_gives_one_rescan()
{
    QFETCH(QStringList, burst);
    QFETCH(QString, expected);
    Pty a;
    Picker picker;
    SerialComDiscovery discovery({a.device()}, &picker);
    // The constructor has already written the list, so the count is taken here and the burst is
    // measured against it.
    const int writes_before = picker.namelist_writes;
    QSignalSpy changed(&discovery, &SerialComDiscovery::com_name_change);
    for (const QString &port : burst)
        discovery.accept_port_change(port == QLatin1String("-") ? QString() : port);
    QVERIFY(discovery.rescan_pending());
    // Reporting a change does not signal from within the call; the signal comes later, when the
    // pending rescan runs.
    QCOMPARE(changed.count(), 0);
    WAIT_COMPARE(changed.count(), 1, 2000);
    // The rest of the burst armed no second rescan.
    QVERIFY(!discovery.rescan_pending());
    QVERIFY(handle_posted_events());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), expected);
    // QString compares null and empty as equal, so the line above would accept an empty name for a
    // removal. This one tells them apart.
    QCOMPARE(changed.at(0).at(0).toString().isNull(), expected.isNull());
    QCOMPARE(picker.namelist_writes, writes_before + 1);
    // After a removal the first usable port is selected, here the pseudo-terminal. After an
    // arrival the reported name is selected, although no ttyUSB7 has to exist for that.
    QCOMPARE(picker.comname(), expected.isEmpty() ? a.device() : expected);
    QVERIFY(!discovery.rescan_pending());
}

void TestDiscovery::busy_port_is_left_out_but_selected()
{
    Pty a;
    Pty b;
    Picker picker;
    SerialComDiscovery discovery({a.device(), b.device()}, &picker);
    QSerialPort holder;
    holder.setPortName(b.device());
    // QSerialPort opens a port exclusively, so from here on b is in use. It is opened after the
    // first scan, so that the rescan is what meets it busy.
    QVERIFY2(holder.open(QIODevice::ReadWrite), qPrintable(holder.errorString()));
    QSignalSpy changed(&discovery, &SerialComDiscovery::com_name_change);
    discovery.accept_port_change(b.device());
    WAIT_COMPARE(changed.count(), 1, 2000);
    QVERIFY(picker.names().contains(a.device()));
    QVERIFY(!picker.names().contains(b.device()));
    // The port reported as arrived is selected even though the list does not offer it.
    QCOMPARE(picker.comname(), b.device());
}

void TestDiscovery::removed_port_selects_first_remaining()
{
    // The first port is reached through a private link, so that a pseudo-terminal
    // of another test taking over the freed device number cannot bring it back.
    Pty a;
    Pty b;
    Pty c;
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("ttyFIRST"));
    QVERIFY(QFile::link(a.device(), first));
    Picker picker;
    SerialComDiscovery discovery({first, b.device(), c.device()}, &picker);
    // The pseudo-terminal behind the link stays open; what disappears is the name the discovery
    // was given.
    QVERIFY(QFile::remove(first));
    QSignalSpy changed(&discovery, &SerialComDiscovery::com_name_change);
    discovery.accept_port_change(QString());
    WAIT_COMPARE(changed.count(), 1, 2000);
    QVERIFY(changed.at(0).at(0).toString().isNull());
    QCOMPARE(picker.names().mid(0, 2), (QStringList{b.device(), c.device()}));
    QCOMPARE(picker.comname(), b.device());
}

void TestDiscovery::nothing_usable_keeps_list()
{
    Picker picker;
    SerialComDiscovery discovery(&picker);
    const QStringList before{QStringLiteral("ttyS9")};
    // Set after construction, since the first scan may have written ports of this machine into the
    // list.
    picker.set_namelist(before);
    // publish is called directly with an empty list, so the result does not depend on which ports
    // the machine has.
    discovery.publish({}, QStringLiteral("ttyUSB3"));
    // The picker starts with "NONE", which differs in case, so this passes only if the name was
    // really written. The reported ttyUSB3 is not selected when nothing is usable.
    QCOMPARE(picker.comname(), QStringLiteral("None"));
    QCOMPARE(picker.names(), before);
}

void TestDiscovery::rescan_without_picker_still_signals()
{
    SerialComDiscovery discovery(nullptr);
    QSignalSpy changed(&discovery, &SerialComDiscovery::com_name_change);
    discovery.accept_port_change(QStringLiteral("ttyUSB0"));
    WAIT_COMPARE(changed.count(), 1, 2000);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("ttyUSB0"));
}

void TestDiscovery::native_messages_start_nothing_here()
{
    SerialComDiscovery discovery(nullptr);
    // A value the filter has no reason to write: finding 7 again shows that the result was left
    // untouched. Returning false lets Qt go on handling the event.
    long result = 7;
    char message[64] = {};
    QVERIFY(!discovery.nativeEventFilter("xcb_generic_event_t", message, &result));
    QCOMPARE(result, 7L);
    QVERIFY(!discovery.rescan_pending());
}

void TestDiscovery::device_directory_lists_tty_nodes()
{
    const QSet<QString> entries = SerialComDiscovery::tty_entries(QStringLiteral("/dev"));
    QVERIFY(entries.contains(QStringLiteral("tty")));  // a character device every Linux has
    // /dev/null is a character device as well, so being one is not enough to be listed.
    QVERIFY(!entries.contains(QStringLiteral("null")));
    // A directory that cannot be found gives an empty set.
    QVERIFY(SerialComDiscovery::tty_entries(QStringLiteral("/nonexistent")).isEmpty());
}

// Addresses of serial device servers are offered as given, without a
// trial connection (nothing listens on these ports); a broken one is not.
void TestDiscovery::network_ports_given_are_offered()
{
    Pty a;
    Picker picker;
    const QString rfc2217 = QStringLiteral("rfc2217://127.0.0.1:1");
    const QString tcp = QStringLiteral("tcp://[::1]:2");
    SerialComDiscovery discovery({rfc2217, QStringLiteral("tcp://nohost"), a.device(), tcp}, &picker);
    QCOMPARE(picker.names().mid(0, 3), (QStringList{rfc2217, a.device(), tcp}));
    QCOMPARE(picker.comname(), rfc2217);
}

void TestDiscovery::typed_network_port_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");
    QTest::newRow("rfc2217") << "rfc2217://127.0.0.1:2000" << true;
    // The surrounding blanks are trimmed, and the address is expected in the list and as the
    // selection without them.
    QTest::newRow("raw TCP, host name, blanks") << "  tcp://device-server.local:4001 " << true;
    // The brackets keep the colons of the address apart from the one before the port.
    QTest::newRow("IPv6") << "rfc2217://[fe80::1]:2217" << true;
    QTest::newRow("no port") << "tcp://127.0.0.1" << false;
    // 70000 is above 65535, the highest TCP port.
    QTest::newRow("port out of range") << "tcp://127.0.0.1:70000" << false;
    QTest::newRow("a device path") << "/dev/ttyUSB0" << false;
    QTest::newRow("empty") << "" << false;
}

// What the picker's network entry sends: a good address joins the list,
// stays in it at the next rescan and is selected; anything else leaves the
// list alone and gives the entry a reason.
void TestDiscovery::typed_network_port()
{
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    Pty a;
    Picker picker;
    SerialComDiscovery discovery({a.device()}, &picker);
    emit picker.network_port_entered(typed);
    // The reason is read straight after the signal, so the discovery has to answer within the
    // emit. It is empty exactly when the address was taken.
    QCOMPARE(picker.network_port_error.isEmpty(), taken);
    const QStringList expected =
        taken ? QStringList{a.device(), typed.trimmed()} : QStringList{a.device()};
    QCOMPARE(picker.names().mid(0, expected.size()), expected);
    QCOMPARE(picker.comname(), taken ? typed.trimmed() : a.device());
    // A removal makes the discovery build the list anew, so the typed address survives only if the
    // discovery itself remembers it.
    discovery.accept_port_change(QString());
    WAIT_VERIFY(!discovery.rescan_pending(), 2000);
    QCOMPARE(picker.names().mid(0, expected.size()), expected);
}

// Opening the list asks the local ports given and the USB adapters at
// once; a built-in port (it may belong to another device) and a device
// server (it may hold one client at a time) wait to be asked.
void TestDiscovery::first_look_asks_given_local_ports_only()
{
    Pty given;
    const QString server = QStringLiteral("tcp://127.0.0.1:2001");
    SerialComDiscovery discovery({given.device(), server}, nullptr);
    QCOMPARE(discovery.ports_asked_at_once({given.device(), server, QStringLiteral("ttyS0")}),
             QStringList({given.device()}));
}

QTEST_MAIN(TestDiscovery)
#include "tst_discovery.moc"
