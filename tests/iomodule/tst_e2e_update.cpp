#include "ModuleWindow.h"
#include "SettingGuard.h"
#include "Wait.h"

#include "firmware/FirmwareRunCheck.h"

#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
// An application image of 8 KiB for `model` whose version text is `version`.
QByteArray application_image(const QByteArray &model, const QByteArray &version)
{
    QByteArray image(8192, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 7) & 0x7F);
    QByteArray block(64, '\0');
    block.replace(0, 8, "APP.PX30");
    block.replace(22, version.size(), version);
    block.replace(31, 10, "2026-06-01");
    block.replace(43, 5, "HW1.0");
    block.replace(52, 7, "QH-PX30");
    image.replace(1536, 64, block);
    QByteArray name(128, '\0');
    name.replace(0, model.size(), model);
    image.replace(1664, 128, name);
    return image;
}

QString write_file(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}
}  // namespace

// An identified adapter with its update page open.
class UpdateBench
{
public:
    explicit UpdateBench(const QStringList &sim_args = {}) : window(sim_args) {}

    bool open(int answer_timeout_ms = 500)
    {
        if (!window.connect_module(10000, answer_timeout_ms) || !window.wait_for_sequence(20000))
            return false;
        page = window.open_page(AppIoModule::UpdatePage);
        if (!page)
            return false;
        status_line = new TextRecorder(ModuleWindow::page_part(page, "updateinfo"), "text", page);
        return true;
    }

    // Chooses the file as the file dialog does, then presses the update button.
    void start(const QString &path)
    {
        QMetaObject::invokeMethod(page, "file_chosen", Q_ARG(QVariant, QUrl::fromLocalFile(path).toString()));
        QMetaObject::invokeMethod(page, "update_handle");
    }

    bool unlocked() const { return ModuleWindow::page_part(page, "select")->property("enabled").toBool(); }
    QString type_line() const { return window.type_line->property("txt").toString(); }
    QString file_line() const { return ModuleWindow::page_part(page, "selectinfo")->property("text").toString(); }

    // Runs the event loop until the status line shows `text` (the page may
    // break a long status at its clauses); then returns the simulator's log
    // as it stood at that moment.
    QStringList log_when_shown(const QString &text, int timeout_ms)
    {
        QStringList log;
        const QString words = QString(text).remove(QLatin1Char('\n'));
        wait_until(
            [&] {
                if (QString(status()).remove(QLatin1Char('\n')) != words)
                    return false;
                log = window.sim.log_lines();
                return true;
            },
            timeout_ms);
        return log;
    }
    QString status() const { return status_line->values.isEmpty() ? QString() : status_line->values.last(); }

    ModuleWindow window;
    QObject *page = nullptr;
    TextRecorder *status_line = nullptr;
};

class TestUpdateEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // "success" only after the module confirmed the end and the reboot and
    // then answered with the image's version; a slow end step (a module
    // verifying and committing its image) is waited for with the shipped
    // answer time, and the image goes in once, at the first attempt.
    void successful_update_data()
    {
        QTest::addColumn<QString>("end_delay");
        QTest::addColumn<int>("answer_timeout_ms");
        QTest::newRow("prompt end") << "0" << 500;
        QTest::newRow("end after 2 s") << "2" << 3000;
        QTest::newRow("end after 10 s") << "10" << 3000;
    }

    void successful_update()
    {
        QFETCH(QString, end_delay);
        QFETCH(int, answer_timeout_ms);
        QTemporaryDir dir;
        const QString path = write_file(dir, "new image.bin", application_image("PX30-RTU-MT", "V2.0.0"));
        UpdateBench bench({"--end-delay", end_delay});
        QVERIFY(bench.open(answer_timeout_ms));
        QCOMPARE(bench.page->property("appinfo").toStringList().value(0), QString("V1.0.0"));
        bench.start(path);
        QVERIFY(!bench.unlocked());
        const QStringList log = bench.log_when_shown("success", 60000);
        QVERIFY2(!log.isEmpty(), qPrintable(bench.status_line->values.join(" | ")));
        QVERIFY(bench.unlocked());

        // Before "success": the end and reboot confirmed, then the new version told.
        const int end_confirmed = log.indexOf("out 05 04 00 00 00 00");
        const int rebooted = log.indexOf("out 05 05 00 00 00 00");
        QVERIFY2(end_confirmed >= 0 && rebooted > end_confirmed, qPrintable(log.mid(log.size() - 20).join('\n')));
        bool new_version_told = false;
        for (int i = rebooted; i < log.size(); ++i)
            new_version_told |= log.at(i).startsWith("out 01 41 50 50") && log.at(i).contains("56 32 2E 30 2E 30");
        QVERIFY(new_version_told);
        QCOMPARE(bench.window.sim.log_lines("in 04 01").size(), 1);
        QCOMPARE(bench.window.sim.log_lines("note image verified").size(), 1);

        // From boot-in to reboot the update procedure alone talks to the module.
        const QStringList requests = bench.window.sim.log_lines("in ");
        const int boot_in = requests.indexOf(QRegularExpression("^in 04 01.*"));
        const int reboot = requests.indexOf(QRegularExpression("^in 04 05.*"));
        for (int i = boot_in; i <= reboot; ++i)
            QVERIFY2(requests.at(i).startsWith("in 04 "), qPrintable(requests.at(i)));

        // Progress rises from 0 % to 100 % like any value, then the end step
        // (the module checks and commits the image), the reboot and the check
        // of the running firmware are each said, then "success", and nothing
        // after it.
        QList<int> percents;
        static const QRegularExpression progress("^升级中：(\\d+)%$");
        for (const QString &text : bench.status_line->values) {
            const QRegularExpressionMatch match = progress.match(text);
            if (match.hasMatch())
                percents << match.captured(1).toInt();
        }
        QVERIFY(percents.size() > 2);
        QCOMPARE(percents.first(), 0);
        QVERIFY(std::is_sorted(percents.begin(), percents.end()));
        QCOMPARE(percents.last(), 100);
        const QStringList &texts = bench.status_line->values;
        QCOMPARE(texts.first(), QString("更新准备中...."));
        QCOMPARE(texts.mid(texts.size() - 5), QStringList({"升级中：100%", "模块正在校验并写入固件...", "重启模块…",
                                                            "等待模块运行新固件…", "success"}));

        // The sequence's page setup shows the module's new version.
        WAIT_COMPARE(bench.page->property("appinfo").toStringList().value(0), QString("V2.0.0"), 10000);
        // Late answers to the application version query are no boot loader's.
        QCOMPARE(bench.page->property("bootinfo").toStringList().value(0), QString("V0.9.0"));
        QCOMPARE(bench.window.root->property("app_bin_path").toString(), path);
        QCOMPARE(bench.window.root->property("app_bin_name").toString(), QString("new image.bin"));
    }

    // A module held in its boot loader is checked like any other: the model
    // it tells (the menu names it) must be the image's; one it does not
    // tell makes the page ask first, naming the image's model. Whether the
    // update ends in "success" depends on the module coming back running it.
    void module_in_boot_loader_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QString>("answer");  // to the page's question: "", "yes" or "no"
        QTest::addColumn<QByteArray>("remembered");  // the service log's model of the module
        QTest::addColumn<QString>("type_line_before");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("type_line_after");
        const QString held = QStringLiteral("型号：PX30-RTU-MT（引导程序）");
        const QString stays = QStringLiteral("模块停留在引导程序中，请用该型号的固件重新升级");
        QTest::newRow("interrupted update finished") << QStringList{"--start-in-boot"} << "" << QByteArray() << held << "success"
                                                     << "型号：PX30-RTU-MT";
        QTest::newRow("stays in the boot loader")
            << QStringList{"--stay-in-boot"} << "" << QByteArray() << held << "新固件未运行!\n" + stays << held;
        QTest::newRow("another model's image refused")
            << QStringList{"--start-in-boot", "--model", "PX30-RTU-EC"} << "" << QByteArray()
            << "型号：PX30-RTU-EC（引导程序）" << "当前固件不匹配!\n" + stays << "型号：PX30-RTU-EC（引导程序）";
        QTest::newRow("model unknown, written when confirmed")
            << QStringList{"--start-in-boot", "--boot-no-model"} << "yes" << QByteArray() << "型号：引导程序"
            << "success" << "型号：PX30-RTU-MT";
        QTest::newRow("model unknown, declined")
            << QStringList{"--start-in-boot", "--boot-no-model"} << "no" << QByteArray() << "型号：引导程序"
            << "模块在引导程序中，型号未知\n" + stays << "型号：引导程序";
        QTest::newRow("model unknown, remembered") << QStringList{"--start-in-boot", "--boot-no-model"} << ""
                                                   << QByteArray("PX30-RTU-MT") << "型号：引导程序" << "success"
                                                   << "型号：PX30-RTU-MT";
        QTest::newRow("model unknown, remembered as another")
            << QStringList{"--start-in-boot", "--boot-no-model"} << "" << QByteArray("PX30-RTU-EC") << "型号：引导程序"
            << "当前固件不匹配!\n" + stays << "型号：引导程序";
    }

    void module_in_boot_loader()
    {
        QFETCH(QStringList, faults);
        QFETCH(QString, answer);
        QFETCH(QByteArray, remembered);
        QFETCH(QString, type_line_before);
        QFETCH(QString, outcome);
        QFETCH(QString, type_line_after);
        const SettingGuard run_check(&FirmwareRunCheck::limit_ms, &FirmwareRunCheck::set_limit_ms, 4000);
        QTemporaryDir dir;
        // A service log of this case alone: what it remembers of the module.
        const SettingGuard state_home = SettingGuard::environment("XDG_STATE_HOME", dir.path().toLocal8Bit());
        if (!remembered.isEmpty()) {
            QDir().mkpath(dir.filePath("orvanetools"));
            QFile log(dir.filePath("orvanetools/service.jsonl"));
            QVERIFY(log.open(QIODevice::WriteOnly));
            log.write("{\"identity\":\"0A-1B-2C-3D-4E-5F-60-71-82-93-A4-B5\",\"model\":\"" + remembered
                      + "\",\"action\":\"config set\",\"result\":0}\n");
        }
        const QString path = write_file(dir, "fix.bin", application_image("PX30-RTU-MT", "V2.0.0"));
        UpdateBench bench(faults);
        QVERIFY(bench.open());
        QCOMPARE(bench.type_line(), type_line_before);
        QVERIFY(!ModuleWindow::is_shown(bench.window.menu, "ui_param"));
        // The boot loader's version is no application version.
        QCOMPARE(bench.page->property("appinfo").toStringList(), QStringList({"", "", ""}));
        bench.start(path);
        QVERIFY(!bench.unlocked());
        QCOMPARE(bench.file_line(), QString("固件：fix.bin（型号：PX30-RTU-MT）"));
        if (!answer.isEmpty()) {
            QObject *question = bench.page->findChild<QObject *>(QStringLiteral("ui_model_question"));
            QVERIFY(question);
            WAIT_VERIFY(question->property("visible").toBool(), 20000);
            QVERIFY(question->property("text").toString().contains("PX30-RTU-MT"));
            QCOMPARE(bench.window.received("04"), QStringList());  // nothing written before the answer
            QVERIFY(!bench.unlocked());
            QMetaObject::invokeMethod(question, answer == "yes" ? "accept" : "reject");
        }
        QVERIFY2(!bench.log_when_shown(outcome, 60000).isEmpty(), qPrintable(bench.status_line->values.join(" | ")));
        QVERIFY(bench.unlocked());
        QVERIFY(!bench.status_line->values.contains("success") || outcome == "success");
        const bool written = !outcome.startsWith("当前固件不匹配") && answer != "no";
        if (written) {
            // Found in its boot loader, the module goes straight on to boot-in.
            const QStringList &texts = bench.status_line->values;
            const int found = texts.indexOf("模块在引导程序中，直接写入固件");
            QVERIFY2(found > 0, qPrintable(texts.join(" | ")));
            QVERIFY(found < texts.indexOf("进入升级模式…"));
            QCOMPARE(bench.window.sim.log_lines("note image verified").size(), 1);
        } else {
            QCOMPARE(bench.window.received("04"), QStringList());
        }
        WAIT_COMPARE(bench.type_line(), type_line_after, 10000);
    }

    void image_for_another_model_refused()
    {
        QTemporaryDir dir;
        const QString path = write_file(dir, "other.bin", application_image("PX30-RTU-EC", "V2.0.0"));
        UpdateBench bench;
        QVERIFY(bench.open());
        bench.start(path);
        QVERIFY(!bench.log_when_shown("当前固件不匹配!\n模块仍运行原来的程序，未作改动", 20000).isEmpty());
        QVERIFY(bench.unlocked());
        QCOMPARE(bench.window.received("04"), QStringList());  // nothing of an update was sent
    }

    // A step the module never confirms is tried three times: each attempt is
    // announced, the step's text names the attempt, progress never falls
    // back unannounced, and the end says what the module now runs.
    void failed_update_says_attempts_and_state_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("step_text");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("boot-in refused") << "1" << "进入升级模式…"
                                         << "进入升级模式失败\n模块仍运行原来的程序，未作改动";
        QTest::newRow("end refused") << "4" << "模块正在校验并写入固件..."
                                     << "结束升级失败\n模块停留在引导程序中，请用该型号的固件重新升级";
    }

    void failed_update_says_attempts_and_state()
    {
        QFETCH(QString, step);
        QFETCH(QString, step_text);
        QFETCH(QString, outcome);
        QTemporaryDir dir;
        const QString path = write_file(dir, "image.bin", application_image("PX30-RTU-MT", "V2.0.0"));
        UpdateBench bench({"--no-confirm", step});
        QVERIFY(bench.open(200));
        bench.start(path);
        QVERIFY2(!bench.log_when_shown(outcome, 60000).isEmpty(), qPrintable(bench.status_line->values.join(" | ")));
        QVERIFY(bench.unlocked());

        const QStringList &texts = bench.status_line->values;
        // The page puts a status too long for its line on two, at a clause.
        QStringList unbroken;
        for (const QString &text : texts)
            unbroken << QString(text).remove(QLatin1Char('\n'));
        for (const QString &expected : {step_text, QString("重新开始第2次尝试"), step_text + "（第2次，共3次）",
                                        QString("重新开始第3次尝试"), step_text + "（第3次，共3次）"})
            QVERIFY2(unbroken.contains(expected), qPrintable(expected + " not in: " + texts.join(" | ")));
        static const QRegularExpression progress("^升级中：(\\d+)%");
        int last_percent = -1;
        for (const QString &text : texts) {
            if (text.startsWith("重新开始第"))
                last_percent = -1;
            const QRegularExpressionMatch match = progress.match(text);
            if (!match.hasMatch())
                continue;
            QVERIFY2(match.captured(1).toInt() >= last_percent, qPrintable(texts.join(" | ")));
            last_percent = match.captured(1).toInt();
        }
    }
};

QTEST_MAIN(TestUpdateEndToEnd)
#include "tst_e2e_update.moc"
