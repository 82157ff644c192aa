#include "DeviceServer.h"
#include "EngineRecorder.h"
#include "ModSim.h"
#include "SettingGuard.h"
#include "Wait.h"
#include "link/PortSession.h"
#include "link/VxPtl.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// The line of the current run: the simulator's pseudo-terminal, or a
// serial device server in front of it.
std::unique_ptr<DeviceServer> serve(const ModSim &sim)
{
    QFETCH_GLOBAL(LineKind, line);
    auto server = std::make_unique<DeviceServer>(line, sim.device());
    if (!server->start())
        return nullptr;
    return server;
}

}  // namespace

// Every case runs on each kind of line: the local pseudo-terminal, raw TCP
// through socat and a Telnet session through ser2net.
class TestPortSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase_data() { DeviceServer::add_line_rows(); }

    // A missing device, or a port of a server nothing listens on.
    void open_failure_is_reported()
    {
        QFETCH_GLOBAL(LineKind, line);
        QTemporaryDir dir;
        const QString name = line == LineKind::pty ? dir.filePath("no-such-port")
                                                   : QStringLiteral("%1://127.0.0.1:%2")
                                                         .arg(QLatin1String(DeviceServer::scheme(line)))
                                                         .arg(DeviceServer::free_port());
        PortSession session(name);
        QVERIFY(!session.open());
        QVERIFY(session.error_text().startsWith(name + " serial port open faild:"));
        if (line != LineKind::pty)
            QVERIFY2(session.error_text().contains("connection refused"), qPrintable(session.error_text()));
        QVERIFY(!session.engine());
        QVERIFY(!session.is_open());
        session.start();
        session.stop();
    }

    void frames_cross_the_line_both_ways()
    {
        ModSim sim;
        QVERIFY(sim.start());
        const auto server = serve(sim);
        QVERIFY(server);
        PortSession session(server->port_name());
        QVERIFY(session.open());
        EngineRecorder recorder(session.engine());
        session.start();
        WAIT_VERIFY(recorder.lines.contains("finished"), 10000);
        QVERIFY(recorder.lines.contains("mac 0A-1B-2C-3D-4E-5F-60-71-82-93-A4-B5"));
        // Two requests sent back to back from this thread arrive whole and in order.
        session.engine()->send_query_info_data(QByteArray(1, '\0'));
        session.engine()->send_common_data(QByteArray::fromHex("030000"));
        QVERIFY(sim.wait_for_log("in 0D 03 00 00", 5000));
        const QStringList requests = sim.log_lines("in ");
        QCOMPARE(requests.mid(requests.size() - 2), (QStringList{"in 00 00", "in 0D 03 00 00"}));
        WAIT_VERIFY(!recorder.starting_with("com 03 01 50 58 33 30").isEmpty(), 5000);
        QVERIFY(!recorder.starting_with("info 41 50 50").isEmpty());
        session.stop();
        QVERIFY(session.engine()->isFinished());
        QVERIFY(!session.is_open());
        WAIT_COMPARE(recorder.count("quit"), 1, default_wait_ms);
    }

    // The engine's thread reads the line itself: the module's answers reach
    // it while the session's thread runs no event loop at all.
    void answers_reach_engine_without_event_loop()
    {
        ModSim sim;
        QVERIFY(sim.start());
        const auto server = serve(sim);
        QVERIFY(server);
        PortSession session(server->port_name());
        QVERIFY(session.open());
        QSemaphore identified;
        connect(session.engine(), &VxPtl::show_device_mac, session.engine(),
                [&identified](const QString &) { identified.release(); }, Qt::DirectConnection);
        session.start();
        QVERIFY(identified.tryAcquire(1, 10000));
        session.stop();
    }

    // A hang-up ends the session on its own: reported once, port closed,
    // engine thread ended.
    void hangup_ends_session_once()
    {
        ModSim sim;
        QVERIFY(sim.start());
        const auto server = serve(sim);
        QVERIFY(server);
        PortSession session(server->port_name());
        QVERIFY(session.open());
        EngineRecorder recorder(session.engine());
        QStringList failures;
        connect(&session, &PortSession::port_failed, this, [&failures](const QString &m) { failures.append(m); });
        session.start();
        WAIT_VERIFY(recorder.lines.contains("finished"), 10000);
        sim.control("hangup");
        WAIT_COMPARE(failures.size(), 1, 10000);
        QVERIFY(failures.constFirst().startsWith(QStringLiteral("通讯口异常!")));
        QVERIFY(session.engine()->wait(5000));
        QVERIFY(!session.is_open());
        // Engine ended and port closed: nothing is left to report but what is queued.
        QVERIFY(handle_posted_events());
        QCOMPARE(failures.size(), 1);
        QCOMPARE(recorder.count("quit"), 1);
    }

    // The port's own error text follows the heading; English puts a space
    // after its "!", the Chinese text runs on as it always has.
    void port_error_text_in_each_language_data()
    {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Chinese") << QString() << QStringLiteral("通讯口异常!the line was hung up");
        QTest::newRow("English") << QStringLiteral(":/i18n/orvanetools_en.qm")
                                 << QStringLiteral("Serial port error! the line was hung up");
    }
    void port_error_text_in_each_language()
    {
        QFETCH(QString, catalogue);
        QFETCH(QString, expected);
        QTranslator translator;
        QVERIFY(catalogue.isEmpty() || translator.load(catalogue));
        const SettingGuard language = SettingGuard::translator(translator);
        QCOMPARE(PortSession::port_error_text(QStringLiteral("the line was hung up")), expected);
    }

    void destroying_running_session_stops_engine()
    {
        ModSim sim({"--silent"});
        QVERIFY(sim.start());
        const auto server = serve(sim);
        QVERIFY(server);
        auto session = std::make_unique<PortSession>(server->port_name());
        QVERIFY(session->open());
        session->engine()->set_answer_timeout_ms(60000);
        session->start();
        QVERIFY(sim.wait_for_log("in 00 02", 5000));
        QElapsedTimer timer;
        timer.start();
        session.reset();
        QVERIFY(timer.elapsed() < 5000);
    }
};

QTEST_GUILESS_MAIN(TestPortSession)
#include "tst_portsession.moc"
