// The command line's features against the simulated module, for whichever
// program CliTarget.h names: the Linux one on the simulators' pseudo-
// terminals, or the Windows one under Wine through COM ports linked to them
// and through ser2net on loopback. Both must pass the same table.

#include "CliTarget.h"
#include "DeviceServer.h"
#include "ModSim.h"
#include "SimRow.h"
#include "TestImage.h"
#include "firmware/UpdateOutcome.h"
#include "iomodule/ServiceLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

#include <csignal>

namespace {

// Text that is not a JSON object gives an empty object instead of an error, so a caller has to
// check at least one value as well as comparing two results.
QJsonObject json_object(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// A simulator with the port the program opens it by.
struct LinkedSim
{
    explicit LinkedSim(const QStringList &args = {}) : sim(args) {}
    // The simulator has to run before its device path can be linked to a port. `port` stays null
    // when the simulator fails to start, so name() may only be called after this has returned
    // true. `first_number` matters only for the Windows program, where the search for a free COM
    // number begins there.
    bool start(int first_number = 3)
    {
        if (!sim.start())
            return false;
        port = std::make_unique<TargetPort>(sim.device(), first_number);
        return port->is_valid();
    }
    QString name() const { return port->name(); }

    ModSim sim;
    // Declared after `sim` and so destroyed before it: the link to the pseudo-terminal goes while
    // the simulator still exists.
    std::unique_ptr<TargetPort> port;
};

// Finds the user's text for a state by its name in the service log. A name that is none of the
// five gives an empty string, which can't equal a line of stderr once the empty lines are dropped,
// so a misspelt row fails.
QString state_text_of(const QString &name)
{
    for (UpdateOutcome::ModuleState each :
         {UpdateOutcome::ModuleState::new_image, UpdateOutcome::ModuleState::earlier_application,
          UpdateOutcome::ModuleState::boot_loader, UpdateOutcome::ModuleState::installed_unconfirmed,
          UpdateOutcome::ModuleState::unknown})
        if (UpdateOutcome::state_name(each) == name)
            return UpdateOutcome::state_text(each);
    return {};
}

// What a test does to a running update: `hangup` is a command to the simulator, `interrupt` a
// SIGINT to the process the test started.
enum class Action { none, hangup, interrupt };

}  // namespace

// Needed for a test table column of this type. It has to stand outside the unnamed namespace,
// because the macro specialises a template of Qt's.
Q_DECLARE_METATYPE(Action)

class TestCliTarget : public QObject
{
    Q_OBJECT

private:
    // One folder for all test functions, so each file name in it must be distinct: the tables
    // build theirs from the row's tag.
    QTemporaryDir m_dir;
    // Kept in memory so that what a simulator saved can be compared with it byte for byte.
    QByteArray m_image = test_image::make(64 * 200);
    QString m_image_path;

    // For the program's command line only. The test's own reads and writes use the Linux path.
    QString image_argument() const { return cli_target::file_argument(m_image_path); }

private Q_SLOTS:
    // Qt Test calls this before the other test functions and runs none of them if it fails, so
    // they can rely on the image file being there.
    void initTestCase()
    {
        m_image_path = test_image::write_in(m_dir, "image.bin", m_image);
        QVERIFY(!m_image_path.isEmpty());
        qInfo("program: %s %s", qPrintable(cli_target::runner()), qPrintable(cli_target::program()));
    }

    void identify()
    {
        LinkedSim module;
        QVERIFY(module.start());
        const CliRun run = cli_target::run({"identify", "--port", module.name()});
        QVERIFY2(run.exit_code == 0, qPrintable(run.out + run.err));
        // The first two lines are fixed in text and order, and the boot loader's line may stand
        // anywhere. The plain \n also matches the Windows program, since finish_run() has already
        // replaced its line ends.
        QVERIFY2(run.out.startsWith("identity: 0A-1B-2C-3D-4E-5F-60-71-82-93-A4-B5\nmodel: PX30-RTU-MT\n"),
                 qPrintable(run.out));
        QVERIFY(run.out.contains("boot loader: KWQ.BOOT"));
    }

