// Every way an update from the command line can end, against the simulated
// module: the exit status, the module state the service log records, and
// the sentence on stderr that tells the user what the module runs now. The
// table in docs/endings.md is this table.
#include "CliProcess.h"
#include "ModSim.h"
#include "OutcomeTextRows.h"
#include "SimRow.h"
#include "TestImage.h"
#include "Wait.h"
#include "firmware/UpdateJob.h"
#include "iomodule/ServiceLog.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// What the test does to the running update once the simulator's log shows
// `when`: nothing, a hang-up of the line, or a signal to the command line.
enum class Action { none, hangup, sigint, sigterm, sighup };

}  // namespace

Q_DECLARE_METATYPE(Action)

class TestCliEndings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_image_path;
    QByteArray m_image = test_image::make(64 * 200);

private Q_SLOTS:
    void initTestCase()
    {
        m_image_path = test_image::write_in(m_dir, "image.bin", m_image);
        QVERIFY(!m_image_path.isEmpty());
    }

    void every_ending_names_the_module_state_data()
    {
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("when");  // a line of the simulator's log, "" for at once
        QTest::addColumn<Action>("action");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("state");

        const QStringList fast{"--answer-timeout", "100"};
        QTest::newRow("success") << QStringList{} << fast << "" << Action::none << 0 << "new_image";
        QTest::newRow("1 no identity") << QStringList{"--silent"} << fast << "" << Action::none << 1
                                       << "earlier_application";
        QTest::newRow("5 boot-in refused") << QStringList{"--no-confirm", "1"} << fast << "" << Action::none << 5
                                           << "earlier_application";
        QTest::newRow("6 start refused") << QStringList{"--no-confirm", "2"} << fast << "" << Action::none << 6
                                         << "boot_loader";
        QTest::newRow("7 packets refused") << QStringList{"--refuse-every", "1"} << fast << "" << Action::none << 7
                                           << "boot_loader";
        QTest::newRow("8 end refused") << QStringList{"--no-confirm", "4"} << fast << "" << Action::none << 8
                                       << "boot_loader";
        QTest::newRow("9 version unanswered") << QStringList{"--truncate-answers", "20"} << fast << "" << Action::none
                                              << 9 << "earlier_application";
        QTest::newRow("11 hang-up during packets")
            << QStringList{"--baud", "115200"} << QStringList{"--answer-timeout", "300"} << "in 04 03" << Action::hangup
            << 11 << "unknown";
        QTest::newRow("11 hang-up after the end")
            << QStringList{"--busy-step", "5", "--busy-time", "3"} << QStringList{"--answer-timeout", "3000"}
            << "in 04 05" << Action::hangup << 11 << "installed_unconfirmed";
        QTest::newRow("12 model untold") << QStringList{"--no-model"} << fast << "" << Action::none << 12
                                         << "earlier_application";
        QTest::newRow("13 another model") << QStringList{"--model", "PX30-8TC"} << fast << "" << Action::none << 13
                                          << "earlier_application";
        QTest::newRow("13 boot loader of another model")
            << QStringList{"--stay-in-boot", "--model", "PX30-8TC"} << fast << "" << Action::none << 13
            << "boot_loader";
        QTest::newRow("13 boot loader, model unknown, no --force")
            << QStringList{"--stay-in-boot", "--boot-no-model"} << fast << "" << Action::none << 13 << "boot_loader";
        QTest::newRow("15 stays in the boot loader")
            << QStringList{"--stay-in-boot"} << fast + QStringList{"--force"} << "" << Action::none << 15
            << "boot_loader";
        QTest::newRow("SIGINT before boot-in") << QStringList{"--silent"} << QStringList{"--answer-timeout", "300"}
                                               << "in 00 02" << Action::sigint << 130 << "earlier_application";
        QTest::newRow("SIGINT during packets")
            << QStringList{"--baud", "115200"} << QStringList{"--answer-timeout", "300"} << "in 04 03" << Action::sigint
            << 130 << "boot_loader";
        QTest::newRow("SIGINT during the end step")
            << QStringList{"--end-delay", "1"} << QStringList{"--answer-timeout", "3000"} << "in 04 04"
            << Action::sigint << 130 << "installed_unconfirmed";
        QTest::newRow("SIGTERM during packets")
            << QStringList{"--baud", "115200"} << QStringList{"--answer-timeout", "300"} << "in 04 03"
            << Action::sigterm << 143 << "boot_loader";
        QTest::newRow("SIGHUP during packets")
            << QStringList{"--baud", "115200"} << QStringList{"--answer-timeout", "300"} << "in 04 03"
            << Action::sighup << 129 << "boot_loader";
    }

    void every_ending_names_the_module_state()
    {
        QFETCH(QStringList, sim);
        QFETCH(QStringList, options);
        QFETCH(QString, when);
        QFETCH(Action, action);
        QFETCH(int, exit_code);
        QFETCH(QString, state);
        ModSim module(sim);
        QVERIFY(module.start());
        const QString log = m_dir.filePath(QStringLiteral("%1.jsonl").arg(QTest::currentDataTag()));
        QProcess process;
        process.start(cli_program(), QStringList{"update", "--port", module.device(), "--service-log", log} + options
                                         + QStringList{m_image_path});
        QVERIFY(process.waitForStarted());
        if (!when.isEmpty())
            QVERIFY(module.wait_for_log(when, 20000));
        switch (action) {
        case Action::none: break;
        case Action::hangup: module.control("hangup"); break;
        case Action::sigint: ::kill(pid_t(process.processId()), SIGINT); break;
        case Action::sigterm: ::kill(pid_t(process.processId()), SIGTERM); break;
        case Action::sighup: ::kill(pid_t(process.processId()), SIGHUP); break;
        }
        const CliRun run = finish(process, 60000);
        QVERIFY2(run.exit_code == exit_code, qPrintable(QString::number(run.exit_code) + run.out + run.err));
        const ServiceLog::Reading reading = ServiceLog::read(log);
        QCOMPARE(reading.entries.size(), 1);
        const QJsonObject entry = reading.entries.constFirst();
        QCOMPARE(entry.value("module_state").toString(), state);
        QCOMPARE(entry.value("result").toInt(), exit_code);
        // The version it was to install is recorded however it ended.
        QVERIFY(entry.value("after").toObject().value("version").toString().startsWith("APP.PX30"));
        if (exit_code == 0)
            return;
        // The error line, then what the module runs now.
        const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 2, qPrintable(run.err));
        const UpdateOutcome::ModuleState states[] = {
            UpdateOutcome::ModuleState::new_image, UpdateOutcome::ModuleState::earlier_application,
            UpdateOutcome::ModuleState::boot_loader, UpdateOutcome::ModuleState::installed_unconfirmed,
            UpdateOutcome::ModuleState::unknown};
        // A module that never answered: then where to look.
        const bool silent = sim.contains("--silent") && action == Action::none;
        if (silent)
            QCOMPARE(lines.last(), QStringLiteral("请检查串口、接线和模块电源"));
        const QString state_line = lines.at(lines.size() - (silent ? 2 : 1));
        for (UpdateOutcome::ModuleState each : states)
            if (UpdateOutcome::state_name(each) == state)
                QCOMPARE(state_line, UpdateOutcome::state_text(each));
        if (action == Action::sigint || action == Action::sigterm || action == Action::sighup)
            QVERIFY(module.received("04 01").isEmpty() == (state == "earlier_application"));
    }

    // The first SIGINT waits for the request on the line, and says what a
    // second one costs; the second does not wait, yet the port still says
    // what its module runs and is logged.
    void second_sigint_ends_the_waits_and_keeps_the_record()
    {
        ModSim module({"--end-delay", "30"});
        QVERIFY(module.start());
        const QString log = m_dir.filePath("twice.jsonl");
        QProcess process;
        process.start(cli_program(), {"update", "--lang", "zh", "--answer-timeout", "20000", "--service-log", log,
                                      "--port", module.device(), m_image_path});
        QVERIFY(module.wait_for_log("in 04 04", 20000));
        ::kill(pid_t(process.processId()), SIGINT);
        // Two signals sent at once may arrive as one: the second goes out
        // once the first has been taken.
        QByteArray err;
        QVERIFY(wait_until([&] {
            err += process.readAllStandardError();
            return err.contains("Ctrl-C again ends every wait at once");
        }, 20000));
        QVERIFY2(err.contains("boot loader or in a state that cannot be told"), err.constData());
        ::kill(pid_t(process.processId()), SIGINT);
        const CliRun run = finish(process, 15000);
        QCOMPARE(run.exit_code, 130);
        const QString all_err = QString::fromUtf8(err) + run.err;
        QVERIFY2(all_err.contains(UpdateOutcome::state_text(UpdateOutcome::ModuleState::unknown)), qPrintable(all_err));
        const ServiceLog::Reading reading = ServiceLog::read(log);
        QCOMPARE(reading.entries.size(), 1);
        QCOMPARE(reading.entries.constFirst().value("module_state").toString(), QStringLiteral("unknown"));
        QCOMPARE(reading.entries.constFirst().value("result").toInt(), 130);
    }

    // With all three standard descriptors closed, nothing the program opens
    // takes their numbers: no line printed is taken for a signal, nor lands
    // in the port, and the update ends as it would.
    void closed_standard_descriptors_interrupt_nothing()
    {
        ModSim module;
        QVERIFY(module.start());
        const QString log = m_dir.filePath("closed-descriptors.jsonl");
        QProcess process;
        process.start("/bin/sh", {"-c", "exec \"$0\" \"$@\" <&- >&- 2>&-", cli_program(), "update", "--port",
                                  module.device(), "--service-log", log, m_image_path});
        const CliRun run = finish(process, 60000);
        QCOMPARE(run.exit_code, 0);
        const ServiceLog::Reading reading = ServiceLog::read(log);
        QCOMPARE(reading.entries.size(), 1);
        QCOMPARE(reading.entries.constFirst().value("result").toInt(), 0);
        QCOMPARE(reading.entries.constFirst().value("module_state").toString(), QStringLiteral("new_image"));
    }

    // The image is read once, before the port is touched: an image of
    // another model put in its place while the module is being prepared
    // never reaches it, and the one checked is written.
    void image_replaced_after_the_check_is_not_sent()
    {
        QTemporaryDir dir;
        const QString release = dir.filePath("release");
        const QString saved = dir.filePath("saved.bin");
        ModSim module({"--hold-boot-in", release, "--save-image", saved});
        QVERIFY(module.start());
        const QString path = test_image::write_in(dir, "swapped.bin", m_image);
        QProcess process;
        process.start(cli_program(), {"update", "--port", module.device(), "--answer-timeout", "300", path});
        QVERIFY(module.wait_for_log("note boot-in held", 20000));
        const QByteArray other = test_image::make(64 * 300, "PX30-8TC", test_image::application_block(), 7);
        QVERIFY(test_image::write(path, other));
        QVERIFY(test_image::write(release, {}));
        const CliRun run = finish(process, 60000);
        QVERIFY2(run.exit_code == 0, qPrintable(run.out + run.err));
        QVERIFY(test_image::read(saved) == m_image);
    }

    // A module left in its boot loader is written at once: one version
    // query, then boot-in, however long the answer time.
    void boot_loader_found_goes_straight_to_boot_in()
    {
        QTemporaryDir dir;
        const QString saved = dir.filePath("saved.bin");
        ModSim module({"--start-in-boot", "--save-image", saved});
        QVERIFY(module.start());
        const CliRun run = run_cli({"--lang", "zh", "update", "--force", "--port", module.device(), m_image_path});
        QVERIFY2(run.exit_code == 0, qPrintable(run.out + run.err));
        QVERIFY(run.out.contains(UpdateJob::stage_text(UpdateJob::stage_boot_loader_found, 1, 3)));
        QVERIFY(test_image::read(saved) == m_image);
        const QStringList requests = module.log_lines("in ");
        int version_queries_before_boot_in = 0;
        for (const QString &line : requests) {
            if (line.startsWith("in 04 01"))
                break;
            version_queries_before_boot_in += line.startsWith("in 00 00") ? 1 : 0;
        }
        QCOMPARE(version_queries_before_boot_in, 1);
    }

    // A failed attempt is followed by a line that says so, never by
    // progress falling back silently.
    void new_attempt_is_announced()
    {
        ModSim module({"--no-confirm", "4"});
        QVERIFY(module.start());
        const CliRun run =
            run_cli({"--lang", "zh", "update", "--answer-timeout", "50", "--port", module.device(), m_image_path});
        QCOMPARE(run.exit_code, 8);
        const int second = run.out.indexOf(QStringLiteral("重新开始第2次尝试"));
        QVERIFY2(second > 0, qPrintable(run.out));
        QVERIFY(run.out.indexOf("progress 100%") < second);
        QVERIFY(run.out.indexOf("progress 0%", second) > second);
        QVERIFY(run.out.contains(QStringLiteral("模块正在校验并写入固件...（第3次，共3次）")));
    }

    // The stage lines are the window's, in the interface's language.
    void stage_lines_in_the_interface_language_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("line");
        QTest::newRow("zh") << "zh" << QStringLiteral("等待模块运行新固件…");
        QTest::newRow("en") << "en" << QStringLiteral("Waiting for the module to run the new firmware…");
    }

    void stage_lines_in_the_interface_language()
    {
        QFETCH(QString, language);
        QFETCH(QString, line);
        ModSim module;
        QVERIFY(module.start());
        const CliRun run = run_cli({"--lang", language, "update", "--port", module.device(), m_image_path});
        QVERIFY2(run.exit_code == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.split('\n').contains(line), qPrintable(run.out));
    }

    // A code's text is the one the window records for it (tst_e2e_service_log),
    // in the interface's language: in the service log, and on stdout for a
    // success or on stderr for a failure.
    void code_texts_in_the_interface_language_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        for (const OutcomeTextRow &row : outcome_text_rows()) {
            QTest::addRow("%s zh", row.name) << "zh" << row.sim << row.code << row.zh;
            QTest::addRow("%s en", row.name) << "en" << row.sim << row.code << row.en;
        }
    }

    void code_texts_in_the_interface_language()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, sim);
        QFETCH(int, code);
        QFETCH(QString, text);
        ModSim module(sim);
        QVERIFY(module.start());
        const QString log = m_dir.filePath(QStringLiteral("texts-%1.jsonl").arg(QTest::currentDataTag()));
        const CliRun run = run_cli({"--lang", language, "update", "--answer-timeout", "100", "--service-log", log,
                                    "--port", module.device(), m_image_path});
        QVERIFY2(run.exit_code == code, qPrintable(run.out + run.err));
        const ServiceLog::Reading reading = ServiceLog::read(log);
        QCOMPARE(reading.entries.size(), 1);
        QCOMPARE(reading.entries.constFirst().value("result_text").toString(), text);
        const QStringList lines = (code == 0 ? run.out : run.err).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.contains(text), qPrintable(run.out + run.err));
    }

    // Several ports: every port's state line in the interface's language.
    void port_states_in_the_interface_language_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("written");  // the lines of the port that is written
        QTest::addColumn<QString>("failed");       // the last line of the port that fails
        QTest::newRow("zh") << "zh"
                            << QStringList{QStringLiteral("识别中"),
                                           QStringLiteral("写入中 100%"), QStringLiteral("校验中"),
                                           QStringLiteral("确认运行"), QStringLiteral("完成")}
                            << QStringLiteral("失败：5 进入升级模式失败");
        QTest::newRow("en") << "en"
                            << QStringList{"identifying", "writing 100%", "checking", "verifying", "done"}
                            << QStringLiteral("failed: 5 Entering update mode failed");
    }

    void port_states_in_the_interface_language()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, written);
        QFETCH(QString, failed);
        SimRow sims;
        sims.add();
        sims.add({"--no-confirm", "1"});
        QVERIFY(sims.start());
        const CliRun run = run_cli(QStringList{"--lang", language, "update", "--answer-timeout", "100",
                                               "--no-service-log"} +
                                   sims.port_options() + QStringList{m_image_path});
        QVERIFY2(run.exit_code == 5, qPrintable(run.out + run.err));
        const QStringList lines = run.out.split('\n');
        for (const QString &state : written)
            QVERIFY2(lines.contains(sims.at(0).device() + "  " + state), qPrintable(state + '\n' + run.out));
        // The failing port's last line; the attempt it failed in may follow.
        const QString failed_line = sims.at(1).device() + "  " + failed;
        QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(failed_line); }),
                 qPrintable(run.out.right(2000)));
    }
};

QTEST_GUILESS_MAIN(TestCliEndings)
#include "tst_cli_endings.moc"
