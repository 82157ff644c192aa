// orvanetools-cli serving several modules at once: scan, update over several
// ports and --all, config set with --ip-from, restart, the service log and
// its history. Every module is an orvane-modsim on its own pseudo-terminal.

#include "CliProcess.h"
#include "ModSim.h"
#include "SimRow.h"
#include "TestImage.h"

#include "iomodule/ServiceLog.h"

#include <QElapsedTimer>
#include <QHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The log line of `port`: lines are written as each port ends, in no fixed order.
QJsonObject entry_of(const ServiceLog::Reading &reading, const QString &port)
{
    for (const QJsonObject &entry : reading.entries)
        if (entry.value("port").toString() == port)
            return entry;
    // A port without a line gives an empty object, whose "result" reads as 0 through toInt(), the
    // same as a success. Tests that compare results therefore need a check on the number of
    // entries or on another field as well.
    return {};
}

QJsonArray json_array(const QString &text)
{
    // Text that is not exactly one JSON array, such as an object, broken JSON or an array with
    // other lines before it, gives an empty array. The callers' size checks then fail. Where lines
    // may come before the document, the caller cuts out the last one first.
    return QJsonDocument::fromJson(text.toUtf8()).array();
}


// Runs the command line with its stdout and stderr on a terminal of
// `columns` columns (a pseudo-terminal the test reads) and TERM=`term`;
// everything the terminal received.
QByteArray run_on_terminal(const QStringList &arguments, int columns, const QString &term, int &exit_code)
{
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process
    // itself.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // The other end can be opened by name after grantpt and unlockpt have both succeeded. On
    // failure exit_code is left as the caller set it, so the caller has to start it with a value
    // that its check rejects.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return {};
    // The size is set before the program starts, so the program finds it from its first line of
    // output on. The pixel fields stay zero.
    struct winsize size {};
    size.ws_col = ushort(columns);
    size.ws_row = 24;
    ::ioctl(master, TIOCSWINSZ, &size);
    // ptsname() returns a buffer that a later call may overwrite, so the name is copied into a
    // QString at once.
    const QString terminal = QString::fromLocal8Bit(::ptsname(master));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TERM", term);
    // An inherited COLUMNS could contradict the width set on the terminal, and the test would then
    // measure against the wrong one.
    environment.remove("COLUMNS");
    process.setProcessEnvironment(environment);
    // QProcess would connect the output to pipes, so a shell does the redirection. The word after
    // the script becomes $0, here the program, and the remaining arguments become "$@" with their
    // quoting intact. exec replaces the shell, so the exit status seen below is the program's own.
    QStringList words{"-c", "exec \"$0\" \"$@\" >\"$TTY_OUT\" 2>&1", cli_program()};
    environment.insert("TTY_OUT", terminal);
    // QProcess keeps a copy of the environment, so it has to be handed over again now that TTY_OUT
    // is in it.
    process.setProcessEnvironment(environment);
    process.start("/bin/sh", words + arguments);
    QByteArray received;
    // Reads until the terminal has been quiet for 50 ms. A failed read ends it too: on Linux the
    // master reports an error once the last process has closed the other end.
    const auto drain = [&] {
        char buffer[4096];
        for (;;) {
            pollfd ready{master, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0)
                return;
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0)
                return;
            received.append(buffer, int(got));
        }
    };
    // Waiting and reading take turns because the terminal's buffer is small. Without the reads a
    // program with much output would block in its write and never finish.
    while (!process.waitForFinished(50))
        drain();
    // Picks up what was written between the last turn of the loop and the exit.
    drain();
    ::close(master);
    // A crash gives -1, which no normal exit status can equal.
    exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return received;
}

// The lines as they stand on the screen: the redraw's cursor-up and
// erase-line sequences taken out, each line from its last carriage return.
QStringList screen_lines(const QByteArray &bytes)
{
    // Decoded in one piece, since a Chinese character of three bytes may have been split between
    // two reads.
    QString text = QString::fromUtf8(bytes);
    // Covers sequences such as ESC[2A and ESC[K. Any other sequence would stay in the text and
    // count towards the width of its line.
    text.remove(QRegularExpression("\x1b\\[[0-9]*[AK]"));
    QStringList lines;
    // The terminal turns "\n" into "\r\n", so that "\r" goes with the line end here. Left in
    // place, it would be taken for a redraw below and empty the line.
    for (QString line : text.split(QRegularExpression("\r?\n"))) {
        // "10%\r20%" becomes "20%". Without a carriage return lastIndexOf() gives -1, and mid(0)
        // keeps the whole line.
        line = line.mid(line.lastIndexOf('\r') + 1);
        lines << line;
    }
    return lines;
}

int columns(const QString &line)
{
    // Characters from U+2E80 up, where the Chinese ones lie, take two columns on a terminal. "PORT
    // 成功" is seven characters but 4 + 1 + 2 * 2 = 9 columns, so length() would let lines through
    // that are too wide.
    int width = 0;
    for (const QChar c : line)
        width += c.unicode() >= 0x2E80 ? 2 : 1;
    return width;
}
}  // namespace

// Each test runs the real program against simulators of its own and compares several views of the
// same run: exit status, output, what the modules received or saved, and the service log. Qt Test
// runs the private slots in the order they are declared, and a slot ending in _data supplies the
// rows for the slot of the same name without that ending.
class TestCliMany : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests and removed with the object. Images, logs and links therefore need names
    // that no other test uses.
    QTemporaryDir m_dir;
    // Tests count the entries of a log, so a name used by a second test would spoil the counts of
    // both.
    QString log_path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name) + ".jsonl"); }

