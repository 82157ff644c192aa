#include "DeviceServer.h"
#include "EngineRecorder.h"
#include "ModSim.h"
#include "TestImage.h"
#include "Wait.h"
#include "firmware/FirmwareRunCheck.h"
#include "firmware/FirmwareSnapshot.h"
#include "link/PortSession.h"
#include "link/VxPtl.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// orvane-modsim on a pseudo-terminal, joined to a real engine through a
// PortSession, on the pseudo-terminal itself or through a serial device
// server; the engine's signals are written down by an EngineRecorder, and
// the update job's outcome is taken as the window and the command line
// take it.
class LinkedModule
{
public:
    // The answer time is short enough that dropped requests cost little, and
    // long enough that a simulator slowed by the sanitizers on a busy machine
    // still answers within it (200 ms was not: the end step ran out of waits).
    explicit LinkedModule(const QStringList &sim_args, int answer_timeout_ms = 1000, LineKind line = LineKind::pty)
        : sim(sim_args + QStringList{"--save-image", saved_path()})
        , m_answer_timeout_ms(answer_timeout_ms)
        , m_line(line)
    {
    }

    // Starts both ends and waits for the outcome of the start-up query.
    bool start()
    {
        if (!sim.start())
            return false;
        server = std::make_unique<DeviceServer>(m_line, sim.device());
        if (!server->start())
            return false;
        session = std::make_unique<PortSession>(server->port_name());
        if (!session->open())
            return false;
        session->engine()->set_answer_timeout_ms(m_answer_timeout_ms);
        recorder = std::make_unique<EngineRecorder>(session->engine());
        QObject::connect(session.get(), &PortSession::port_failed,
                         [this](const QString &message) { port_failures.append(message); });
        QObject::connect(session->engine(), &VxPtl::update_outcome, recorder.get(),
                         [this](const UpdateOutcome &ended) { outcome = ended; });
        session->start();
        const auto startup_ended = [this] {
            return !recorder->starting_with("error ").isEmpty() || recorder->lines.contains("finished");
        };
        if (!wait_until(startup_ended, 10000))
            return false;
        startup_outcome = recorder->lines.contains("finished") ? QStringLiteral("finished")
                                                               : recorder->starting_with("error ").constFirst();
        recorder->lines.clear();
        return true;
    }

    // The image is read once, here, as the window reads it.
    void update(const QString &image_path)
    {
        session->engine()->start_update_job(
            std::make_shared<const FirmwareSnapshot>(FirmwareSnapshot::load(image_path)), {});
    }

    // Writes the image into a file and runs an update with it.
    void update_with(const QByteArray &image)
    {
        const QString path = dir.filePath("image.bin");
        QVERIFY(test_image::write(path, image));
        update(path);
    }

    // The job's outcome: "finished", or "error N" with its code.
    QString wait_outcome(int timeout_ms = 60000)
    {
        if (!wait_until([this] { return outcome.has_value(); }, timeout_ms))
            return "none";
        return outcome->succeeded() ? QStringLiteral("finished") : QStringLiteral("error %1").arg(outcome->code);
    }

    QByteArray saved_image() const { return test_image::read(saved_path()); }

    // Requests of an update step, e.g. "in 04 01".
    int requests(const QString &prefix) const { return sim.log_lines(prefix).size(); }

    QString saved_path() const { return dir.filePath("saved.bin"); }

    QTemporaryDir dir;
    ModSim sim;
    std::unique_ptr<DeviceServer> server;
    std::unique_ptr<PortSession> session;
    std::unique_ptr<EngineRecorder> recorder;
    QString startup_outcome;
    std::optional<UpdateOutcome> outcome;
    QStringList port_failures;

private:
    int m_answer_timeout_ms = 1000;
    LineKind m_line = LineKind::pty;
};

const LineKind network_lines[] = {LineKind::socat_tcp, LineKind::ser2net_rfc2217};

QByteArray row_tag(const char *tag, LineKind line)
{
    const char *names[] = {"", " over socat tcp", " over ser2net tcp", " over ser2net rfc2217"};
    return QByteArray(tag) + names[int(line)];
}

}  // namespace

