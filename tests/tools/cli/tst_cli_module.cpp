// orvanetools-cli's module commands (status, config, restart, calibrate)
// against the simulated module.

#include "CliProcess.h"
#include "HostileFiles.h"
#include "ModSim.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString worked_payload =
    "0D 05 AA C0 A8 02 64 00 00 FF FF FF 00 64 00 C0 A8 02 01 C8 00 B8 0B 2C 01" + QString(" 00").repeated(42);
// Gives a value for all eight settings, so nothing the simulator held before can show up in the
// expected payload.
const QStringList worked_options{"--ip",      "192.168.2.100", "--di-base",   "0",     "--mask",
                                 "255.255.255.0", "--do-base", "100",         "--gateway", "192.168.2.1",
                                 "--ai-base", "200",           "--keep-time", "3000",  "--ao-base",
                                 "300"};

// Pads a three-byte command to the 67 bytes that worked_payload has as well: 3 + 64. The blank
// before each 00 matches the spacing of the texts that ModSim::received returns.
QString zeros_after(const QString &head)
{
    return head + QString(" 00").repeated(64);
}

}  // namespace

class TestCliModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void status_text()
    {
        // A mask has one bit per slot, the lowest for slot 1: 0x05 is binary 101, so slots 1 and 3
        // are listed as offline, and a mask of 0 prints 无.
        ModSim sim({"--status", "offline_mask=0x05", "--status", "error_mask=0"});
        QVERIFY(sim.start());
        const CliRun run = run_cli({"status", "--port", sim.device()});
        QCOMPARE(run.exit_code, 0);
        const QStringList expected{"model: PX30-RTU-MT", "运行时间: 1天1小时1分1秒", "MAC地址: 00-1A-2B-3C-4D-5E",
                                   "适配器IP: 192.168.1.100", "IO总数量: 8", "IO在线数量: 6", "IO离线卡槽: 1 3 ",
                                   "IO配置异常卡槽: 无", "端口号: 502"};
        // SkipEmptyParts drops the empty piece behind the last newline. Nothing is trimmed, so the
        // blank that ends the list of offline slots is part of what is compared.
        QCOMPARE(run.out.split('\n', Qt::SkipEmptyParts), expected);
    }

    void status_json()
    {
        ModSim sim({"--status", "offline_mask=0x30", "--status", "error_mask=0x1", "--status", "run_time=4294967295"});
        QVERIFY(sim.start());
        const CliRun run = run_cli({"status", "--port", sim.device(), "--json"});
        QCOMPARE(run.exit_code, 0);
        QJsonParseError error{};
        const QJsonObject status = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(status.value("model").toString(), QString("PX30-RTU-MT"));
        QCOMPARE(status.value("run_time_seconds").toDouble(), 4294967295.0);
        QCOMPARE(status.value("ip").toString(), QString("192.168.1.100"));
        QCOMPARE(status.value("slots").toInt(), 8);
        QCOMPARE(status.value("offline_slots").toVariant().toList(), QVariantList({5, 6}));
        QCOMPARE(status.value("error_slots").toVariant().toList(), QVariantList({1}));
        // "port" is the serial port, as in every command's document.
        QCOMPARE(status.value("port").toString(), sim.device());
        QCOMPARE(status.value("tcp_port").toInt(), 502);
    }

    void config_show_json()
    {
        // Started without options, so the values below are the simulator's defaults.
        // config_set_keeps_other_values builds on the same IP address.
        ModSim sim;
        QVERIFY(sim.start());
        const CliRun run = run_cli({"config", "show", "--port", sim.device(), "--json"});
        QCOMPARE(run.exit_code, 0);
        const QJsonObject values = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(values.value("ip").toString(), QString("192.168.1.100"));
        QCOMPARE(values.value("mask").toString(), QString("255.255.255.0"));
        QCOMPARE(values.value("keep_time").toInt(), 3000);
        QCOMPARE(values.value("ao_base").toInt(), 300);
    }

    void config_set_worked_example()
    {
        ModSim sim;
        QVERIFY(sim.start());
        const CliRun run = run_cli(QStringList({"config", "set", "--port", sim.device()}) + worked_options);
        QCOMPARE(run.exit_code, 0);
        // A list of exactly one payload also rules out a write that is sent twice.
        QCOMPARE(sim.received("0D 05"), QStringList({worked_payload}));
        QVERIFY(run.out.startsWith("成功\n"));
        QVERIFY2(run.out.contains("IP地址: 192.168.2.100\n"), qPrintable(run.out));  // read back
        QVERIFY(run.out.contains("网关: 192.168.2.1\n"));
    }

    void config_set_keeps_other_values()
    {
        ModSim sim;
        QVERIFY(sim.start());
        // Only the keep time is given, but a settings frame carries all eight values, as
        // worked_payload shows. The other seven have to come from what the module already holds;
        // the IP address checked below is one of them.
        const CliRun run = run_cli({"config", "set", "--port", sim.device(), "--keep-time", "5000", "--json"});
        QCOMPARE(run.exit_code, 0);
        // The closing table, with what the module holds afterwards.
        const QJsonObject values =
            QJsonDocument::fromJson(run.out.toUtf8()).array().at(0).toObject().value("after").toObject();
        // Output of another shape gives empty objects on the way here and then 0, so it fails at
        // this comparison.
        QCOMPARE(values.value("keep_time").toInt(), 5000);
        QCOMPARE(values.value("ip").toString(), QString("192.168.1.100"));
    }

    void config_set_refused_data()
    {
        // Each row breaks one value. 65536 is one past the largest 16-bit number, while 8192 would
        // fit and is refused as an illegal address instead of an overflow. 12s is no number at
        // all, yet shares the message of 70000.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        QTest::newRow("ip three parts") << QStringList({"--ip", "192.168.2"}) << "IP地址非法!";
        QTest::newRow("mask part 256") << QStringList({"--mask", "255.255.256.0"}) << "子网掩码非法!";
        QTest::newRow("gateway letters") << QStringList({"--gateway", "a.b.c.d"}) << "网关非法!";
        QTest::newRow("DI reserved") << QStringList({"--di-base", "8192"}) << "DI基地址非法!";
        QTest::newRow("AO overflow") << QStringList({"--ao-base", "65536"}) << "AO基地址溢出";
        QTest::newRow("keep overflow") << QStringList({"--keep-time", "70000"}) << "数值溢出";
        QTest::newRow("keep not a number") << QStringList({"--keep-time", "12s"}) << "数值溢出";
    }

    void config_set_refused()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        ModSim sim;
        QVERIFY(sim.start());
        const CliRun run = run_cli(QStringList({"config", "set", "--port", sim.device()}) + options);
        QCOMPARE(run.exit_code, 64);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // One bad value stops the whole command: no settings frame may have reached the module.
        QCOMPARE(sim.received("0D 05"), QStringList());
    }

    void usage_errors_data()
    {
        // No simulator runs for these rows, so the arguments must be found wrong without the help
        // of a module.
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("set without values") << QStringList({"config", "set", "--port", "/dev/null"});
        QTest::newRow("no action") << QStringList({"config", "--port", "/dev/null"});
        QTest::newRow("unknown action") << QStringList({"config", "erase", "--port", "/dev/null"});
        QTest::newRow("values for show") << QStringList({"config", "show", "--ip", "1.2.3.4", "--port", "/dev/null"});
        QTest::newRow("status without port") << QStringList({"status"});
        QTest::newRow("calibrate bad limit") << QStringList({"calibrate", "--limit", "0", "--port", "/dev/null"});
    }

    void usage_errors()
    {
        QFETCH(QStringList, arguments);
        const CliRun run = run_cli(arguments);
        QCOMPARE(run.exit_code, 64);
        QVERIFY(!run.err.isEmpty());
    }

    void commands_data()
    {
        // The payload is the one 0D 05 frame the module must receive; an empty text means that
        // none may arrive. Exit code 14 goes with a command the module refused, 13 with a module
        // of the wrong kind, which must be noticed before such a frame is sent.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("sim_args");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("message");
        QTest::newRow("restore") << QStringList({"config", "restore"}) << QStringList() << 0
                                 << zeros_after("0D 05 55") << "成功";
        QTest::newRow("restart") << QStringList({"restart"}) << QStringList() << 0 << zeros_after("0D 05 88")
                                 << "成功";
        // The frame is still expected exactly once: the refusal is the module's answer to it, and
        // the program must not repeat the command.
        QTest::newRow("restart refused") << QStringList({"restart"}) << QStringList({"--param-result", "0x00"}) << 14
                                         << zeros_after("0D 05 88") << "配置失败,请重试!";
        QTest::newRow("restart on io module") << QStringList({"restart"}) << QStringList({"--model", "PX30-8TC"})
                                              << 13 << QString() << "PX30-8TC is not an adapter";
        QTest::newRow("status on io module") << QStringList({"status"}) << QStringList({"--model", "PX30-8TC"})
                                             << 13 << QString() << "PX30-8TC is not an adapter";
        QTest::newRow("calibrate adapter") << QStringList({"calibrate"}) << QStringList() << 13 << QString()
                                           << "PX30-RTU-MT is not a calibratable IO module";
    }

    void commands()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, sim_args);
        QFETCH(int, exit_code);
        QFETCH(QString, payload);
        QFETCH(QString, message);
        ModSim sim(sim_args);
        QVERIFY(sim.start());
        // The rows leave out the port because the device name comes from the simulator started
        // here.
        const CliRun run = run_cli(arguments + QStringList({"--port", sim.device()}));
        QCOMPARE(run.exit_code, exit_code);
        // Both streams are searched together, so a row needn't say where its message appears.
        QVERIFY2((run.out + run.err).contains(message), qPrintable(run.out + run.err));
        QCOMPARE(sim.received("0D 05"), payload.isEmpty() ? QStringList() : QStringList({payload}));
    }

    // Status chunks that claim no bytes are unusable like any misfit: the
    // download gives up after its limit instead of asking for ever.
    void empty_status_chunks_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("status") << QStringList({"status"});
        QTest::newRow("config show") << QStringList({"config", "show"});
        // The set command reads the module's record before it writes. Without that record the
        // settings not named are unknown, so no 0D 05 frame may go out.
        QTest::newRow("config set") << QStringList({"config", "set", "--keep-time", "5000"});
    }

    void empty_status_chunks()
    {
        QFETCH(QStringList, arguments);
        ModSim sim({"--chunk-count", "0"});
        QVERIFY(sim.start());
        const CliRun run = run_cli(arguments + QStringList({"--port", sim.device(), "--answer-timeout", "200"}));
        QCOMPARE(run.exit_code, 12);
        QVERIFY2(run.err.contains("status answers do not fit"), qPrintable(run.err));
        QCOMPARE(sim.received("0D 05"), QStringList());
    }

    void calibrate_to_the_end()
    {
        // The default model won't do here: commands_data shows calibrate turning it away with 13.
        ModSim sim({"--model", "PX30-8TC", "--calibration-time", "3"});
        QVERIFY(sim.start());
        const CliRun run = run_cli({"calibrate", "--port", sim.device()});
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.out, QString("校准中...\n校准完成!\n"));
        const QStringList commands = sim.received("0D FC");
        // Four is the least that lets the loop see three frames with 01 and at least one with 00.
        QVERIFY(commands.size() >= 4);
        // Frames 0 to 2 must carry 01, those from 3 on 00. The expected text is cut to the length
        // of the frame received, so this fixes the command byte and the zeros after it, not the
        // frame's length.
        for (int i = 0; i < commands.size(); ++i)
            QCOMPARE(commands.at(i), zeros_after(i < 3 ? "0D FC 01" : "0D FC 00").left(commands.at(i).size()));
        QCOMPARE(sim.log_lines("note calibration ended").size(), 1);
    }

    void model_list_beside_the_program_data()
    {
        // The module is a PX30-8TC in all three rows. By the built-in names it is no adapter and
        // status ends with 13, so the first row is the one that shows the list taking effect.
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<int>("exit_code");
        QTest::newRow("listed as adapter") << QByteArray(R"({"Adapter":["PX30-8TC"]})") << 0;
        QTest::newRow("adapter list without it") << QByteArray(R"({"Adapter":["X-1"],"IoModule":["PX30-8TC"]})") << 13;
        QTest::newRow("broken file: built-in names") << QByteArray(R"({"Adapter":)") << 13;
    }

    void model_list_beside_the_program()
    {
        QFETCH(QByteArray, list);
        QFETCH(int, exit_code);
        QTemporaryDir dir;
        // The list is looked for next to the executable, so a copy in a temporary directory can
        // have a list of its own. QFile::copy takes the permissions along, which keeps the copy
        // executable.
        const QString program = dir.filePath("orvanetools-cli");
        QVERIFY(QFile::copy(cli_program(), program));
        QFile file(dir.filePath("model_list.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(list);
        // QFile buffers what is written; closing it puts the whole list on disk before the program
        // starts.
        file.close();
        ModSim sim({"--model", "PX30-8TC"});
        QVERIFY(sim.start());
        const CliRun run = run_cli({"status", "--port", sim.device()}, CliOptions::of_program(program));
        QCOMPARE(run.exit_code, exit_code);
        if (exit_code == 0)
            QVERIFY(run.out.startsWith("model: PX30-8TC\n"));
    }

    // A model list that is no regular file, or larger than 1 MB, is not
    // read: a clear message, and the built-in names decide.
    void model_list_that_is_no_list_data()
    {
        // Simply reading the first two would not come to an end: a FIFO without a writer blocks
        // the reader, and the zero device never runs out of bytes.
        QTest::addColumn<hostile_files::Kind>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("fifo") << hostile_files::Fifo << "not a regular file";
        QTest::newRow("link to the zero device") << hostile_files::LinkToDevZero << "not a regular file";
        QTest::newRow("over 1 MB") << hostile_files::Sparse << "larger than 1 MB";
    }

    void model_list_that_is_no_list()
    {
        QFETCH(hostile_files::Kind, kind);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString program = dir.filePath("orvanetools-cli");
        QVERIFY(QFile::copy(cli_program(), program));
        const QString list = dir.filePath("model_list.json");
        if (kind == hostile_files::Sparse) {
            // A valid list naming the module an adapter, padded past the limit.
            QByteArray content = R"({"Adapter":["PX30-8TC"]})";
            // 24 bytes of JSON and 1048576 blanks make 1048600, just over the limit. Blanks after
            // the object are valid JSON, so a program that read the file would take the module for
            // an adapter and end with 0 instead of 13.
            content.append(QByteArray(1024 * 1024, ' '));
            QFile file(list);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        } else {
            QVERIFY(hostile_files::make(kind, list));
        }
        ModSim sim({"--model", "PX30-8TC"});
        QVERIFY(sim.start());
        const CliRun run = run_cli({"status", "--port", sim.device()}, CliOptions::of_program(program));
        QCOMPARE(run.exit_code, 13);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.err.contains("the built-in model names are used"));
    }

    // --limit counts from the first start command, one command a second:
    // within 4 s the three starts and one poll. A module that answered every
    // poll with "still calibrating" ends with status 20, in every record.
    void calibrate_gives_up_at_its_limit()
    {
        ModSim sim({"--model", "PX30-8TC", "--calibration-time", "60"});
        QVERIFY(sim.start());
        QTemporaryDir dir;
        const QString log = dir.filePath("calibrate.jsonl");
        const CliRun run = run_cli({"calibrate", "--limit", "4", "--json", "--service-log", log, "--port", sim.device()});
        QCOMPARE(run.exit_code, 20);
        const QString why = "the calibration did not end within 4 s; the module may still be calibrating";
        QVERIFY2(run.err.contains(why), qPrintable(run.err));
        QCOMPARE(sim.received("0D FC").size(), 4);
        const QJsonObject document = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(document.value("result").toInt(), 20);
        QCOMPARE(document.value("result_text").toString(), why);
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject entry = QJsonDocument::fromJson(file.readAll().trimmed()).object();
        QCOMPARE(entry.value("result").toInt(), 20);
        QCOMPARE(entry.value("result_text").toString(), why);
    }
};

// A QCoreApplication is enough, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestCliModule)
#include "tst_cli_module.moc"
