#include "CliProcess.h"
#include "ModSim.h"
#include "TestImage.h"
#include "HostileFiles.h"

#include <OrvaneVersion.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstdio>
#include <QTemporaryDir>
#include <QtTest>

class TestCli : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void help_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("overview") << QStringList{"--help"} << "identify";
        QTest::newRow("identify") << QStringList{"identify", "--help"} << "--port";
        QTest::newRow("update") << QStringList{"update", "--help"} << "--force";
    }

    void help()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        const CliRun run = run_cli(arguments);
        QCOMPARE(run.exit_code, 0);
        QVERIFY2(run.out.contains(expected), qPrintable(run.out));
        QVERIFY(run.out.contains("Exit status:"));
        QVERIFY(run.out.contains(QStringLiteral("13  当前固件不匹配! (the image is for another model")));
    }

    void version_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("long") << "--version";
        QTest::newRow("short") << "-v";
    }

    void version()
    {
        QFETCH(QString, option);
        const CliRun run = run_cli({option});
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.out, QStringLiteral("orvanetools-cli %1\n").arg(QLatin1String(orvane_version)));
    }

    // Every exit status with its code's one text, in the interface's language.
    void help_lists_every_exit_status_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("texts");  // of the statuses 0 to 15, then 64
        QTest::newRow("zh") << "zh"
                            << QStringList{"成功", "获取MAC标签失败", "BIN文件大小异常", "BIN文件打开异常",
                                           "BIN文件未知", "进入升级模式失败", "开始升级失败", "发送升级包数据失败",
                                           "结束升级失败", "版本查询未响应", "通讯口打开异常!", "通讯口异常!",
                                           "模块未响应", "当前固件不匹配!", "配置失败,请重试!", "新固件未运行!",
                                           "命令行有误，未发送任何内容"};
        QTest::newRow("en") << "en"
                            << QStringList{"Success",
                                           "Reading the module identity failed",
                                           "BIN file size error",
                                           "BIN file cannot be opened",
                                           "Unknown BIN file",
                                           "Entering update mode failed",
                                           "Starting the update failed",
                                           "Sending update packets failed",
                                           "Ending the update failed",
                                           "Version query unanswered",
                                           "Serial port cannot be opened!",
                                           "Serial port error!",
                                           "The module did not answer",
                                           "The firmware does not match this module!",
                                           "Configuration failed, please try again!",
                                           "The new firmware is not running!",
                                           "Bad command line; nothing was sent"};
    }

    void help_lists_every_exit_status()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, texts);
        const CliRun run = run_cli({"--lang", language, "--help"});
        QCOMPARE(run.exit_code, 0);
        QList<int> statuses;
        for (int code = 0; code <= 15; ++code)
            statuses << code;
        statuses << 64;
        for (int i = 0; i < statuses.size(); ++i) {
            const QString line = QStringLiteral("  %1%2 (").arg(statuses.at(i), -4).arg(texts.at(i));
            QVERIFY2(run.out.contains(line), qPrintable(line + '\n' + run.out));
        }
        QVERIFY(run.out.contains(language == "zh" ? QStringLiteral("  2   BIN文件大小异常 (image file missing)")
                                                  : QStringLiteral("  2   BIN file size error (image file missing)")));
    }

    void bad_command_line_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"flash"};
        QTest::newRow("unknown option") << QStringList{"identify", "--port", "x", "--speed", "1"};
        QTest::newRow("identify without port") << QStringList{"identify"};
        QTest::newRow("update without image") << QStringList{"update", "--port", "x"};
        QTest::newRow("update with no jobs") << QStringList{"update", "--port", "x", "--jobs", "0", "a.bin"};
        QTest::newRow("scan only, no port") << QStringList{"scan", "--only"};
        QTest::newRow("one server port under two schemes")
            << QStringList{"restart", "--port", "tcp://127.0.0.1:9", "--port", "rfc2217://127.0.0.1:9"};
        QTest::newRow("config load without file") << QStringList{"config", "load", "--port", "x"};
        QTest::newRow("dry run of config show") << QStringList{"config", "show", "--port", "x", "--dry-run"};
        QTest::newRow("bad timeout") << QStringList{"identify", "--port", "x", "--answer-timeout", "soon"};
        // Commands of one port never pick one of two.
        QTest::newRow("identify with two ports") << QStringList{"identify", "--port", "x", "--port", "y"};
        QTest::newRow("status with two ports") << QStringList{"status", "--port", "x", "--port", "y"};
        QTest::newRow("config show with two ports") << QStringList{"config", "show", "--port", "x", "--port", "y"};
        QTest::newRow("calibrate with two ports") << QStringList{"calibrate", "--port", "x", "--port", "x"};
    }

    void bad_command_line()
    {
        QFETCH(QStringList, arguments);
        const CliRun run = run_cli(arguments);
        QCOMPARE(run.exit_code, 64);
        QVERIFY(!run.err.isEmpty() || arguments.isEmpty());
    }

    // A module held in its boot loader answers the version query from
    // there: that block is no application's. Its model is the one it tells,
    // as scan shows it, or unknown when it does not know the question.
    void identify_data()
    {
        QTest::addColumn<QStringList>("mode");
        QTest::addColumn<QStringList>("expected");
        const QString boot = QStringLiteral("KWQ.BOOT.PX30 V0.9.0 2025-06-01 HW1.0 BL-PX30");
        QTest::newRow("application") << QStringList{} << QStringList{"identity: A0-A1-A2-A3-A4-A5-A6-A7-A8-A9-AA-AB",
                                                                 "model: PX30-8TC",
                                                                 "application: APP.PX30 V1.0.0 2026-01-01 HW1.0 QH-PX30",
                                                                 "boot loader: " + boot};
        QTest::newRow("boot loader") << QStringList{"--start-in-boot"}
                                     << QStringList{"identity: A0-A1-A2-A3-A4-A5-A6-A7-A8-A9-AA-AB",
                                                    "model: PX30-8TC",
                                                    "boot loader (no application): " + boot, "boot loader: " + boot};
        QTest::newRow("boot loader telling no model")
            << QStringList{"--start-in-boot", "--boot-no-model"}
            << QStringList{"identity: A0-A1-A2-A3-A4-A5-A6-A7-A8-A9-AA-AB",
                           "model: unknown (the boot loader does not tell it)",
                           "boot loader (no application): " + boot, "boot loader: " + boot};
    }

    void identify()
    {
        QFETCH(QStringList, mode);
        QFETCH(QStringList, expected);
        ModSim sim(QStringList{"--model", "PX30-8TC", "--identity", "A0A1A2A3A4A5A6A7A8A9AAAB"} + mode);
        QVERIFY(sim.start());
        const CliRun run = run_cli({"identify", "--port", sim.device(), "--answer-timeout", "300"});
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.out.split('\n', Qt::SkipEmptyParts), expected);
    }

    // A port where nothing answers is told after the first question's quick
    // asks, as a scan tells it, with where to look; the full waits (ten,
    // and the last ask) go to a module still powering up, or to one asked
    // with an answer time shorter than the quick one.
    void module_never_answers_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("asks");
        QTest::newRow("identify") << QStringList{"identify"} << QStringList{} << 2;
        QTest::newRow("status") << QStringList{"status"} << QStringList{} << 2;
        QTest::newRow("calibrate") << QStringList{"calibrate"} << QStringList{} << 2;
        QTest::newRow("config show") << QStringList{"config", "show"} << QStringList{} << 2;
        QTest::newRow("powering up") << QStringList{"identify"} << QStringList{"--slow-start", "--answer-timeout", "100"}
                                     << 11;
        QTest::newRow("short answer time") << QStringList{"identify"} << QStringList{"--answer-timeout", "50"} << 11;
    }

    void module_never_answers()
    {
        QFETCH(QStringList, command);
        QFETCH(QStringList, options);
        QFETCH(int, asks);
        ModSim sim({"--silent"});
        QVERIFY(sim.start());
        const CliRun run = run_cli(command + options + QStringList{"--lang", "zh", "--port", sim.device()});
        QCOMPARE(run.exit_code, 1);
        QCOMPARE(run.err.split('\n', Qt::SkipEmptyParts),
                 QStringList({QStringLiteral("nothing answers on %1 (获取MAC标签失败)").arg(sim.device()),
                              QStringLiteral("请检查串口、接线和模块电源")}));
        QVERIFY(sim.wait_for_log("in 00 02", 2000, asks));
        QCOMPARE(sim.log_lines("in 00 02").size(), asks);
    }

    void port_cannot_be_opened()
    {
        const CliRun run = run_cli({"identify", "--port", m_dir.filePath("no-such-port")});
        QCOMPARE(run.exit_code, 10);
        QVERIFY2(run.err.contains("serial port open faild"), qPrintable(run.err));
    }

    void update_writes_image()
    {
        QTemporaryDir dir;
        const QString saved = dir.filePath("saved.bin");
        ModSim sim({"--save-image", saved});
        QVERIFY(sim.start());
        const QByteArray image = test_image::make(50000);
        const CliRun run = run_cli({"update", "--port", sim.device(), test_image::write_in(m_dir, "good.bin", image)});
        QCOMPARE(run.exit_code, 0);
        QVERIFY2(run.out.contains(QStringLiteral("升级成功")), qPrintable(run.out + run.err));
        // Output is no terminal here: plain progress lines.
        QVERIFY(run.out.contains("progress 0%\n"));
        // Finished only once the module runs the image, after the last packet.
        QVERIFY(run.out.contains("progress 100%\n"));
        QVERIFY(run.out.endsWith(QStringLiteral("升级成功\n")));
        QVERIFY(run.out.indexOf("progress 100%") < run.out.indexOf(QStringLiteral("升级成功")));
        QVERIFY(test_image::read(saved) == image);
        // The version asked after the reboot is the image's.
        const QStringList version_answers = sim.log_lines("out 01 41 50 50 2E 50 58 33 30");
        QVERIFY(!version_answers.isEmpty());
        QVERIFY(version_answers.last().contains("56 31 2E 31 2E 30"));  // "V1.1.0"
    }

    // A module that takes its time to check and commit the image: the end
    // step waits for it, and the image is written once.
    void update_slow_end_step()
    {
        QTemporaryDir dir;
        const QString saved = dir.filePath("saved.bin");
        ModSim sim({"--end-delay", "2", "--save-image", saved});
        QVERIFY(sim.start());
        const QByteArray image = test_image::make(5000);
        const CliRun run = run_cli({"update", "--port", sim.device(), test_image::write_in(m_dir, "slow.bin", image)});
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(sim.log_lines("in 04 01").size(), 1);
        QCOMPARE(sim.log_lines("note image verified").size(), 1);
        QVERIFY(test_image::read(saved) == image);
    }

    // The image names another model: refused, nothing of it is sent, unless
    // --force is given.
    void update_other_model_data()
    {
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("exit_code");
        QTest::newRow("refused") << false << 13;
        QTest::newRow("forced") << true << 0;
    }

    void update_other_model()
    {
        QFETCH(bool, force);
        QFETCH(int, exit_code);
        QTemporaryDir dir;
        const QString saved = dir.filePath("saved.bin");
        ModSim sim({"--save-image", saved});
        QVERIFY(sim.start());
        const QByteArray image = test_image::make(5000, "PX30-8TC");
        QStringList arguments{"update", "--port", sim.device(), test_image::write_in(m_dir, "other.bin", image)};
        if (force)
            arguments.append("--force");
        const CliRun run = run_cli(arguments);
        QCOMPARE(run.exit_code, exit_code);
        if (force) {
            QVERIFY(test_image::read(saved) == image);
        } else {
            QVERIFY2(run.err.contains(QStringLiteral("当前固件不匹配!")), qPrintable(run.err));
            QVERIFY(run.err.contains("PX30-8TC"));
            QCOMPARE(sim.log_lines("in 04").size(), 0);
        }
    }

    // A module held in its boot loader is updated by its model like any
    // other: the one it tells, else the one the service log remembers of
    // its identity, else only with --force. One that stays in its boot
    // loader does not run the new firmware, and that is no success.
    void update_module_in_boot_loader_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QByteArray>("remembered");  // the log's model of the module, none when empty
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("state");
        const QStringList silent{"--start-in-boot", "--boot-no-model"};
        QTest::newRow("tells its model") << QStringList{"--start-in-boot"} << QByteArray() << false << 0 << "new_image";
        QTest::newRow("tells another model") << QStringList{"--start-in-boot", "--model", "PX30-8TC"} << QByteArray()
                                             << false << 13 << "boot_loader";
        QTest::newRow("tells none, none remembered") << silent << QByteArray() << false << 13 << "boot_loader";
        QTest::newRow("tells none, remembered") << silent << QByteArray("PX30-RTU-MT") << false << 0 << "new_image";
        QTest::newRow("tells none, remembered as another") << silent << QByteArray("PX30-8TC") << false << 13
                                                           << "boot_loader";
        QTest::newRow("tells none, forced") << silent << QByteArray() << true << 0 << "new_image";
        QTest::newRow("stays in the boot loader") << QStringList{"--stay-in-boot"} << QByteArray() << false << 15
                                                  << "boot_loader";
    }

    void update_module_in_boot_loader()
    {
        QFETCH(QStringList, faults);
        QFETCH(QByteArray, remembered);
        QFETCH(bool, force);
        QFETCH(int, exit_code);
        QFETCH(QString, state);
        QTemporaryDir dir;
        const QString saved = dir.filePath("saved.bin");
        const QString log = dir.filePath("service.jsonl");
        if (!remembered.isEmpty()) {
            // An earlier update of this module, and one of another.
            QFile file(log);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{\"identity\":\"0A-1B-2C-3D-4E-5F-60-71-82-93-A4-B5\",\"model\":\"" + remembered
                       + "\",\"action\":\"update\",\"result\":0}\n"
                         "{\"identity\":\"00-00-00-00-00-00-00-00-00-00-00-01\",\"model\":\"PX30-4AI\","
                         "\"action\":\"update\",\"result\":0}\n");
        }
        ModSim sim(faults + QStringList{"--save-image", saved});
        QVERIFY(sim.start());
        const QByteArray image = test_image::make(5000);
        QStringList arguments{"update", "--port", sim.device(), "--answer-timeout", "100", "--json",
                              "--service-log", log, test_image::write_in(m_dir, "boot-held.bin", image)};
        if (force)
            arguments.append("--force");
        const CliRun run = run_cli(arguments);
        QCOMPARE(run.exit_code, exit_code);
        const bool written = exit_code != 13;
        if (written)
            QVERIFY(test_image::read(saved) == image);
        else
            QCOMPARE(sim.log_lines("in 04").size(), 0);
        // A boot loader is asked its model once.
        QCOMPARE(sim.log_lines("in 0D 03").size(), 1);
        const QJsonArray rows = QJsonDocument::fromJson(run.out.toUtf8()).array();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).toObject().value("module_state").toString(), state);
        if (exit_code == 15) {
            QVERIFY2(run.err.contains(QStringLiteral("新固件未运行!")), qPrintable(run.err));
            QVERIFY(!run.out.contains(QStringLiteral("升级成功")));
        }
    }

    // Images that cannot be written are refused before the port is opened.
    void bad_image_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << "" << QByteArray() << 2 << QStringLiteral("BIN文件大小异常");
        QTest::newRow("boot loader") << "boot.bin"
                                     << test_image::make(5000, "PX30-RTU-MT", test_image::boot_loader_block()) << 4
                                     << QStringLiteral("BIN文件未知");
        QTest::newRow("truncated") << "short.bin" << test_image::make(5000).left(1000) << 4
                                   << QStringLiteral("BIN文件未知");
    }

    void bad_image()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, image);
        QFETCH(int, exit_code);
        QFETCH(QString, text);
        const QString path = name.isEmpty() ? m_dir.filePath("absent.bin") : test_image::write_in(m_dir, name, image);
        const CliRun run = run_cli({"update", "--port", m_dir.filePath("no-such-port"), path});
        QCOMPARE(run.exit_code, exit_code);
        QVERIFY2(run.err.contains(text), qPrintable(run.err));
    }

    // Files that are no image are refused before the port is touched: a FIFO
    // or a device would block or never end, and a file larger than any
    // module's flash is not read into memory; the message names its size.
    void image_that_is_no_file_data()
    {
        QTest::addColumn<hostile_files::Kind>("kind");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("text");
        QTest::newRow("fifo") << hostile_files::Fifo << qint64(0) << 3 << QStringLiteral("BIN文件打开异常");
        QTest::newRow("link to the zero device") << hostile_files::LinkToDevZero << qint64(0) << 3
                                           << QStringLiteral("BIN文件打开异常");
        QTest::newRow("64 MiB and a byte") << hostile_files::Sparse << (qint64(64) << 20) + 1 << 2
                                           << QStringLiteral("67108865");
        QTest::newRow("just under 2 GiB") << hostile_files::Sparse << (qint64(1) << 31) - 4097 << 2
                                          << QStringLiteral("2147479551");
        QTest::newRow("over 4 GiB") << hostile_files::Sparse << (qint64(1) << 32) + 64 << 2
                                    << QStringLiteral("4294967360");
    }

    void image_that_is_no_file()
    {
        QFETCH(hostile_files::Kind, kind);
        QFETCH(qint64, size);
        QFETCH(int, exit_code);
        QFETCH(QString, text);
        const QString path = m_dir.filePath(QStringLiteral("hostile-%1.bin").arg(QTest::currentDataTag()));
        QVERIFY(hostile_files::make(kind, path, test_image::make(2000), size));
        const CliRun run = run_cli({"update", "--port", m_dir.filePath("no-such-port"), path}, CliOptions::limit(20000));
        QCOMPARE(run.exit_code, exit_code);
        QVERIFY2(run.err.contains(text), qPrintable(run.err));
    }

    // File names are bytes: a name that is not valid UTF-8 (here Latin-1
    // "é") still names the image, which is written whole.
    void image_name_not_in_the_locale_encoding()
    {
        QTemporaryDir dir;
        const QString saved = dir.filePath("saved.bin");
        ModSim sim({"--save-image", saved});
        QVERIFY(sim.start());
        const QByteArray image = test_image::make(3000);
        const QByteArray raw_name = QFile::encodeName(m_dir.path()) + "/caf\xe9.bin";
        {
            QFile file;
            FILE *stream = std::fopen(raw_name.constData(), "wb");
            QVERIFY(stream);
            QVERIFY(file.open(stream, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
            QCOMPARE(file.write(image), qint64(image.size()));
        }
        // QProcess would encode the argument as text; the shell passes bytes.
        QProcess process;
        process.start("/bin/sh", {"-c", R"sh(exec "$0" update --port "$1" "$2/$(printf 'caf\351.bin')")sh",
                                  cli_program(), sim.device(), m_dir.path()});
        QVERIFY(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitCode(), 0);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        QVERIFY(test_image::read(saved) == image);
    }

    // The language of the texts: --lang wherever it stands, else English for
    // an English locale and the Chinese source texts for every other one.
    void language_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("english");
        QTest::newRow("C locale") << QStringList{} << "C.UTF-8" << false;
        QTest::newRow("POSIX locale") << QStringList{} << "POSIX" << false;
        QTest::newRow("Chinese locale") << QStringList{} << "zh_CN.UTF-8" << false;
        QTest::newRow("German locale, no catalogue") << QStringList{} << "de_DE.UTF-8" << false;
        QTest::newRow("English locale") << QStringList{} << "en_US.UTF-8" << true;
        QTest::newRow("British locale") << QStringList{} << "en_GB.UTF-8" << true;
        QTest::newRow("--lang en") << QStringList{"--lang", "en"} << "C.UTF-8" << true;
        QTest::newRow("--lang=en") << QStringList{"--lang=en"} << "zh_CN.UTF-8" << true;
        QTest::newRow("--lang zh over an English locale") << QStringList{"--lang", "zh"} << "en_US.UTF-8" << false;
    }

    void language()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, locale);
        QFETCH(bool, english);
        const CliRun run = run_cli(QStringList{"update", "--port", m_dir.filePath("no-such-port")} + options
                                       + QStringList{m_dir.filePath("absent.bin")},
                                   CliOptions::in_locale(locale));
        QCOMPARE(run.exit_code, 2);
        const QString expected = english ? QStringLiteral("BIN file size error") : QStringLiteral("BIN文件大小异常");
        QVERIFY2(run.err.contains(expected), qPrintable(run.err));
    }

    void bad_language()
    {
        const CliRun run = run_cli({"--lang", "fr", "--help"});
        QCOMPARE(run.exit_code, 64);
        QVERIFY2(run.err.contains("--lang takes zh or en"), qPrintable(run.err));
    }

    // A whole command in English on the terminal: the adapter's status captions and run time.
    void status_in_english()
    {
        ModSim sim({"--status", "run_time=90061"});
        QVERIFY(sim.start());
        const CliRun run = run_cli({"status", "--lang", "en", "--port", sim.device()});
        QCOMPARE(run.exit_code, 0);
        QVERIFY2(run.out.contains("Run time: 1 d 1 h 1 min 1 s"), qPrintable(run.out));
        QVERIFY2(run.out.contains("Misconfigured IO slots: None"), qPrintable(run.out));
        QVERIFY2(!run.out.contains(QStringLiteral("运行时间")), qPrintable(run.out));
    }

    void update_fails_in_module()
    {
        ModSim sim({"--no-confirm", "2"});
        QVERIFY(sim.start());
        const CliRun run = run_cli(
            {"update", "--port", sim.device(), "--answer-timeout", "30", test_image::write_in(m_dir, "good.bin", test_image::make(3000))});
        QCOMPARE(run.exit_code, 6);
        QVERIFY2(run.err.contains(QStringLiteral("开始升级失败")), qPrintable(run.err));
        QVERIFY(!run.out.contains(QStringLiteral("升级成功")));
    }

    // Texts from the module or the image reach the terminal with their
    // control characters shown, never as bytes a terminal would obey.
    void module_texts_are_shown_escaped_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("sim_args");
        QTest::addColumn<QString>("expected");
        const QString hostile = QStringLiteral("X\x1b]2;owned\x07\x1b[2JY");
        const QString shown = QStringLiteral("X\\x1b]2;owned\\x07\\x1b[2JY");
        QTest::newRow("model") << QStringList{"identify"} << QStringList{"--model", hostile} << "model: " + shown;
        QTest::newRow("version text")
            << QStringList{"identify"} << QStringList{"--app-version", hostile + ",V1,D,HW,QH"}
            << "application: " + shown + " V1 D HW QH";
        QTest::newRow("model of the wrong kind")
            << QStringList{"status"} << QStringList{"--model", hostile} << shown + " is not an adapter";
        QTest::newRow("model told before an update")
            << QStringList{"update", "IMAGE"} << QStringList{"--model", hostile} << "module model: " + shown;
    }

    void module_texts_are_shown_escaped()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, sim_args);
        QFETCH(QString, expected);
        ModSim sim(sim_args);
        QVERIFY(sim.start());
        arguments.replaceInStrings("IMAGE", test_image::write_in(m_dir, "plain.bin", test_image::make(3000)));
        const CliRun run = run_cli(arguments + QStringList{"--port", sim.device()});
        const QString output = run.out + run.err;
        QVERIFY2(output.contains(expected), qPrintable(output));
        QVERIFY(!output.contains(QChar(0x1b)));
        QVERIFY(!output.contains(QChar(0x07)));
    }

    // A reader that goes away (`| head -3`) stops the printing, never the
    // command: the update runs to its end and says so in its exit status.
    void closed_output_does_not_stop_the_command_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("update") << QStringList{"update", "IMAGE"};
        QTest::newRow("identify") << QStringList{"identify"};
    }

    void closed_output_does_not_stop_the_command()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir dir;
        const QString saved = dir.filePath("saved.bin");
        ModSim sim({"--save-image", saved});
        QVERIFY(sim.start());
        const QByteArray image = test_image::make(20000);
        arguments.replaceInStrings("IMAGE", test_image::write_in(m_dir, "piped.bin", image));
        QProcess process;
        process.start(cli_program(), arguments + QStringList{"--port", sim.device()});
        QVERIFY(process.waitForStarted());
        process.closeReadChannel(QProcess::StandardOutput);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        if (arguments.first() == "update")
            QVERIFY(test_image::read(saved) == image);
    }

    // A module kept busy by a step answers its requests only after the
    // step's time limit, and then all of them at once. The retry must not
    // take that burst of late answers for unanswered identity queries: the
    // exit status names the step that failed.
    void late_answers_in_a_burst_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("exit_code");
        QTest::newRow("boot-in") << "1" << 5;
        QTest::newRow("start") << "2" << 6;
        QTest::newRow("end") << "4" << 8;
    }

    void late_answers_in_a_burst()
    {
        QFETCH(QString, step);
        QFETCH(int, exit_code);
        // Busy for 15 answer waits: after the 10 waits of the step, before
        // the 10 of the retry's identity query, with five waits to spare on
        // either side for a loaded machine.
        ModSim sim({"--busy-step", step, "--busy-time", "2.25"});
        QVERIFY(sim.start());
        const CliRun run = run_cli({"update", "--port", sim.device(), "--answer-timeout", "150",
                                    test_image::write_in(m_dir, "busy.bin", test_image::make(3000))});
        QCOMPARE(run.exit_code, exit_code);
        QVERIFY2(!run.err.contains(QStringLiteral("获取MAC标签失败")), qPrintable(run.err));
        QVERIFY(!sim.log_lines("note busy for").isEmpty());
    }

    // A module that stops reading its line while it floods heartbeats: the
    // answers back up until a write cannot finish within the answer time,
    // which ends the command as a failed port instead of hanging it.
    void module_that_stops_reading()
    {
        ModSim sim({"--model", "PX30-8TC"});
        QVERIFY(sim.start());
        QProcess process;
        // The default answer time: the line backs up well within the ten
        // unanswered waits of a poll, even under the sanitizers.
        process.start(cli_program(), {"calibrate", "--limit", "600", "--port", sim.device()});
        QVERIFY(sim.wait_for_log("in 0D FC", 20000));
        sim.control("set fault no-read=on");
        sim.control("set fault flood=09");
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 11);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("通讯口异常!write timed out")), qPrintable(err));
    }

    void hangup_during_update()
    {
        ModSim sim({"--baud", "115200"});
        QVERIFY(sim.start());
        QProcess process;
        process.start(cli_program(), {"update", "--port", sim.device(), "--answer-timeout", "300",
                                      test_image::write_in(m_dir, "long.bin", test_image::make(64 * 400))});
        QVERIFY(sim.wait_for_log("in 04 03", 20000, 3));
        sim.control("hangup");
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 11);
        QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(QStringLiteral("通讯口异常!")));
        QVERIFY(!process.readAllStandardOutput().contains(QStringLiteral("升级成功").toUtf8()));
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