class TestUpdate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A module that does not come back running the image is known within
    // this; one that does is seen at once.
    void initTestCase() { FirmwareRunCheck::set_limit_ms(5000); }

    // Runs that end in success; the module's saved copy equals the file.
    void update_succeeds_data()
    {
        QTest::addColumn<QStringList>("sim_args");
        QTest::addColumn<int>("image_size");
        QTest::addColumn<int>("fill");  // every byte of the image but its header, or -1 for random ones
        QTest::addColumn<LineKind>("line");
        QTest::newRow("plain") << QStringList{} << 70000 << -1 << LineKind::pty;
        QTest::newRow("one short packet") << QStringList{} << 1700 << -1 << LineKind::pty;
        QTest::newRow("acknowledged with FE") << QStringList{"--ack-fe"} << 20000 << -1 << LineKind::pty;
        QTest::newRow("every 5th packet refused") << QStringList{"--refuse-every", "5"} << 20000 << -1 << LineKind::pty;
        QTest::newRow("refused with FF") << QStringList{"--refuse-every", "3", "--refuse-byte", "255"} << 8000 << -1
                                         << LineKind::pty;
        QTest::newRow("noise between frames") << QStringList{"--noise"} << 20000 << -1 << LineKind::pty;
        QTest::newRow("every 7th request dropped") << QStringList{"--drop-every", "7"} << 4000 << -1 << LineKind::pty;
        QTest::newRow("every 6th answer corrupt") << QStringList{"--corrupt-every", "6"} << 4000 << -1
                                                  << LineKind::pty;
        QTest::newRow("paced") << QStringList{"--baud", "115200"} << 64 * 120 << -1 << LineKind::pty;
        QTest::newRow("image of FF bytes") << QStringList{} << 20000 << 0xFF << LineKind::pty;
        // Through the servers: frames cut anywhere by TCP, 0xFF doubled by
        // Telnet in the data, in the refusals and in the noise.
        for (const LineKind line : network_lines) {
            QTest::newRow(row_tag("plain", line)) << QStringList{} << 20000 << -1 << line;
            QTest::newRow(row_tag("one short packet", line)) << QStringList{} << 1700 << -1 << line;
            QTest::newRow(row_tag("paced", line)) << QStringList{"--baud", "115200"} << 64 * 120 << -1 << line;
            QTest::newRow(row_tag("image of FF bytes", line)) << QStringList{} << 20000 << 0xFF << line;
            QTest::newRow(row_tag("refused with FF", line))
                << QStringList{"--refuse-every", "3", "--refuse-byte", "255"} << 8000 << -1 << line;
            QTest::newRow(row_tag("noise between frames", line)) << QStringList{"--noise"} << 20000 << -1 << line;
            QTest::newRow(row_tag("every 6th answer corrupt", line)) << QStringList{"--corrupt-every", "6"} << 4000
                                                                      << -1 << line;
        }
    }

    void update_succeeds()
    {
        QFETCH(QStringList, sim_args);
        QFETCH(int, image_size);
        QFETCH(int, fill);
        QFETCH(LineKind, line);
        LinkedModule module(sim_args, 1000, line);
        QVERIFY(module.start());
        QCOMPARE(module.startup_outcome, QStringLiteral("finished"));
        const QByteArray image =
            fill < 0 ? test_image::make(image_size) : test_image::make_filled(image_size, char(fill));
        module.update_with(image);
        QCOMPARE(module.wait_outcome(), QStringLiteral("finished"));
        QCOMPARE(module.saved_image().size(), image.size());
        QVERIFY(module.saved_image() == image);
        const QStringList progress = module.recorder->starting_with("progress");
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.constLast(), QStringLiteral("progress 100"));
        QCOMPARE(module.recorder->count("progress 100"), 1);
        QVERIFY(module.requests("in 04 05") >= 1);
    }

    // The image is written and committed, but a module that never takes
    // the reboot does not run it: no success.
    void reboot_never_confirmed_is_no_success()
    {
        LinkedModule module({"--no-confirm", "5"}, 300);
        QVERIFY(module.start());
        const QByteArray image = test_image::make(8000);
        module.update_with(image);
        QCOMPARE(module.wait_outcome(), QStringLiteral("error 15"));
        QVERIFY(module.saved_image() == image);
        QCOMPARE(module.requests("in 04 05"), 11);
        QCOMPARE(module.outcome->state, UpdateOutcome::ModuleState::boot_loader);
    }

    void refused_packet_goes_out_again()
    {
        LinkedModule module({"--refuse-every", "4"});
        QVERIFY(module.start());
        const QByteArray image = test_image::make(64 * 30);
        module.update_with(image);
        QCOMPARE(module.wait_outcome(), QStringLiteral("finished"));
        // Every 4th packet sent is refused and sent again: 30 packets take 39.
        QCOMPARE(module.requests("in 04 03"), 39);
        QVERIFY(module.saved_image() == image);
    }

    // The packets carry the image whose size and check value the start
    // request announced, even when the file is rewritten on disk while the
    // module is busy with that request.
    void file_rewritten_after_start_data()
    {
        QTest::addColumn<QByteArray>("rewritten");
        QTest::newRow("other content") << test_image::make(64 * 40, "PX30-RTU-MT", test_image::application_block(), 2);
        QTest::newRow("truncated") << test_image::make(64 * 40).left(1000);
        QTest::newRow("emptied") << QByteArray();
    }

    void file_rewritten_after_start()
    {
        QFETCH(QByteArray, rewritten);
        // The module takes a second over the start request; the answer time
        // is long enough that the request is not sent again meanwhile.
        LinkedModule module({"--busy-step", "2", "--busy-time", "1"}, 5000);
        QVERIFY(module.start());
        const QByteArray image = test_image::make(64 * 40);
        module.update_with(image);
        QVERIFY(module.sim.wait_for_log("in 04 02", 10000));
        QVERIFY(test_image::write(module.dir.filePath("image.bin"), rewritten));
        QCOMPARE(module.wait_outcome(), QStringLiteral("finished"));
        QCOMPARE(module.requests("in 04 02"), 1);
        QCOMPARE(module.requests("in 04 03"), 40);
        QVERIFY(module.saved_image() == image);
    }

    // Each failing stage ends the run with its own code, after three
    // attempts where the module answered up to the failing step. After the
    // first attempt the module waits in its boot loader for the image.
    void update_fails_data()
    {
        QTest::addColumn<QStringList>("sim_args");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("failing_request");
        QTest::addColumn<int>("sends");
        QTest::addColumn<LineKind>("line");
        QTest::addColumn<int>("answer_ms");
        QTest::newRow("silent module") << QStringList{"--silent"} << 1 << "in 00 02" << 22 << LineKind::pty << 200;
        QTest::newRow("every answer corrupt") << QStringList{"--corrupt-every", "1"} << 1 << "in 00 02" << 22 << LineKind::pty << 200;
        QTest::newRow("identity answer of 11 bytes") << QStringList{"--truncate-answers", "12"} << 1 << "in 00 02" << 22 << LineKind::pty << 200;
        QTest::newRow("version answer of 63 bytes") << QStringList{"--truncate-answers", "64"} << 9 << "in 00 00" << 10 << LineKind::pty << 200;
        QTest::newRow("boot-in unconfirmed") << QStringList{"--no-confirm", "1"} << 5 << "in 04 01" << 33 << LineKind::pty << 200;
        QTest::newRow("start unconfirmed") << QStringList{"--no-confirm", "2"} << 6 << "in 04 02" << 33 << LineKind::pty << 200;
        // A packet goes out once per wait: 10 times an attempt.
        QTest::newRow("packets unconfirmed") << QStringList{"--no-confirm", "3"} << 7 << "in 04 03" << 30 << LineKind::pty << 200;
        QTest::newRow("every packet refused") << QStringList{"--refuse-every", "1"} << 7 << "in 04 03" << 30 << LineKind::pty << 200;
        QTest::newRow("end unconfirmed") << QStringList{"--no-confirm", "4"} << 8 << "in 04 04" << 33 << LineKind::pty << 200;
        // Every packet written and refused, through each server. The
        // refusals come at once, so a longer answer time costs nothing but
        // keeps the extra hop on a loaded machine from a resent question.
        for (const LineKind line : network_lines)
            QTest::newRow(row_tag("every packet refused", line))
                << QStringList{"--refuse-every", "1"} << 7 << "in 04 03" << 30 << line << 1000;
    }

    void update_fails()
    {
        QFETCH(QStringList, sim_args);
        QFETCH(int, error);
        QFETCH(QString, failing_request);
        QFETCH(int, sends);
        QFETCH(LineKind, line);
        QFETCH(int, answer_ms);
        // Every try runs out, so the answer time sets the test's length; 200 ms
        // still leaves a simulator slowed by the sanitizers time to answer the
        // identity and version questions once each.
        LinkedModule module(sim_args, answer_ms, line);
        QVERIFY(module.start());
        module.update_with(test_image::make(2000));
        QCOMPARE(module.wait_outcome(), QStringLiteral("error %1").arg(error));
        QVERIFY(module.saved_image().isEmpty());
        // The last request leaves just before the outcome.
        module.sim.wait_for_log(failing_request, 2000, sends);
        QCOMPARE(module.requests(failing_request), sends);
        // Each attempt asks for the identity and the version first; a boot-in
        // never confirmed is followed by one more version query: has the
        // module entered its boot loader after all?
        if (error == 1 || error == 9)
            QCOMPARE(module.sim.log_lines("in 04").size(), 0);
        if (error != 1 && error != 9) {
            QCOMPARE(module.requests("in 00 02"), 4);
            QCOMPARE(module.requests("in 00 00"), error == 5 ? 4 : 3);
            QCOMPARE(module.requests("in 0D 03"), 1);
        }
    }

    // Files that are not to be written end the job before it asks anything.
    void bad_image_sends_nothing_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("error");
        const QByteArray good = test_image::make(4000);
        QTest::newRow("missing") << QByteArray() << "absent.bin" << 2;
        QTest::newRow("unreadable") << QByteArray() << "." << 3;
        QTest::newRow("boot loader") << test_image::make(4000, "PX30-RTU-MT", test_image::boot_loader_block()) << ""
                                     << 4;
        QTest::newRow("foreign") << test_image::make(4000, "PX30-RTU-MT", test_image::version_block("APP", "V1", "XH"))
                                 << "" << 4;
        QTest::newRow("truncated") << good.left(1500) << "" << 4;
        QTest::newRow("empty") << QByteArray() << "" << 4;
    }

    void bad_image_sends_nothing()
    {
        QFETCH(QByteArray, image);
        QFETCH(QString, path);
        QFETCH(int, error);
        LinkedModule module({});
        QVERIFY(module.start());
        if (path.isEmpty())
            module.update_with(image);
        else
            module.update(module.dir.filePath(path));
        QCOMPARE(module.wait_outcome(), QStringLiteral("error %1").arg(error));
        QCOMPARE(module.sim.log_lines("in 04").size(), 0);
        QCOMPARE(module.requests("in 00 00"), 0);
        QCOMPARE(module.requests("in 00 02"), 1);  // the start-up query
        QCOMPARE(module.outcome->state, UpdateOutcome::ModuleState::earlier_application);
    }

    // Whatever the line: the module hanging up, or the server in front of
    // it closing the connection.
    void hangup_during_update_ends_with_error_data() { DeviceServer::add_line_rows(); }

    void hangup_during_update_ends_with_error()
    {
        QFETCH(LineKind, line);
        LinkedModule module({"--baud", "115200"}, 300, line);
        QVERIFY(module.start());
        module.update_with(test_image::make(64 * 400));
        QVERIFY(module.sim.wait_for_log("in 04 03", 10000, 3));
        module.sim.control("hangup");
        QVERIFY(wait_until([&module] { return !module.port_failures.isEmpty(); }, 10000));
        QVERIFY(module.port_failures.constFirst().startsWith(QStringLiteral("通讯口异常!")));
        QCOMPARE(module.wait_outcome(10000), QStringLiteral("error 11"));
        QCOMPARE(module.outcome->state, UpdateOutcome::ModuleState::unknown);
        QVERIFY(!module.session->is_open());
    }
};

QTEST_GUILESS_MAIN(TestUpdate)
#include "tst_update.moc"
