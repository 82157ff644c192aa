// orvanetools-cli reaching modules in remote cabinets: every module is an
// orvane-modsim behind a serial device server on loopback (ser2net with a
// Telnet RFC 2217 or a raw accepter, or socat), or a fake server that
// refuses what the line needs.

#include "CliProcess.h"
#include "DeviceServer.h"
#include "FakeDeviceServer.h"
#include "ModSim.h"
#include "TestImage.h"

#include "iomodule/ServiceLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

// Each test builds its own simulators and device servers, simulator first, because a server is
// given the device path that a started simulator reports. Only the files in m_dir outlast a test.
class TestCliRemote : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so the files of every row collect here. A test that counts
    // or compares what it finds needs file names of its own.
    QTemporaryDir m_dir;

    // PX30-RTU-MT is also the model the simulator reports when started without --model, so image
    // and module agree in the update tests.
    QByteArray new_image(int size) const
    {
        return test_image::make(size, "PX30-RTU-MT", test_image::version_block("APP.PX30", "V2.0.0", "QH-PX30"));
    }

private Q_SLOTS:
    void identify_data()
    {
        QTest::addColumn<LineKind>("line");
        QTest::newRow("socat tcp") << LineKind::socat_tcp;
        QTest::newRow("ser2net tcp") << LineKind::ser2net_tcp;
        QTest::newRow("ser2net rfc2217") << LineKind::ser2net_rfc2217;
    }

    void identify()
    {
        QFETCH(LineKind, line);
        ModSim sim;
        QVERIFY(sim.start());
        DeviceServer server(line, sim.device());
        QVERIFY(server.start());
        const CliRun run = run_cli({"identify", "--port", server.port_name()});
        QCOMPARE(run.exit_code, 0);
        // Only the start of the output is fixed: the identity and then the model are its first two
        // lines, whatever follows them.
        QVERIFY2(run.out.startsWith("identity: 0A-1B-2C-3D-4E-5F-60-71-82-93-A4-B5\nmodel: PX30-RTU-MT\n"),
                 qPrintable(run.out + run.err));
    }

    // The rows expect two statuses: 10 where opening the port fails, 64 where the address itself
    // cannot be used.
    void open_failures_data()
    {
        QTest::addColumn<QString>("address");    // %1: the port
        QTest::addColumn<QByteArray>("script");  // the fake server's; none listens when null
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("cause");
        QTest::newRow("connection refused") << "tcp://127.0.0.1:%1" << QByteArray() << 10 << "connection refused";
        QTest::newRow("unknown host") << "rfc2217://no-such-host.invalid:%1" << QByteArray() << 10
                                      << "unknown host no-such-host.invalid";
        // The script accepts the RFC 2217 option and then reports the rate 0x2580, which is 9600
        // and not the 115200 asked for, so opening has to fail and name the rate.
        QTest::newRow("baud rate refused") << "rfc2217://127.0.0.1:%1"
                                           << QByteArray::fromHex("fffd2c fffa2c6500002580fff0") << 10
                                           << "refused the baud rate 115200";
        // Nothing comes back from the server within the 3 s that opening may take.
        QTest::newRow("no answer") << "rfc2217://127.0.0.1:%1" << QByteArray("") << 10 << "within 3 s";
        // Without a %1 no port is filled in, and the address reaches the command line as it
        // stands.
        QTest::newRow("no port number") << "tcp://127.0.0.1" << QByteArray() << 64 << "port number is missing";
    }

    void open_failures()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, script);
        QFETCH(int, status);
        QFETCH(QString, cause);
        // Declared outside the branch so that the fake server keeps listening until the command
        // line has finished.
        std::unique_ptr<FakeDeviceServer> fake;
        // Tests for null, not for empty: the "no answer" row has an empty script that is not null
        // and still needs a server that accepts the connection.
        if (!script.isNull())
            fake = std::make_unique<FakeDeviceServer>(script, false);
        // With no fake server the address gets a free port, where nothing is expected to listen;
        // that is what the "connection refused" row relies on.
        if (address.contains("%1"))
            address = address.arg(fake ? fake->port() : DeviceServer::free_port());
        const CliRun run = run_cli({"identify", "--port", address});
        QCOMPARE(run.exit_code, status);
        QVERIFY2(run.err.contains(cause), qPrintable(run.err));
        // The address is compared after its port was filled in, so the message has to name the
        // port the user typed.
        QVERIFY2(run.err.contains(address), qPrintable(run.err));
    }

    // Local and network ports in one scan, each reported on its own row.
    void scan_local_and_network_ports()
    {
        ModSim local;
        // A model other than the default tells this module's row apart from those of the two
        // others.
        ModSim telnet({"--model", "PX30-8TC"});
        ModSim raw;
        QVERIFY(local.start() && telnet.start() && raw.start());
        DeviceServer ser2net(LineKind::ser2net_rfc2217, telnet.device());
        DeviceServer socat(LineKind::socat_tcp, raw.device());
        QVERIFY(ser2net.start() && socat.start());
        // The refused address stands third, between working ports, so the scan has to go on after
        // a failure and keep the order of its rows.
        const QString refused = QStringLiteral("tcp://127.0.0.1:%1").arg(DeviceServer::free_port());
        const QStringList ports{local.device(), ser2net.port_name(), refused, socat.port_name()};
        QStringList arguments{"scan", "--json"};
        for (const QString &port : ports)
            arguments << "--port" << port;
        const CliRun run = run_cli(arguments);
        // One port that cannot be opened does not make the scan fail; its row carries the problem
        // instead.
        QCOMPARE(run.exit_code, 0);
        const QJsonArray rows = QJsonDocument::fromJson(run.out.toUtf8()).array();
        // Further rows are allowed, but the checks below read rows 0 to 3, so the ports named on
        // the command line have to come first and in the order given.
        QVERIFY2(rows.size() >= 4, qPrintable(run.out));
        for (int i = 0; i < ports.size(); ++i)
            QCOMPARE(rows.at(i).toObject().value("port").toString(), ports.at(i));
        QCOMPARE(rows.at(0).toObject().value("model").toString(), QString("PX30-RTU-MT"));
        QCOMPARE(rows.at(1).toObject().value("model").toString(), QString("PX30-8TC"));
        QVERIFY(rows.at(2).toObject().value("problem").toString().contains("connection refused"));
        QCOMPARE(rows.at(3).toObject().value("identity").toString(), QString("0A-1B-2C-3D-4E-5F-60-71-82-93-A4-B5"));
    }

    void server_drops_connection_mid_update_data()
    {
        QTest::addColumn<LineKind>("line");
        QTest::newRow("socat tcp") << LineKind::socat_tcp;
        QTest::newRow("ser2net rfc2217") << LineKind::ser2net_rfc2217;
    }

    // The server goes at half the image: the port failed (11), never a
    // success, and the service log names the address.
    void server_drops_connection_mid_update()
    {
        QFETCH(LineKind, line);
        constexpr int image_size = 16 * 1024;  // 256 packets
        const QString image_path = test_image::write_in(m_dir, "drop.bin", new_image(image_size));
        ModSim sim({"--baud", "115200"});
        QVERIFY(sim.start());
        DeviceServer server(line, sim.device());
        QVERIFY(server.start());
        const QString address = server.port_name();
        // The log name carries the line kind, so each row reads a log of its own and can expect
        // exactly one entry in it.
        const QString log = m_dir.filePath(QStringLiteral("drop-%1.jsonl").arg(int(line)));
        QProcess process;
        // Started without waiting for its end, unlike run_cli, because the server has to be
        // stopped while the update is running.
        process.start(cli_program(), {"update", "--answer-timeout", "500", "--service-log", log, "--port",
                                      address, image_path});
        // A packet carries 64 bytes, so this waits for 16384 / 64 / 2 = 128 packet requests in the
        // simulator's log. Stopping earlier could hit the opening or the boot-in step instead of
        // the transfer.
        QVERIFY(sim.wait_for_log("in 04 03", 60000, image_size / 64 / 2));
        server.stop();
        const CliRun run = finish(process);
        QCOMPARE(run.exit_code, 11);
        QVERIFY2(!run.out.contains(QStringLiteral("升级成功")), qPrintable(run.out));
        QVERIFY2((run.out + run.err).contains(QStringLiteral("通讯口异常!")), qPrintable(run.out + run.err));
        const ServiceLog::Reading reading = ServiceLog::read(log);
        QCOMPARE(reading.entries.size(), 1);
        QCOMPARE(reading.entries.at(0).value("port").toString(), address);
        QCOMPARE(reading.entries.at(0).value("result").toInt(), 11);
    }

    // Eight modules behind one ser2net with eight accepters, written at once.
    void eight_modules_behind_one_server()
    {
        constexpr int modules = 8;
        const QByteArray image = new_image(8 * 1024);
        const QString image_path = test_image::write_in(m_dir, "eight.bin", image);
        std::vector<std::unique_ptr<ModSim>> sims;
        QStringList devices;
        for (int i = 0; i < modules; ++i) {
            // Each simulator saves to a file with its index in the name, which lets the check
            // below tell whether every module received the whole image.
            sims.push_back(std::make_unique<ModSim>(
                QStringList{"--baud", "115200", "--save-image", m_dir.filePath(QStringLiteral("eight%1.bin").arg(i))}));
            QVERIFY(sims.back()->start());
            devices << sims.back()->device();
        }
        // One server takes all eight devices; the checks below use its port names by index.
        DeviceServer server(LineKind::ser2net_rfc2217, devices);
        QVERIFY(server.start());
        QStringList arguments{"update", "--no-service-log", "--answer-timeout", "1000"};
        for (const QString &port : server.port_names())
            arguments << "--port" << port;
        const CliRun run = run_cli(arguments + QStringList{image_path});
        // On failure the end of the error output is shown with the exit code, since the status
        // alone does not tell which port went wrong.
        QVERIFY2(run.exit_code == 0, qPrintable(QString::number(run.exit_code) + ' ' + run.err.right(1500)));
        const QStringList lines = run.out.split('\n');
        for (int i = 0; i < modules; ++i) {
            QVERIFY(test_image::read(m_dir.filePath(QStringLiteral("eight%1.bin").arg(i))) == image);
            // The closing table's row of the port.
            const QString port = server.port_names().at(i) + ' ';
            // The space added to the port keeps one address from matching a longer one that starts
            // alike, such as port 4000 and port 40001. The success word has to stand in the same
            // line.
            const auto row = std::find_if(lines.begin(), lines.end(), [&port](const QString &line) {
                return line.startsWith(port) && line.contains(QStringLiteral(" 升级成功 "));
            });
            QVERIFY2(row != lines.end(), qPrintable(run.out.right(1500)));
        }
    }
};

// The tests need an event loop for processes and sockets but no display, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(TestCliRemote)
#include "tst_cli_remote.moc"