private Q_SLOTS:
    // Two good modules, a silent one and one that hangs up halfway through
    // the image, all in one command: each ends its own way, the good ones
    // are written, and the exit status is the first failure in port order.
    void update_four_modules_each_ends_its_own_way()
    {
        constexpr int image_size = 16 * 1024;  // 256 packets
        const QByteArray image = test_image::make(
            image_size, "PX30-RTU-MT", test_image::version_block("APP.PX30", "V2.0.0", "QH-PX30"));
        const QString image_path = test_image::write_in(m_dir, "four.bin", image);
        // The order of the add() calls is the port order that the exit status, the table rows and
        // the at() indexes below rely on: good, silent, hanging up, good.
        SimRow sims;
        sims.add({"--save-image", m_dir.filePath("good1.bin")});
        sims.add({"--silent"});
        // Paced, so that the hang-up comes while the image is under way.
        sims.add({"--baud", "115200"});
        sims.add({"--save-image", m_dir.filePath("good2.bin")});
        QVERIFY(sims.start());
        const QString log = log_path("four");

        // Started by hand rather than through run_cli(), because the test has to act on a module
        // while the command is still running.
        QProcess process;
        // The timeout is in milliseconds. A short one keeps the silent module's unanswered
        // requests from stretching the test.
        process.start(cli_program(), QStringList{"update", "--answer-timeout", "200", "--service-log", log} +
                                         sims.port_options() + QStringList{image_path});
        // 16384 / 64 / 2 = 128, so the hang-up comes after half of the 256 packets. Any earlier
        // and the port might fail before the image was under way, which is a different ending.
        QVERIFY(sims.at(2).wait_for_log("in 04 03", 60000, image_size / 64 / 2));
        sims.at(2).control("hangup");
        const CliRun run = finish(process);

        QCOMPARE(run.exit_code, 1);  // the silent module's: the first failure in port order
        QVERIFY(test_image::read(m_dir.filePath("good1.bin")) == image);
        QVERIFY(test_image::read(m_dir.filePath("good2.bin")) == image);
        // Output is no terminal: one line per port and step, then the table.
        QVERIFY2(run.out.contains(sims.at(0).device() + QStringLiteral("  写入中 100%\n")), qPrintable(run.out));
        // The silent module fails before its first packet, so no writing step may be reported for
        // it.
        QVERIFY(!run.out.contains(sims.at(1).device() + QStringLiteral("  写入中")));
        // Progress lines come before the table, so the text is cut at the header. Header and four
        // ports make five lines.
        const QStringList table = run.out.mid(run.out.indexOf("PORT")).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(table.size(), 5);
        // The result beside the port, before the long columns.
        QVERIFY(table.at(0).contains(QRegularExpression("^PORT +RESULT +IDENTITY")));
        QVERIFY(table.at(1).contains(QRegularExpression("^" + QRegularExpression::escape(sims.at(0).device())
                                                        + " +升级成功 ")));
        QVERIFY(table.at(1).contains("APP.PX30 V2.0.0"));
        QVERIFY(table.at(2).contains(QStringLiteral("获取MAC标签失败")));
        QVERIFY2(table.at(3).contains(QStringLiteral("通讯口异常!")), qPrintable(table.at(3)));
        QVERIFY(table.at(4).contains(QStringLiteral("升级成功")));

        const ServiceLog::Reading reading = ServiceLog::read(log);
        QCOMPARE(reading.entries.size(), 4);
        // The log lines stand in the order the ports ended, so the results are collected by device
        // name to bring them back into port order.
        QList<int> results;
        for (int i = 0; i < 4; ++i) {
            const QJsonObject entry = entry_of(reading, sims.at(i).device());
            QCOMPARE(entry.value("action").toString(), QString("update"));
            QCOMPARE(entry.value("program").toString(), QString("orvanetools-cli"));
            results << entry.value("result").toInt();
        }
        // 1 is the silent module's result and 11 that of the one that hung up. The command exits
        // with 1 as the first non-zero value in this order; the largest would have been 11.
        QCOMPARE(results, QList<int>({0, 1, 11, 0}));
        const QJsonObject good = entry_of(reading, sims.at(0).device());
        QCOMPARE(good.value("identity").toString(), QString("0A-1B-2C-3D-4E-5F-60-71-82-93-A4-B5"));
        // The simulator starts with V1.0.0 and the image carries V2.0.0, so a mix-up of "before"
        // and "after" would show.
        QVERIFY(good.value("before").toObject().value("version").toString().startsWith("APP.PX30 V1.0.0"));
        QVERIFY(good.value("after").toObject().value("version").toString().startsWith("APP.PX30 V2.0.0"));
    }

    // A cabinet an interrupted update left in boot loaders, mended with one
    // command and no --force: each boot loader gets the image of the model
    // it tells, or of the one the service log remembers of its identity;
    // one whose model is known to nobody is refused and stays in its boot
    // loader, and every port's state says so.
    void images_mend_a_cabinet_of_boot_loaders()
    {
        // A folder of its own, because m_dir also holds images and saved copies from other tests,
        // which --images would come across.
        QTemporaryDir images;
        // The two images have to differ in content, or the comparisons of the saved copies could
        // not tell which one a module was given. 3000 bytes are 46 full packets of 64 and a last
        // one of 56.
        const QByteArray adapter = test_image::make(3000, "PX30-RTU-MT", test_image::application_block(), 2);
        const QByteArray io_module = test_image::make(3000, "PX30-8TC", test_image::application_block(), 3);
        QVERIFY(test_image::write(images.filePath("px30-rtu-mt.bin"), adapter));
        QVERIFY(test_image::write(images.filePath("px30-8tc.bin"), io_module));
        const QString log = log_path("boot_loaders");
        // The same identity appears in two spellings: plain hex digits for the simulator here,
        // pairs joined by hyphens in the log below. The lookup has to match them.
        const QByteArray remembered_identity = "0A0A0A0A0A0A0A0A0A0A0A0C";
        {
            // The inner block closes the file, and so flushes it, before the command reads it. The
            // entry comes from a calibration, which shows that a model is remembered from other
            // actions than updates.
            QFile file(log);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{\"identity\":\"0A-0A-0A-0A-0A-0A-0A-0A-0A-0A-0A-0C\",\"model\":\"PX30-8TC\","
                       "\"action\":\"calibrate\",\"result\":0}\n");
        }
        const QStringList boot{"--start-in-boot"};
        SimRow sims;
        sims.add(boot + QStringList{"--identity", "0A0A0A0A0A0A0A0A0A0A0A0A", "--save-image", m_dir.filePath("b1.bin")});
        sims.add(boot + QStringList{"--identity", "0A0A0A0A0A0A0A0A0A0A0A0B", "--model", "PX30-8TC", "--save-image",
                                    m_dir.filePath("b2.bin")});
        // This boot loader does not tell its model, so the log entry written above is the one
        // source left for choosing the image.
        sims.add(boot + QStringList{"--identity", QString::fromLatin1(remembered_identity), "--model", "PX30-8TC",
                                    "--boot-no-model", "--save-image", m_dir.filePath("b3.bin")});
        // Neither the boot loader nor the log knows a model for this identity, which ends in 0D.
        sims.add(boot + QStringList{"--identity", "0A0A0A0A0A0A0A0A0A0A0A0D", "--boot-no-model"});
        QVERIFY(sims.start());
        const CliRun run = run_cli(QStringList{"update", "--json", "--answer-timeout", "300", "--service-log", log,
                                               "--images", images.path()}
                                   + sims.port_options());
        // The fourth port's refusal, as the other three succeed.
        QCOMPARE(run.exit_code, 13);
        QVERIFY(test_image::read(m_dir.filePath("b1.bin")) == adapter);
        QVERIFY(test_image::read(m_dir.filePath("b2.bin")) == io_module);
        QVERIFY(test_image::read(m_dir.filePath("b3.bin")) == io_module);
        // The image packets are 04 03 messages. With no 04 message at all, nothing of an image
        // reached the refused module.
        QCOMPARE(sims.at(3).received("04").size(), 0);
        const QJsonArray rows = json_array(run.out);
        QCOMPARE(rows.size(), 4);
        // In port order: three modules now run an image, and the refused one is still where it
        // started.
        const QStringList states{"new_image", "new_image", "new_image", "boot_loader"};
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows.at(i).toObject().value("module_state").toString(), states.at(i));
        QVERIFY2(rows.at(3).toObject().value("result_text").toString().contains(QStringLiteral("型号未知")),
                 qPrintable(run.out));
        // The log records the model the boot loaders told or were remembered by.
        const ServiceLog::Reading reading = ServiceLog::read(log);
        // Port 1 told its model and port 2 was looked up. Both have to end up in the log, so that
        // a later command can use the entries in turn.
        QCOMPARE(entry_of(reading, sims.at(1).device()).value("model").toString(), QString("PX30-8TC"));
        QCOMPARE(entry_of(reading, sims.at(2).device()).value("model").toString(), QString("PX30-8TC"));
    }

    // Each port's success needs the module running the image after its
    // reboot, as for a single update.
    void update_of_several_ports_waits_for_the_new_firmware()
    {
        const QByteArray image = test_image::make(4000);
        SimRow sims;
        sims.add();
        // This module takes the whole image but does not leave its boot loader. A command that
        // trusted the transfer alone would report a success here.
        sims.add({"--stay-in-boot"});
        QVERIFY(sims.start());
        const QString log = log_path("verified");
        const CliRun run = run_cli(QStringList{"update", "--force", "--answer-timeout", "300", "--service-log", log} +
                                   sims.port_options() + QStringList{test_image::write_in(m_dir, "verified.bin", image)});
        // The first port's 0 does not hide the second port's 15.
        QCOMPARE(run.exit_code, 15);
        const ServiceLog::Reading reading = ServiceLog::read(log);
        QCOMPARE(reading.entries.size(), 2);
        QCOMPARE(entry_of(reading, sims.at(0).device()).value("result").toInt(), 0);
        const QJsonObject held = entry_of(reading, sims.at(1).device());
        QCOMPARE(held.value("result").toInt(), 15);
        QCOMPARE(held.value("result_text").toString(), QStringLiteral("新固件未运行!"));
        // The version it was to run, and that it waits in its boot loader.
        QVERIFY(held.value("after").toObject().value("version").toString().startsWith("APP.PX30"));
        QCOMPARE(held.value("module_state").toString(), QStringLiteral("boot_loader"));
        QCOMPARE(entry_of(reading, sims.at(0).device()).value("module_state").toString(), QStringLiteral("new_image"));
        QVERIFY(run.out.contains(QStringLiteral("新固件未运行!")));
        QVERIFY(run.err.contains(QStringLiteral("模块停留在引导程序中，请用该型号的固件重新升级")));
    }

    // A signal stops every port's update at its next safe point: each port
    // says what its module runs, each is logged, and the command exits with
    // 128 + the signal. Here both modules are in their packets.
    void signal_stops_every_port()
    {
        // Paced so that the transfer lasts long enough to be interrupted. 300 packets of 64 bytes
        // are 19200 bytes, which at 115200 baud and ten bits a byte take at least 1.6 s.
        SimRow sims;
        sims.add({"--baud", "115200"});
        sims.add({"--baud", "115200"});
        QVERIFY(sims.start());
        const QString log = log_path("signalled");
        QProcess process;
        process.start(cli_program(), QStringList{"update", "--answer-timeout", "300", "--json", "--service-log", log}
                                         + sims.port_options()
                                         + QStringList{test_image::write_in(m_dir, "signalled.bin", test_image::make(64 * 300))});
        // Both modules must have taken five packets before the signal goes out. Otherwise one port
        // could still be in an earlier step and end in another state.
        QVERIFY(sims.at(0).wait_for_log("in 04 03", 20000, 5));
        QVERIFY(sims.at(1).wait_for_log("in 04 03", 20000, 5));
        ::kill(pid_t(process.processId()), SIGINT);
        const CliRun run = finish(process, 30000);
        // 128 + 2, the number of SIGINT.
        QCOMPARE(run.exit_code, 130);
        // The last line is taken as the document, so progress lines before it do no harm.
        const QJsonArray table = json_array(run.out.split('\n', Qt::SkipEmptyParts).last());
        QCOMPARE(table.size(), 2);
        for (const QJsonValue &row : table) {
            QCOMPARE(row.toObject().value("module_state").toString(), QStringLiteral("boot_loader"));
            QCOMPARE(row.toObject().value("result").toInt(), 130);
        }
        const ServiceLog::Reading reading = ServiceLog::read(log);
        QCOMPARE(reading.entries.size(), 2);
        for (int i = 0; i < 2; ++i) {
            // Both entries are expected to say the same, so the order in which the ports ended
            // does not matter here.
            QCOMPARE(reading.entries.at(i).value("module_state").toString(), QStringLiteral("boot_loader"));
            // Stopped halfway: the rest of the image was never sent.
            QVERIFY(sims.at(i).received("04 03").size() < 300);
        }
    }

    // Ctrl-C twice, the second 0.2 s after the first: the waits end at once,
    // yet every port says what its module runs, every port is logged and the
    // JSON document is whole. The modules are mid-way: five in their packets,
    // or each waiting for a request it dropped.
    void second_sigint_loses_no_port_data()
    {
        // "mid_way" is the text each simulator must have logged before the first signal. The word
        // IMAGE in a command is a placeholder that the test replaces with a real path.
        QTest::addColumn<int>("ports");
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("mid_way");
        // With every second request dropped, the program soon sits waiting for an answer that does
        // not come. That wait is what the signals have to cut short.
        const QStringList dropping{"--drop-every", "2"};
        // Five ports in the middle of their packets. Pacing is used instead of dropped requests,
        // so the signal falls within the transfer.
        QTest::newRow("update") << 5 << QStringList{"--baud", "115200"} << QStringList{"update", "IMAGE"} << "in 04 03";
        QTest::newRow("restart") << 3 << dropping << QStringList{"restart"} << "drop";
        QTest::newRow("config set") << 3 << dropping << QStringList{"config", "set", "--keep-time", "900"} << "drop";
        // One port, whose result is printed as a single object rather than an array.
        QTest::newRow("calibrate") << 1 << QStringList{"--model", "PX30-8TC", "--drop-every", "2"}
                                   << QStringList{"calibrate"} << "drop";
    }

    void second_sigint_loses_no_port()
    {
        QFETCH(int, ports);
        QFETCH(QStringList, sim);
        QFETCH(QStringList, command);
        QFETCH(QString, mid_way);
        SimRow sims;
        for (int i = 0; i < ports; ++i)
            sims.add(sim);
        QVERIFY(sims.start());
        // The row's name goes into the file name, so each row gets a fresh log. "config set" gives
        // twice-config-set.jsonl.
        const QString log = m_dir.filePath(QStringLiteral("twice-%1.jsonl").arg(QTest::currentDataTag()).replace(' ', '-'));
        // Changes the update row alone, as no other command contains the placeholder. 400 packets
        // leave plenty to send when the signal comes.
        command.replaceInStrings("IMAGE", test_image::write_in(m_dir, "twice.bin", test_image::make(64 * 400)));
        QProcess process;
        // 20 s is twice the limit checked below, so a single wait that is not cut short makes the
        // test fail.
        process.start(cli_program(), command + QStringList{"--answer-timeout", "20000", "--json", "--service-log", log}
                                         + sims.port_options());
        QVERIFY(process.waitForStarted());
        // Kept for the second signal. processId() gives 0 once QProcess has noticed the end, and
        // kill() with 0 would signal the test's own process group.
        const qint64 pid = process.processId();
        for (int i = 0; i < ports; ++i)
            QVERIFY(sims.at(i).wait_for_log(mid_way, 20000));
        // Had the command ended already, the signals would prove nothing. Its error output then
        // says why.
        QVERIFY2(process.state() == QProcess::Running, process.readAllStandardError().constData());
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(pid), SIGINT);
        // Without the event loop, which would take the process's end as it comes.
        QThread::msleep(200);
        ::kill(pid_t(pid), SIGINT);
        const CliRun run = finish(process, 15000);
        QVERIFY2(run.exit_code == 130, qPrintable(QString::number(run.exit_code) + run.err));
        // Nothing waited out its 20 s.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        // A second line would mean a document cut off or printed twice.
        QCOMPARE(lines.size(), 1);
        const QJsonDocument document = QJsonDocument::fromJson(lines.first().toUtf8());
        // A single port gives an object and several give an array. Wrapping the object lets the
        // same checks serve both.
        const QJsonArray rows = document.isArray() ? document.array() : QJsonArray{document.object()};
        QCOMPARE(rows.size(), ports);
        const ServiceLog::Reading reading = ServiceLog::read(log);
        QCOMPARE(reading.entries.size(), ports);
        for (int i = 0; i < ports; ++i) {
            const QJsonObject entry = entry_of(reading, sims.at(i).device());
            QCOMPARE(entry.value("result").toInt(), 130);
            // An interrupted update can leave a module in its boot loader, so its entry has to
            // name a state. The other commands are not held to this.
            if (command.first() == "update")
                QVERIFY2(!entry.value("module_state").toString().isEmpty(), qPrintable(run.err));
        }
        // The two wordings are counted together, and at least one message a port is needed.
        // Updates are exempt, as their ports are checked through module_state above.
        QVERIFY2(run.err.count("stopped by a signal") + run.err.count(QStringLiteral("升级被中断")) >= ports
                     || command.first() == "update",
                 qPrintable(run.err));
    }

    // Ports with long names (as under /dev/serial/by-id) on an 80-column
    // terminal: no line is wider than the terminal, the names are shortened
    // in the middle, the closing table has RESULT beside the port; a
    // terminal that cannot move its cursor (TERM=dumb) gets no cursor
    // movement at all.
    void display_fits_the_terminal_data()
    {
        QTest::addColumn<QString>("term");
        QTest::newRow("xterm") << "xterm";
        QTest::newRow("dumb") << "dumb";
    }

    void display_fits_the_terminal()
    {
        QFETCH(QString, term);
        // 53 characters, and 60 with "a-xterm" added, before the directory is even counted. Beside
        // such a path the other columns could not fit into 80, so the program has to shorten it.
        const QString long_name = "usb-Orvane_RS485_Adapter_0123456789ABCDEF-if00-port0-";
        SimRow sims;
        // The two names differ near their end, as real by-id names often do. The terminal type is
        // part of the name because both rows create their links in the same directory.
        sims.add({"--link", m_dir.filePath(long_name + "a-" + term)});
        sims.add({"--link", m_dir.filePath(long_name + "b-" + term)});
        QVERIFY(sims.start());
        const QString image = test_image::write_in(m_dir, "terminal.bin", test_image::make(64 * 100));
        // Stays -1 if the terminal could not be set up, and the comparison with 0 then fails.
        int exit_code = -1;
        const QByteArray shown =
            run_on_terminal({"update", "--no-service-log", "--port", m_dir.filePath(long_name + "a-" + term), "--port",
                             m_dir.filePath(long_name + "b-" + term), image},
                            80, term, exit_code);
        QCOMPARE(exit_code, 0);
        // Looks at the raw bytes, because screen_lines() would have taken the sequences out.
        if (term == "dumb")
            QVERIFY2(!shown.contains('\x1b'), shown.constData());
        const QStringList lines = screen_lines(shown);
        // At most 79 columns, one fewer than the terminal has. A redraw that moves up by a number
        // of lines would go wrong if one of them had wrapped into two.
        for (const QString &line : lines)
            QVERIFY2(columns(line) < 80, qPrintable(line));
        // indexOf() with an expression needs the whole line to match, hence the ".*" at the end.
        const int header = lines.indexOf(QRegularExpression("^PORT +RESULT +IDENTITY.*"));
        QVERIFY2(header >= 0, shown.constData());
        // value() gives an empty string if the table has no row after the header, so the check
        // fails with a message instead of stopping the program. The ellipsis is the mark of a
        // shortened name.
        QVERIFY2(lines.value(header + 1).contains(QStringLiteral("\u2026")) &&
                     lines.value(header + 1).contains(QStringLiteral(" 升级成功")),
                 qPrintable(lines.value(header + 1)));
    }

    // The multi-port form names a new attempt as the single-port form does.
    void attempts_shown_for_each_port()
    {
        SimRow sims;
        // Refuses every time, so the port goes through its attempts and still fails, while the
        // second port succeeds at once.
        sims.add({"--refuse-every", "1"});
        sims.add();
        QVERIFY(sims.start());
        const CliRun run = run_cli(QStringList{"update", "--no-service-log", "--answer-timeout", "200"}
                                   + sims.port_options()
                                   + QStringList{test_image::write_in(m_dir, "attempts.bin", test_image::make(4000))});
        QCOMPARE(run.exit_code, 7);
        QVERIFY2(run.out.contains(QRegularExpression(QRegularExpression::escape(sims.at(0).device())
                                                     + " +.*\\(attempt 2 of 3\\)")),
                 qPrintable(run.out));
        // The healthy port must not pick up the attempt text of its neighbour, since both write
        // their lines into the same output.
        QVERIFY(!run.out.contains(QRegularExpression(QRegularExpression::escape(sims.at(1).device()) + " +.*attempt")));
    }

    void update_table_as_json()
    {
        // The image fits the first module. The second is of another model and is refused with 13,
        // since the ports are named one by one and --force is not given.
        const QByteArray image = test_image::make(4000);
        SimRow sims;
        sims.add();
        sims.add({"--model", "PX30-8TC"});
        QVERIFY(sims.start());
        const CliRun run = run_cli(QStringList{"update", "--json", "--no-service-log"} + sims.port_options() +
                                   QStringList{test_image::write_in(m_dir, "json.bin", image)});
        QCOMPARE(run.exit_code, 13);
        const QString json = run.out.split('\n', Qt::SkipEmptyParts).last();
        const QJsonArray rows = json_array(json);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).toObject().value("result").toInt(), 0);
        QCOMPARE(rows.at(1).toObject().value("result").toInt(), 13);
        QCOMPARE(rows.at(1).toObject().value("model").toString(), QString("PX30-8TC"));
        // contains() is true for a null value as well. What counts is that the key is there, so
        // readers of the document can rely on it.
        for (const char *key : {"port", "identity", "model", "before", "after", "result", "result_text"})
            QVERIFY2(rows.at(0).toObject().contains(key), key);
        // The refusal comes before the transfer: the wrong module was sent no 04 message.
        QCOMPARE(sims.at(1).received("04").size(), 0);
    }

    // --all: the scan decides, and only modules of the image's model are written.
    void update_all_takes_modules_of_the_image_model()
    {
        const QByteArray image = test_image::make(4000);
        SimRow sims;
        sims.add({"--save-image", m_dir.filePath("all1.bin")});
        sims.add({"--model", "PX30-8TC"});
        sims.add({"--save-image", m_dir.filePath("all2.bin")});
        QVERIFY(sims.start());
        const CliRun run = run_cli(QStringList{"update", "--all", "--no-service-log"} + sims.port_options() +
                                   QStringList{test_image::write_in(m_dir, "all.bin", image)});
        // The same mismatch that ends in 13 for ports named without --all is no failure here,
        // because --all passes such modules over.
        QCOMPARE(run.exit_code, 0);
        QVERIFY(test_image::read(m_dir.filePath("all1.bin")) == image);
        QVERIFY(test_image::read(m_dir.filePath("all2.bin")) == image);
        // The module of the other model was sent nothing of the image.
        QCOMPARE(sims.at(1).received("04").size(), 0);
        // Named once, as skipped, and not in the table.
        QCOMPARE(run.out.count(sims.at(1).device()), 1);
        QVERIFY(run.out.contains("skipped " + sims.at(1).device()));
    }

    // With --json the ports --all leaves out are rows of the document too,
    // marked skipped, saying why and what their modules run.
    void update_all_json_names_the_skipped_ports()
    {
        SimRow sims;
        sims.add();
        sims.add({"--model", "PX30-8TC"});
        // A boot loader that tells no model, and no log remembers it.
        sims.add({"--stay-in-boot", "--boot-no-model"});
        QVERIFY(sims.start());
        const QString image = test_image::write_in(m_dir, "all-json.bin", test_image::make(4000));
        const CliRun run = run_cli(QStringList{"update", "--all", "--json", "--no-service-log"} + sims.port_options()
                                   + QStringList{image});
        QCOMPARE(run.exit_code, 0);
        const QJsonArray rows = json_array(run.out);
        // Keeps the last row that is not skipped; one is expected. Skipped rows are found by their
        // port, so the test does not depend on where they stand in the document.
        QJsonObject served;
        QHash<QString, QJsonObject> skipped;
        for (const QJsonValue &value : rows) {
            const QJsonObject row = value.toObject();
            if (row.value("skipped").toBool())
                skipped.insert(row.value("port").toString(), row);
            else
                served = row;
        }
        QCOMPARE(served.value("port").toString(), sims.at(0).device());
        QCOMPARE(served.value("result").toInt(), 0);
        const QJsonObject other_model = skipped.value(sims.at(1).device());
        QCOMPARE(other_model.value("model").toString(), QStringLiteral("PX30-8TC"));
        // The module was left alone and still runs the application it had before.
        QCOMPARE(other_model.value("module_state").toString(), QStringLiteral("earlier_application"));
        QVERIFY(other_model.value("result_text").toString().startsWith("skipped: "));
        const QJsonObject in_boot = skipped.value(sims.at(2).device());
        QCOMPARE(in_boot.value("module_state").toString(), QStringLiteral("boot_loader"));
        QVERIFY(in_boot.value("result_text").toString().contains("boot loader"));
    }

    // Three modules and two ports with nothing behind them: every row says
    // what is there, and a silent port is asked only twice.
    void scan_modules_and_empty_ports()
    {
        SimRow sims;
        sims.add();
        sims.add({"--model", "PX30-8TC"});
        sims.add({"--stay-in-boot"});
        sims.add({"--silent"});
        QVERIFY(sims.start());
        // Nothing creates this path, so opening it fails. That is a different problem from a port
        // that opens but stays silent.
        const QString absent = m_dir.filePath("no-such-port");
        const CliRun run = run_cli(QStringList{"scan", "--json"} + sims.port_options() + QStringList{"--port", absent});
        // Ports with problems are findings of the scan and not failures of the command.
        QCOMPARE(run.exit_code, 0);
        const QJsonArray rows = json_array(run.out);
        QVERIFY(rows.size() >= 5);  // the system's own ports may follow
        const QJsonObject adapter = rows.at(0).toObject();
        QCOMPARE(adapter.value("port").toString(), sims.at(0).device());
        QCOMPARE(adapter.value("identity").toString(), QString("0A-1B-2C-3D-4E-5F-60-71-82-93-A4-B5"));
        QCOMPARE(adapter.value("model").toString(), QString("PX30-RTU-MT"));
        QCOMPARE(adapter.value("kind").toString(), QString("adapter"));
        QVERIFY(adapter.value("application_version").toString().startsWith("APP.PX30"));
        QVERIFY(adapter.value("boot_loader_version").toString().startsWith("KWQ.BOOT"));
        QCOMPARE(adapter.value("in_boot_loader").toBool(), false);
        // The key has to be there with a null value. A missing key gives an undefined value, for
        // which isNull() is false.
        QVERIFY(adapter.value("problem").isNull());
        QCOMPARE(rows.at(1).toObject().value("kind").toString(), QString("io module"));
        const QJsonObject held = rows.at(2).toObject();
        QCOMPARE(held.value("in_boot_loader").toBool(), true);
        QCOMPARE(held.value("model").toString(), QString("PX30-RTU-MT"));  // its boot loader tells it
        QCOMPARE(held.value("kind").toString(), QString("adapter"));
        QCOMPARE(rows.at(3).toObject().value("problem").toString(), QString("no answer"));
        QVERIFY(rows.at(3).toObject().value("identity").isNull());
        // The rows follow the order in which the ports were given, so the absent one comes fifth,
        // ahead of ports the system adds.
        QCOMPARE(rows.at(4).toObject().value("port").toString(), absent);
        QVERIFY(rows.at(4).toObject().value("problem").toString().startsWith("cannot open: "));
        // Two requests in total. More would make a scan over many empty ports slow, while a single
        // one would give up on one lost answer.
        QCOMPARE(sims.at(3).received("00 02").size(), 2);
    }

    void scan_text_rows()
    {
        SimRow sims;
        sims.add();
        QVERIFY(sims.start());
        const QString absent = m_dir.filePath("gone");
        const CliRun run = run_cli(QStringList{"scan"} + sims.port_options() + QStringList{"--port", absent});
        QCOMPARE(run.exit_code, 0);
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QVERIFY(lines.at(0).startsWith("PORT"));
        QVERIFY(lines.at(1).startsWith(sims.at(0).device()));
        QVERIFY(lines.at(1).contains("PX30-RTU-MT") && lines.at(1).contains("adapter"));
        QVERIFY(lines.at(2).startsWith(absent) && lines.at(2).contains("cannot open: "));
    }

    // Consecutive addresses in the order the ports are given.
    void config_set_ip_from()
    {
        SimRow sims;
        sims.add();
        sims.add();
        QVERIFY(sims.start());
        const QString log = log_path("ip-from");
        const CliRun run = run_cli(QStringList{"config", "set", "--ip-from", "192.168.1.20", "--service-log", log} +
                                   sims.port_options());
        QCOMPARE(run.exit_code, 0);
        QVERIFY(sims.at(0).received("0D 05 AA C0 A8 01 14").size() == 1);
        QVERIFY(sims.at(1).received("0D 05 AA C0 A8 01 15").size() == 1);
        const ServiceLog::Reading reading = ServiceLog::read(log);
        QCOMPARE(reading.entries.size(), 2);
        const QJsonObject second = entry_of(reading, sims.at(1).device());
        QCOMPARE(second.value("action").toString(), QString("config set"));
        // The address the simulator starts with. The old value has to be read from the module
        // before the new one is sent.
        QCOMPARE(second.value("before").toObject().value("ip").toString(), QString("192.168.1.100"));
        QCOMPARE(second.value("after").toObject().value("ip").toString(), QString("192.168.1.21"));
        QVERIFY(run.out.contains(sims.at(1).device() + ": IP地址: 192.168.1.21"));
    }

    // A range that passes .254 or leaves a subnet is refused before any
    // module is sent a change.
    void config_set_ip_from_refused_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("second_sim");
        QTest::addColumn<QString>("message");
        // The first port would get .254 and the second .255, which is no address for a module.
        QTest::newRow("passes .254") << QStringList{"--ip-from", "10.0.0.254"} << QStringList() << "pass .254";
        QTest::newRow("outside --mask") << QStringList{"--ip-from", "10.0.0.3", "--mask", "255.255.255.252"}
                                        << QStringList() << "outside the subnet";
        // The same range without --mask. The limit comes from the second module's own setting, so
        // the command has to read the modules before it can decide.
        QTest::newRow("outside the module's mask")
            << QStringList{"--ip-from", "10.0.0.3"} << QStringList{"--status", "mask=255.255.255.252"}
            << "outside the subnet";
        // Three numbers instead of four: the text itself is refused.
        QTest::newRow("no address") << QStringList{"--ip-from", "10.0.0"} << QStringList() << "four numbers";
    }

    void config_set_ip_from_refused()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, second_sim);
        QFETCH(QString, message);
        SimRow sims;
        sims.add();
        sims.add(second_sim);
        QVERIFY(sims.start());
        const QString log = log_path("refused");
        const CliRun run =
            run_cli(QStringList{"config", "set", "--service-log", log} + options + sims.port_options());
        QCOMPARE(run.exit_code, 64);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Both ports are checked, as a change sent to the first before the range was found bad
        // would leave the row half configured.
        QCOMPARE(sims.at(0).received("0D 05").size(), 0);
        QCOMPARE(sims.at(1).received("0D 05").size(), 0);
        // A refused command leaves no entry. The rows share this log, which works because it stays
        // empty throughout.
        QVERIFY(ServiceLog::read(log).entries.isEmpty());
    }

    void restart_several_ports()
    {
        SimRow sims;
        sims.add();
        sims.add();
        QVERIFY(sims.start());
        // Given last, so the two working ports come before it. It must neither stop them nor be
        // missing from the log.
        const QString absent = m_dir.filePath("unplugged");
        const QString log = log_path("restart");
        const CliRun run = run_cli(QStringList{"restart", "--service-log", log} + sims.port_options() +
                                   QStringList{"--port", absent});
        // The result of the port that could not be opened, and the one failure here.
        QCOMPARE(run.exit_code, 10);
        QCOMPARE(sims.at(0).received("0D 05 88").size(), 1);
        QCOMPARE(sims.at(1).received("0D 05 88").size(), 1);
        QVERIFY(run.out.contains(sims.at(0).device() + QStringLiteral(": 成功")));
        const ServiceLog::Reading reading = ServiceLog::read(log);
        // Three entries for three ports: the one that never opened is logged as well.
        QCOMPARE(reading.entries.size(), 3);
        QCOMPARE(entry_of(reading, absent).value("result").toInt(), 10);
        QCOMPARE(entry_of(reading, sims.at(0).device()).value("action").toString(), QString("restart"));
    }

    void config_restore_several_ports()
    {
        SimRow sims;
        sims.add();
        // The simulator answers the parameter message with a failure, while the first module
        // accepts it. The command then ends with 14.
        sims.add({"--param-result", "0x00"});
        QVERIFY(sims.start());
        const CliRun run =
            run_cli(QStringList{"config", "restore", "--service-log", log_path("restore")} + sims.port_options());
        QCOMPARE(run.exit_code, 14);
        // Each module is asked once. The refusal does not make the program send the request again.
        QCOMPARE(sims.at(0).received("0D 05 55").size(), 1);
        QCOMPARE(sims.at(1).received("0D 05 55").size(), 1);
        const ServiceLog::Reading reading = ServiceLog::read(log_path("restore"));
        QCOMPARE(reading.entries.size(), 2);
        QCOMPARE(entry_of(reading, sims.at(0).device()).value("action").toString(), QString("config restore"));
        QCOMPARE(entry_of(reading, sims.at(1).device()).value("result_text").toString(),
                 QStringLiteral("配置失败,请重试!"));
    }

    void port_given_twice_refused_data()
    {
        QTest::addColumn<QStringList>("command");
        // The test creates no image.bin. The message still has to be about the port, so the
        // duplicate must be noticed first.
        QTest::newRow("update") << QStringList{"update", "image.bin"};
        QTest::newRow("restart") << QStringList{"restart"};
        QTest::newRow("config set") << QStringList{"config", "set", "--keep-time", "100"};
    }

    void port_given_twice_refused()
    {
        QFETCH(QStringList, command);
        ModSim sim;
        QVERIFY(sim.start());
        const CliRun run = run_cli(command + QStringList{"--port", sim.device(), "--port", sim.device()});
        QCOMPARE(run.exit_code, 64);
        QVERIFY2(run.err.contains("given twice"), qPrintable(run.err));
        // The simulator logged no incoming message, so the command was refused before anything
        // went out on the port.
        QCOMPARE(sim.log_lines("in").size(), 0);
    }

    void service_log_default_place_and_opt_out()
    {
        QTemporaryDir state;
        ModSim sim;
        QVERIFY(sim.start());
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the default place into an empty temporary directory. The count below then starts
        // from zero, and the log of the user running the tests is left alone.
        env.insert("XDG_STATE_HOME", state.path());
        process.setProcessEnvironment(env);
        process.start(cli_program(), {"restart", "--port", sim.device()});
        QCOMPARE(finish(process).exit_code, 0);
        // The same process object keeps its environment, so without the option this run would add
        // a second entry to the same log.
        process.start(cli_program(), {"restart", "--no-service-log", "--port", sim.device()});
        QCOMPARE(finish(process).exit_code, 0);
        QCOMPARE(ServiceLog::read(state.filePath("orvanetools/service.jsonl")).entries.size(), 1);
    }

    // A log that cannot be written warns once and fails nothing.
    void unwritable_service_log()
    {
        ModSim sim;
        QVERIFY(sim.start());
        // A plain file stands where the log's directory should be. This fails for root as well,
        // which taking away write permission would not.
        const QString blocker = m_dir.filePath("plain-file");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file just has to exist; it stays empty.
        file.close();
        const CliRun run = run_cli({"restart", "--service-log", blocker + "/log.jsonl", "--port", sim.device()});
        // The restart itself worked, and the exit status speaks of that alone.
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.err.count("cannot be written"), 1);
    }

    void calibration_is_logged()
    {
        // A short calibration, so the test need not wait long for the closing result.
        ModSim sim({"--model", "PX30-8TC", "--calibration-time", "1"});
        QVERIFY(sim.start());
        const QString log = log_path("calibrate");
        const CliRun run = run_cli({"calibrate", "--port", sim.device(), "--service-log", log});
        QCOMPARE(run.exit_code, 0);
        const ServiceLog::Reading reading = ServiceLog::read(log);
        QCOMPARE(reading.entries.size(), 1);
        QCOMPARE(reading.entries.at(0).value("action").toString(), QString("calibrate"));
        QCOMPARE(reading.entries.at(0).value("model").toString(), QString("PX30-8TC"));
        QCOMPARE(reading.entries.at(0).value("result_text").toString(), QStringLiteral("校准完成!"));
    }

    void history_skips_damaged_lines_and_filters()
    {
        const QString log = log_path("history");
        ServiceLogEntry first;
        first.port = "/dev/ttyUSB0";
        first.identity = "00-00-00-00-00-00-00-00-00-00-00-01";
        first.action = "restart";
        first.result = 0;
        first.result_text = QStringLiteral("成功");
        // Copies the port and result of the first entry. The identity is what the filter below
        // tells the two apart by.
        ServiceLogEntry second = first;
        second.identity = "00-00-00-00-00-00-00-00-00-00-00-02";
        second.action = "update";
        second.before = QJsonObject{{"version", "APP V1"}};
        second.after = QJsonObject{{"version", "APP V2"}};
        // Both entries carry the same time, so sorting by time alone could not settle their order.
        const QDateTime now = QDateTime::currentDateTime();
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ServiceLog::line(first, now, "orvanetools") + "\n{broken\n" + ServiceLog::line(second, now, "x") +
                   "\n");
        file.close();

        CliRun run = run_cli({"history", "--service-log", log});
        QCOMPARE(run.exit_code, 0);
        QVERIFY2(run.err.contains("line 2 skipped"), qPrintable(run.err));
        // Two lines an entry, newest last.
        QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines.at(0).contains("restart"));
        QVERIFY2(lines.at(3).contains(QStringLiteral("V1\u2192V2")), qPrintable(lines.at(3)));

        // The damaged line is still in the log. Its warning goes to stderr, as json_array() would
        // give no rows if it were mixed into the document.
        run = run_cli({"history", "--service-log", log, "--json", "--identity", "00-00-00-00-00-00-00-00-00-00-00-02"});
        QCOMPARE(run.exit_code, 0);
        const QJsonArray rows = json_array(run.out);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).toObject().value("action").toString(), QString("update"));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The include after it brings in
// the moc code for the class, which is needed here because Q_OBJECT is used in a source file and
// not in a header.
QTEST_GUILESS_MAIN(TestCliMany)
#include "tst_cli_many.moc"