    // Each command of one module: its answer, in the user's texts, and the
    // parameter command it sent (none for a reading).
    void module_commands_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("sent");  // the start of the 0D 05 payload, "" for none
        // The mask counts slots from bit 0 and the text counts them from 1: 0x05 has bits 0 and 2
        // set, which are slots 1 and 3.
        QTest::newRow("status") << QStringList{"status"} << QStringList{"--status", "offline_mask=0x05"}
                                << "IO离线卡槽: 1 3 " << "";
        QTest::newRow("config show") << QStringList{"config", "show", "--json"} << QStringList{"--status", "keep_time=4321"}
                                     << "\"keep_time\":4321" << "";
        // The address follows the command byte AA as four bytes in reading order: 192 is C0, 168
        // is A8, 2 is 02 and 100 is 64.
        QTest::newRow("config set") << QStringList{"config", "set", "--ip", "192.168.2.100", "--no-service-log"}
                                    << QStringList{} << "成功\n" << "0D 05 AA C0 A8 02 64";
        QTest::newRow("restart") << QStringList{"restart", "--no-service-log"} << QStringList{} << "成功" << "0D 05 88";
        // Calibrating changes the module, yet `sent` is empty: this row expects no 0D 05 command
        // at all.
        QTest::newRow("calibrate") << QStringList{"calibrate"}
                                   << QStringList{"--model", "PX30-8TC", "--calibration-time", "1"}
                                   << "校准中...\n校准完成!\n" << "";
    }

