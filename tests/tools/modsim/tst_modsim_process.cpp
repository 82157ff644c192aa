/*
 * Tests the simulator as a program: its options, exit codes, help text, symbolic link, stdin
 * commands and how it lives alongside clients that come and go. Options that cannot be used end it
 * with code 2, a failed start with code 1, and a normal end with 0. Tests of runs that end by
 * themselves use a plain QProcess; the others go through ModSim, which also gives access to the
 * device path and the log. Commands on stdin run in order, so the effect of a later one shows that
 * the earlier ones have been handled.
 */
#include "ModSim.h"
#include "SimLine.h"
#include "SimRequests.h"

#include <OrvaneVersion.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace sim_requests;

class TestModSimProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bad_options_are_refused_data()
    {
        QTest::addColumn<QStringList>("args");
        // Part of the error text, enough to tell that the option was refused for the reason meant
        // by the row.
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown field") << QStringList{"--status", "speed=3"} << "unknown status field";
        QTest::newRow("no equals sign") << QStringList{"--status", "ip"} << "FIELD=VALUE";
        QTest::newRow("address part too big") << QStringList{"--status", "ip=1.2.3.256"} << "dotted address";
        QTest::newRow("address too short") << QStringList{"--status", "gateway=1.2.3"} << "dotted address";
        // One more than 65535, the largest number that two bytes can hold.
        QTest::newRow("16-bit overflow") << QStringList{"--status", "port=65536"} << "number of 2 bytes";
        QTest::newRow("not a number") << QStringList{"--status", "slots=many"} << "number of 2 bytes";
        QTest::newRow("short mac") << QStringList{"--status", "mac=00-11"} << "six hex pairs";
        // Offset 283 is the last byte of the record, so the first of the two bytes fits and the
        // second does not.
        QTest::newRow("raw past the end") << QStringList{"--status", "raw:283=0102"} << "does not fit";
        QTest::newRow("identity too short") << QStringList{"--identity", "0A1B"} << "24 hex digits";
        QTest::newRow("version text too long")
            << QStringList{"--app-version", "A,1234567890"} << "longer than its 9 bytes";
        QTest::newRow("six version texts") << QStringList{"--boot-version", "a,b,c,d,e,f"} << "at most five";
        QTest::newRow("step 6") << QStringList{"--no-confirm", "6"} << "--no-confirm";
        QTest::newRow("zero drop") << QStringList{"--drop-every", "0"} << "--drop-every";
        QTest::newRow("negative time") << QStringList{"--heartbeat", "-1"} << "--heartbeat";
        QTest::newRow("refuse byte 256") << QStringList{"--refuse-byte", "256"} << "--refuse-byte";
        QTest::newRow("flood not hex") << QStringList{"--flood", "0x09"} << "--flood";
        // Three digits do not make whole bytes.
        QTest::newRow("flood odd digits") << QStringList{"--flood", "090"} << "--flood";
        QTest::newRow("busy step 6") << QStringList{"--busy-step", "6"} << "--busy-step";
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << "frobnicate";
    }

    void bad_options_are_refused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QProcess process;
        process.start(ModSim::program(), args);
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitCode(), 2);
        // The complaint goes to stderr. stdout stays empty, so a reader of stdout never takes an
        // error for the simulator's normal output.
        QVERIFY(process.readAllStandardOutput().isEmpty());
        const QString error = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    void version()
    {
        QProcess process;
        process.start(ModSim::program(), {"--version"});
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitCode(), 0);
        // The comparison is exact, down to the single newline, and uses the version constant this
        // test was built with.
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()),
                 QStringLiteral("orvane-modsim %1\n").arg(QLatin1String(orvane_version)));
    }

    void help_names_every_option_and_field()
    {
        QProcess process;
        process.start(ModSim::program(), {"--help"});
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitCode(), 0);
        const QString help = QString::fromUtf8(process.readAllStandardOutput());
        // This list is kept by hand: a new option or status field is not checked until its name is
        // added here.
        const QStringList expected{
            "--link", "--model", "--identity", "--app-version", "--boot-version", "--status",
            "--calibration-time", "--save-image", "--heartbeat", "--log", "--drop-every",
            "--corrupt-every", "--noise", "--silent", "--stay-in-boot", "--no-confirm", "--ack-fe",
            "--refuse-every", "--refuse-byte", "--hangup-after", "--baud", "--chunk-count",
            "--truncate-answers", "--param-result", "--ignore-stdin", "--flood", "--no-read",
            "--busy-step", "--busy-time", "run_time", "port",
            "keep_time", "mac", "ip", "mask", "gateway", "di_base", "do_base", "ai_base", "ao_base",
            "slots", "online", "offline_mask", "error_mask", "set status", "set model", "hangup", "quit"};
        for (const QString &word : expected)
            QVERIFY2(help.contains(word), qPrintable(word));
    }

    void ends_when_stdin_closes()
    {
        ModSim sim;
        QVERIFY(sim.start());
        // Closing the channel gives the simulator end of file on stdin, and that alone ends it. No
        // "quit" is needed.
        sim.process().closeWriteChannel();
        QVERIFY(sim.wait_for_exit(3000));
        QCOMPARE(sim.process().exitCode(), 0);
    }

    void link_points_at_the_device_while_running_data()
    {
        QTest::addColumn<bool>("terminate");
        QTest::newRow("quit") << false;
        QTest::newRow("SIGTERM") << true;
    }

    void link_points_at_the_device_while_running()
    {
        QFETCH(bool, terminate);
        QTemporaryDir dir;
        const QString link = dir.filePath("ttyMOD");
        ModSim sim({"--link", link});
        QVERIFY(sim.start());
        // The link must already be in place when start() returns, since a client may open it right
        // away.
        QCOMPARE(QFileInfo(link).symLinkTarget(), sim.device());
        {
            // The client goes through the link instead of the device path. The inner scope closes
            // it before the simulator is told to end.
            SimClient client(link);
            QVERIFY(client.open());
            QCOMPARE(client.ask(hex("0002")).right(12), default_identity);
        }
        if (terminate)
            sim.process().terminate();
        else
            sim.control("quit");
        QVERIFY(sim.wait_for_exit(3000));
        // QProcess reports CrashExit for a process killed by a signal, so in the SIGTERM row this
        // shows that the simulator catches the signal and ends by itself.
        QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
        // exists() follows the link and is also false for one whose target is gone. Only
        // isSymLink() would notice a dangling link left behind.
        QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
    }

    void link_never_replaces_a_file()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("precious");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
        file.close();
        ModSim sim({"--link", path});
        // A regular file already has this name, so the start fails with code 1 and the file keeps
        // its content.
        QVERIFY(!sim.start());
        QVERIFY(sim.wait_for_exit(3000));
        QCOMPARE(sim.process().exitCode(), 1);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep me"));
    }

    void client_may_close_and_reopen()
    {
        ModSim sim;
        QVERIFY(sim.start());
        // The client is destroyed at the end of each round, which closes the device. The simulator
        // has to survive that and answer the next client on the same device.
        for (int round = 0; round < 3; ++round) {
            SimClient client(sim.device());
            QVERIFY(client.open());
            QCOMPARE(client.ask(hex("0002")).right(12), default_identity);
        }
        QVERIFY(sim.is_running());
    }

    void nothing_is_carried_while_no_client_listens()
    {
        ModSim sim({"--heartbeat", "0.1"});
        QVERIFY(sim.start());
        // Waits for the fourth heartbeat, so several have been sent before anybody opens the
        // device.
        QVERIFY(sim.wait_for_log("out 09", 3000, 4));
        SimClient client(sim.device());
        QVERIFY(client.open());
        // The heartbeats sent before the open are gone, as on a real serial port.
        QVERIFY(client.take_bodies(1000, 15).size() < 3);
        QVERIFY(client.take_bodies(2, 2000).size() >= 2);
    }

    void unsolicited_frames_from_stdin()
    {
        SimLine line({});
        QVERIFY(line.open());
        line.sim.control("send 08 00 00 00 02 09 01 00 05 04");
        // The simulator adds the framing and check byte to the bytes given to "send", and
        // take_payload() returns them without it.
        QCOMPARE(line.client->take_payload(), hex("080000000209010005 04"));
        line.sim.control("send xyz");
        // "raw" adds nothing, so the line has to carry the whole frame: start 80, payload 0B,
        // check byte 0B, end 81.
        line.sim.control("raw 80 0B 0B 81");
        QCOMPARE(line.client->take_payload(), hex("0B"));
        QCOMPARE(line.sim.log_lines("raw"), QStringList{"raw 80 0B 0B 81"});
        // "send xyz" is not hex and sent nothing. Since the "raw" line behind it has already been
        // carried out, its "out" line would be here by now. Raw bytes are logged as "raw" and not
        // as "out".
        QCOMPARE(line.sim.log_lines("out"), QStringList{"out 08 00 00 00 02 09 01 00 05 04"});
    }
};

QTEST_GUILESS_MAIN(TestModSimProcess)
#include "tst_modsim_process.moc"
