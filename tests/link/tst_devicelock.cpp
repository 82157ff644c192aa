// The device lock: one device, whatever name opens it and whoever runs the
// program, is served by one session at a time.

#include "CliProcess.h"
#include "ModSim.h"
#include "link/DeviceLock.h"
#include "link/PortSession.h"
#include "link/SerialPortList.h"

#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {
const QString held_text = QStringLiteral("串口被其他程序占用");
}  // namespace

class TestDeviceLock : public QObject
{
    Q_OBJECT

private:
    ModSim m_sim;
    QTemporaryDir m_dir;
    QString m_link;  // a second name of the simulator's device

    // The name a row gives: the device itself or the link to it.
    QString name(const QString &which) const { return which == "link" ? m_link : m_sim.device(); }

    static void add_name_pairs()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("one name twice") << "device" << "device";
        QTest::newRow("link, then its target") << "link" << "device";
        QTest::newRow("target, then its link") << "device" << "link";
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_sim.start());
        QVERIFY(m_dir.isValid());
        m_link = m_dir.filePath("cab-a1");
        QVERIFY(QFile::link(m_sim.device(), m_link));
    }

    void a_held_device_refuses_a_second_lock_data() { add_name_pairs(); }
    void a_held_device_refuses_a_second_lock()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        DeviceLock holder;
        QCOMPARE(holder.take(name(first)), DeviceLock::Result::taken);
        DeviceLock other;
        QCOMPARE(other.take(name(second)), DeviceLock::Result::held);
        holder.release();
        QCOMPARE(other.take(name(second)), DeviceLock::Result::taken);
    }

    void a_name_that_opens_nothing_leaves_the_port_to_say_why()
    {
        DeviceLock lock;
        QCOMPARE(lock.take(m_dir.filePath("no-such-port")), DeviceLock::Result::unavailable);
        QVERIFY(!lock.is_taken());
    }

    // Two sessions of one program, as the command line opens one per port.
    void a_second_session_is_refused_while_the_first_runs_data() { add_name_pairs(); }
    void a_second_session_is_refused_while_the_first_runs()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        PortSession holder(name(first));
        QVERIFY2(holder.open(), qPrintable(holder.error_text()));
        PortSession other(name(second));
        QVERIFY(!other.open());
        QVERIFY2(other.error_text().endsWith(held_text), qPrintable(other.error_text()));
        holder.stop();
        QVERIFY2(other.open(), qPrintable(other.error_text()));
        other.stop();
    }

    // The superuser passes the port's exclusive mode; the lock binds it too.
    void the_superuser_passes_the_exclusive_open_but_not_the_lock()
    {
        if (::geteuid() != 0)
            QSKIP("needs the superuser, whom the exclusive mode lets through");
        PortSession holder(m_link);
        QVERIFY(holder.open());
        QSerialPort bare(m_sim.device());
        QVERIFY(bare.open(QIODevice::ReadWrite));
        bare.close();
        PortSession other(m_sim.device());
        QVERIFY(!other.open());
        QVERIFY2(other.error_text().endsWith(held_text), qPrintable(other.error_text()));
    }

    // The window's port list tries a port by opening it, which would set a
    // held port's line to the defaults under its holder: a held port is not
    // tried, and not offered.
    void a_held_port_is_not_tried_data() { add_name_pairs(); }
    void a_held_port_is_not_tried()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QVERIFY(SerialPortList::can_open(name(second)));
        PortSession holder(name(first));
        QVERIFY(holder.open());
        QVERIFY(!SerialPortList::can_open(name(second)));
        holder.stop();
        QVERIFY(SerialPortList::can_open(name(second)));
    }

    // Another program of the project: the command line, by the other name.
    void the_command_line_is_refused_while_another_program_holds_the_device_data() { add_name_pairs(); }
    void the_command_line_is_refused_while_another_program_holds_the_device()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        PortSession holder(name(first));
        QVERIFY(holder.open());
        const CliRun run = run_cli({"identify", "--lang", "zh", "--port", name(second)}, CliOptions::limit(30000));
        QCOMPARE(run.exit_code, 10);
        QVERIFY2(run.err.contains(held_text), qPrintable(run.err));
        QVERIFY2(m_sim.received("").isEmpty(), qPrintable(m_sim.log_lines().join('\n')));
    }
};

QTEST_GUILESS_MAIN(TestDeviceLock)
#include "tst_devicelock.moc"