    void module_commands()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, sim);
        QFETCH(QString, expected);
        QFETCH(QString, sent);
        LinkedSim module(sim);
        QVERIFY(module.start());
        const CliRun run = cli_target::run(arguments + QStringList{"--port", module.name()});
        QVERIFY2(run.exit_code == 0, qPrintable(QString::number(run.exit_code) + run.out + run.err));
        QVERIFY2(run.out.contains(expected), qPrintable(run.out));
        const QStringList commands = module.sim.received("0D 05");
        // The exact count also catches a command sent twice, or one sent by a mere reading. It
        // makes constFirst() below valid too, as a failed comparison leaves the function.
        QCOMPARE(commands.size(), sent.isEmpty() ? 0 : 1);
        if (!sent.isEmpty())
            QVERIFY2(commands.constFirst().startsWith(sent), qPrintable(commands.constFirst()));
    }

    // An adapter's configuration saved to a file and loaded into another:
    // the second then equals the first in everything but its identity.
    void configuration_saved_and_loaded()
    {
        LinkedSim old_one({"--status", "ip=10.1.2.3", "--status", "keep_time=4321", "--status", "ao_base=77"});
        LinkedSim new_one({"--identity", "0102030405060708090A0B0C"});
        QVERIFY(old_one.start());
        QVERIFY(new_one.start());
        // The program gets its own spelling of the path, while the check after the run looks for
        // the same file by its Linux path.
        const QString saved = cli_target::file_argument(m_dir.filePath("saved.json"));
        CliRun run = cli_target::run({"config", "save", "--port", old_one.name(), "--to", saved});
        QVERIFY2(run.exit_code == 0, qPrintable(run.out + run.err));
        QVERIFY(QFile::exists(m_dir.filePath("saved.json")));
        run = cli_target::run({"config", "load", saved, "--port", new_one.name(), "--no-service-log"});
        QVERIFY2(run.exit_code == 0, qPrintable(run.out + run.err));
        QJsonObject before = json_object(cli_target::run({"config", "show", "--json", "--port", old_one.name()}).out);
        QJsonObject after = json_object(cli_target::run({"config", "show", "--json", "--port", new_one.name()}).out);
        QCOMPARE(after.value("identity").toString(), QString("01-02-03-04-05-06-07-08-09-0A-0B-0C"));
        // These two differ between any two adapters. They are taken out of both objects so that
        // the rest can be compared whole, including keys this test doesn't name.
        for (const char *key : {"identity", "port"}) {
            before.remove(key);
            after.remove(key);
        }
        QCOMPARE(after, before);
        // Two empty objects would also be equal. This value, set only on the first simulator,
        // shows that there was something to compare and that it was carried over.
        QCOMPARE(after.value("keep_time").toInt(), 4321);
    }

    // Every way an update ends: the exit status, the state the service log
    // records, and the line on stderr saying what the module runs now.
    // The faults are the simulator's; the statuses are README's table.
    void every_ending_names_the_module_state_data()
    {
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("when");  // a line of the simulator's log, "" for at once
        QTest::addColumn<Action>("action");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("state");

        const QStringList fast{"--answer-timeout", "100"};
        // Goes to the simulator, while `fast` goes to the program. The rows that act in the middle
        // of the packets use it, since the transfer must still be running when the action arrives.
        const QStringList paced{"--baud", "115200"};
        QTest::newRow("success") << QStringList{} << fast << "" << Action::none << 0 << "new_image";
        QTest::newRow("slow end step") << QStringList{"--end-delay", "1"} << QStringList{} << "" << Action::none << 0
                                       << "new_image";
        QTest::newRow("dropped answers") << QStringList{"--drop-every", "5"} << fast << "" << Action::none << 0
                                         << "new_image";
        QTest::newRow("1 silent") << QStringList{"--silent"} << fast << "" << Action::none << 1
                                  << "earlier_application";
        // The number picks the step left unconfirmed: 1 ends the update at boot-in with the
        // earlier application still running, 4 in the row further down ends it at the end step, in
        // the boot loader.
        QTest::newRow("5 boot-in refused") << QStringList{"--no-confirm", "1"} << fast << "" << Action::none << 5
                                           << "earlier_application";
        QTest::newRow("7 packets refused") << QStringList{"--refuse-every", "1"} << fast << "" << Action::none << 7
                                           << "boot_loader";
        QTest::newRow("8 end refused") << QStringList{"--no-confirm", "4"} << fast << "" << Action::none << 8
                                       << "boot_loader";
        // The log line waited for is the same as in the Ctrl-C row below, but the outcome differs:
        // with the line gone the state is unknown, whereas an interrupted program still reports
        // the boot loader.
        QTest::newRow("11 hang-up during packets") << paced << QStringList{"--answer-timeout", "300"} << "in 04 03"
                                                   << Action::hangup << 11 << "unknown";
        QTest::newRow("13 stays in its boot loader") << QStringList{"--stay-in-boot"} << fast << "" << Action::none
                                                     << 13 << "boot_loader";
        // The fault is that of the row above. With --force the status is 15 instead of 13, and the
        // module is expected to hold the new image although it stays in its boot loader.
        QTest::newRow("15 stays in its boot loader, forced")
            << QStringList{"--stay-in-boot"} << fast + QStringList{"--force"} << "" << Action::none << 15
            << "boot_loader";
        QTest::newRow("Ctrl-C before boot-in") << QStringList{"--silent"} << QStringList{"--answer-timeout", "300"}
                                               << "in 00 02" << Action::interrupt << 130 << "earlier_application";
        QTest::newRow("Ctrl-C during packets") << paced << QStringList{"--answer-timeout", "300"} << "in 04 03"
                                               << Action::interrupt << 130 << "boot_loader";
        // The delay is that of the slow end step row, which ends as new_image. Interrupted while
        // the end step is under way, the same update counts as installed but unconfirmed.
        QTest::newRow("Ctrl-C during the end step") << QStringList{"--end-delay", "1"} << QStringList{} << "in 04 04"
                                                    << Action::interrupt << 130 << "installed_unconfirmed";
    }

    void every_ending_names_the_module_state()
    {
        QFETCH(QStringList, sim);
        QFETCH(QStringList, options);
        QFETCH(QString, when);
        QFETCH(Action, action);
        QFETCH(int, exit_code);
        QFETCH(QString, state);
        const QString saved = m_dir.filePath(QStringLiteral("%1.bin").arg(QTest::currentDataTag()));
        LinkedSim module(sim + QStringList{"--save-image", saved});
        QVERIFY(module.start());
        const QString log = m_dir.filePath(QStringLiteral("%1.jsonl").arg(QTest::currentDataTag()));
        QProcess process;
        // Started without waiting for the end, unlike cli_target::run(), because the test has to
        // act while the update runs.
        cli_target::start(process, QStringList{"update", "--port", module.name(), "--service-log",
                                               cli_target::file_argument(log)}
                                       + options + QStringList{image_argument()});
        // The process id used for the signal is valid only once the process has started.
        QVERIFY(process.waitForStarted());
        if (!when.isEmpty())
            QVERIFY(module.sim.wait_for_log(when, 30000));
        if (action == Action::hangup)
            module.sim.control("hangup");
        // With a runner set, the process id is that of the runner as started, so the signal goes
        // there. The status these rows expect is the shell's for a signal: 128 + 2 for SIGINT is
        // 130.
        if (action == Action::interrupt)
            ::kill(pid_t(process.processId()), SIGINT);
        const CliRun run = cli_target::finish_run(process, 90000);
        QVERIFY2(run.exit_code == exit_code, qPrintable(QString::number(run.exit_code) + run.out + run.err));
        const ServiceLog::Reading reading = ServiceLog::read(log);
        // The log file is new for each row, so one update must leave exactly one entry, whichever
        // way it ended.
        QCOMPARE(reading.entries.size(), 1);
        const QJsonObject entry = reading.entries.constFirst();
        QCOMPARE(entry.value("module_state").toString(), state);
        QCOMPARE(entry.value("result").toInt(), exit_code);
        // The module holds the image once it has confirmed the end step.
        const bool holds_image = state == "new_image" || state == "installed_unconfirmed" || exit_code == 15;
        // Checked both ways: a row that should not hold the image fails if the saved file equals
        // it. The state alone can't decide this, as 13 and 15 both end in boot_loader and only 15
        // expects the image.
        QCOMPARE(test_image::read(saved) == m_image, holds_image);
        if (exit_code == 0) {
            QVERIFY2(run.out.contains("progress 100%"), qPrintable(run.out));
            return;
        }
        const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
        // Two lines at least, so that both indexes used below, the last and the last but one,
        // exist.
        QVERIFY2(lines.size() >= 2, qPrintable(run.err));
        // Only an update that ran into the silence ends with the advice to check the wiring. The
        // Ctrl-C row has a silent module too, but was interrupted first.
        const bool silent = sim.contains("--silent") && action == Action::none;
        if (silent)
            QCOMPARE(lines.last(), QStringLiteral("请检查串口、接线和模块电源"));
        // The advice, when printed, comes after the state and moves it up by one: of five lines
        // the state is at index 3 with the advice and at index 4 without.
        QCOMPARE(lines.at(lines.size() - (silent ? 2 : 1)), state_text_of(state));
        if (action == Action::interrupt)
            QVERIFY2(run.err.contains("升级已中断"), qPrintable(run.err));
    }

    // Ports given on the command line are scanned in their order; one with
    // nothing behind it is a row of its own.
    void scan_over_several_ports()
    {
        LinkedSim adapter;
        LinkedSim held({"--start-in-boot"});
        QVERIFY(adapter.start());
        QVERIFY(held.start());
        // Under Wine this is COM255, above the highest number a TargetPort takes, so a test
        // running at the same time can't create it.
        const QString absent = TargetPort::absent();
        const CliRun run = cli_target::run(
            {"scan", "--only", "--json", "--port", adapter.name(), "--port", held.name(), "--port", absent});
        // A port that can't be opened doesn't make the scan fail: the status is still 0 and the
        // problem is told in that port's row.
        QVERIFY2(run.exit_code == 0, qPrintable(run.out + run.err));
        const QJsonArray rows = QJsonDocument::fromJson(run.out.toUtf8()).array();
        QVERIFY2(rows.size() == 3, qPrintable(run.out));
        QCOMPARE(rows.at(0).toObject().value("port").toString(), adapter.name());
        QCOMPARE(rows.at(0).toObject().value("model").toString(), QString("PX30-RTU-MT"));
        QCOMPARE(rows.at(1).toObject().value("port").toString(), held.name());
        QCOMPARE(rows.at(1).toObject().value("in_boot_loader").toBool(), true);
        // The key must be there with a JSON null. A missing key gives an undefined value, for
        // which isNull() is false.
        QVERIFY(rows.at(1).toObject().value("model").isNull());
        QCOMPARE(rows.at(2).toObject().value("port").toString(), absent);
        QVERIFY(rows.at(2).toObject().value("problem").toString().startsWith("cannot open: "));
    }

    // Four modules updated by one command, each ending with the image.
    void four_modules_at_once()
    {
        // Holds the simulators and their ports until the function ends, so that all four outlive
        // the update. Under Wine each start takes the next free COM number, which keeps the four
        // names distinct.
        std::vector<std::unique_ptr<LinkedSim>> modules;
        QStringList ports;
        for (int i = 0; i < 4; ++i) {
            modules.push_back(std::make_unique<LinkedSim>(
                QStringList{"--baud", "115200", "--save-image", m_dir.filePath(QStringLiteral("four%1.bin").arg(i))}));
            QVERIFY(modules.back()->start());
            ports << "--port" << modules.back()->name();
        }
        const CliRun run = cli_target::run(QStringList{"update", "--no-service-log"} + ports + QStringList{image_argument()});
        QVERIFY2(run.exit_code == 0, qPrintable(run.out + run.err));
        for (int i = 0; i < 4; ++i)
            QVERIFY2(test_image::read(m_dir.filePath(QStringLiteral("four%1.bin").arg(i))) == m_image, qPrintable(QString::number(i)));
    }

    // A module in a remote cabinet, behind ser2net on loopback.
    void through_a_device_server_data()
    {
        QTest::addColumn<LineKind>("line");
        QTest::newRow("ser2net raw") << LineKind::ser2net_tcp;
        QTest::newRow("ser2net rfc2217") << LineKind::ser2net_rfc2217;
    }

    void through_a_device_server()
    {
        QFETCH(LineKind, line);
        const QString saved = m_dir.filePath(QStringLiteral("remote-%1.bin").arg(QTest::currentDataTag()));
        // A plain ModSim without a TargetPort: the program reaches it by the server's port name,
        // so the Windows program needs no COM link either.
        ModSim sim({"--save-image", saved});
        QVERIFY(sim.start());
        DeviceServer server(line, sim.device());
        QVERIFY(server.start());
        CliRun run = cli_target::run({"identify", "--port", server.port_name()});
        QVERIFY2(run.exit_code == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.startsWith("identity: 0A-1B-2C-3D-4E-5F-60-71-82-93-A4-B5\nmodel: PX30-RTU-MT\n"),
                 qPrintable(run.out + run.err));
        // The second connection to the same server, so the line must be usable again after
        // identify has closed it.
        run = cli_target::run({"update", "--no-service-log", "--port", server.port_name(), image_argument()});
        QVERIFY2(run.exit_code == 0, qPrintable(run.out + run.err));
        QVERIFY(test_image::read(saved) == m_image);
    }

    // A COM port spelt in the ways Windows takes it is one device: given
    // twice, under any two spellings, it is refused before anything opens.
    void one_port_spelt_two_ways_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("com and COM") << "com%1" << "COM%1";
        // Without the C++ escapes the second spelling is \\.\COM%1. The test puts the number of
        // the port it got in place of %1.
        QTest::newRow("COM and device path") << "COM%1" << "\\\\.\\COM%1";
        QTest::newRow("device path and com") << "\\\\.\\COM%1" << "com%1";
    }

    void one_port_spelt_two_ways()
    {
        if (!cli_target::is_windows())
            QSKIP("COM port names are the Windows program's");
        QFETCH(QString, first);
        QFETCH(QString, second);
        LinkedSim module;
        // Starting at 12 gives a number of two digits or more, for which Windows itself needs the
        // device path spelling.
        QVERIFY(module.start(12));
        // Drops the three letters of "COM", so COM12 gives 12.
        const QString number = module.name().mid(3);
        const CliRun run = cli_target::run({"restart", "--port", first.arg(number), "--port", second.arg(number)});
        QVERIFY2(run.exit_code == 64, qPrintable(QString::number(run.exit_code) + run.out + run.err));
        // A restart that got through would have left a 0D 05 command in the simulator's record.
        QVERIFY(module.sim.received("0D 05").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCliTarget)
#include "tst_cli_target.moc"
