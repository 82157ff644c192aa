// The window's module logic records what it did to a module in the service
// log: a parameter save, a restore or restart, an update, each with its result.

#include "ModuleWindow.h"
#include "OutcomeTextRows.h"
#include "SettingGuard.h"
#include "TestImage.h"
#include "Wait.h"

#include "iomodule/ServiceLog.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <optional>

namespace {
const QStringList worked_example{"192.168.2.100", "0", "255.255.255.0", "100", "192.168.2.1", "200", "3000", "300"};
}  // namespace

class TestServiceLogWindow : public QObject
{
    Q_OBJECT

private:
    // One directory serves all cases, so init() has to remove the log between them.
    QTemporaryDir m_state;
    // Optional, so that init() can set the variable and cleanup() can end the guard while the test
    // object lives on.
    std::optional<SettingGuard> m_state_home;
    // Has to match the place the service log derives from XDG_STATE_HOME; otherwise entries()
    // stays empty and the waits below run out.
    QString log_path() const { return m_state.filePath("orvanetools/service.jsonl"); }
    // Reads the file anew on each call, which lets WAIT_COMPARE poll it until the window has
    // written its entry.
    QList<QJsonObject> entries() const { return ServiceLog::read(log_path()).entries; }

    // Opens a page of an identified module.
    static QObject *open(ModuleWindow &window, int page)
    {
        // Null when the connection or the sequence fails, so callers check the pointer before they
        // use the page.
        if (!window.connect_module() || !window.wait_for_sequence())
            return nullptr;
        return window.open_page(page);
    }

    // A failing QCOMPARE returns from this helper only: the case is marked failed, but the caller
    // runs on.
    static void check_module_fields(const QJsonObject &entry, const ModuleWindow &window)
    {
        QCOMPARE(entry.value("program").toString(), QCoreApplication::applicationName());
        QCOMPARE(entry.value("port").toString(), window.sim.device());
        // The simulator's identity and model when its arguments name no other; a row that passes
        // another model would fail here.
        QCOMPARE(entry.value("identity").toString(), QString("0A-1B-2C-3D-4E-5F-60-71-82-93-A4-B5"));
        QCOMPARE(entry.value("model").toString(), QString("PX30-RTU-MT"));
    }

private Q_SLOTS:
    void init()
    {
        // The log's default place follows XDG_STATE_HOME: a fresh one per case.
        QVERIFY(m_state.isValid());
        // An entry left by the case before would satisfy the wait for one entry at once, with the
        // wrong content. A missing file is no error here.
        QFile::remove(log_path());
        m_state_home.emplace(SettingGuard::environment("XDG_STATE_HOME", m_state.path().toLocal8Bit()));
    }

    void cleanup() { m_state_home.reset(); }

    void parameter_commands_data()
    {
        QTest::addColumn<QStringList>("sim_args");
        // The argument of button_clik_handle: 0 restores, 1 saves, 2 restarts.
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        QTest::newRow("save") << QStringList() << 1 << "config set" << 0 << QStringLiteral("成功");
        QTest::newRow("save refused") << QStringList({"--param-result", "0x00"}) << 1 << "config set" << 14
                                      << QStringLiteral("配置失败,请重试!");
        QTest::newRow("restore") << QStringList() << 0 << "config restore" << 0 << QStringLiteral("成功");
        QTest::newRow("restart") << QStringList() << 2 << "restart" << 0 << QStringLiteral("成功");
    }

    void parameter_commands()
    {
        QFETCH(QStringList, sim_args);
        QFETCH(int, button);
        QFETCH(QString, action);
        QFETCH(int, result);
        QFETCH(QString, text);
        ModuleWindow window(sim_args);
        QObject *page = open(window, AppIoModule::ParameterPage);
        QVERIFY(page);
        // open() waits for the sequence before it opens the page; this second wait comes after
        // that, before paramlist is overwritten.
        QVERIFY(window.wait_for_sequence());
        page->setProperty("paramlist", worked_example);
        QMetaObject::invokeMethod(page, "button_clik_handle", Q_ARG(QVariant, button));
        WAIT_COMPARE(entries().size(), 1, 10000);
        const QJsonObject entry = entries().constFirst();
        check_module_fields(entry, window);
        QCOMPARE(entry.value("action").toString(), action);
        QCOMPARE(entry.value("result").toInt(), result);
        QCOMPARE(entry.value("result_text").toString(), text);
        QCOMPARE(entry.value("before").toObject().value("ip").toString(), QString("192.168.1.100"));
        // Only a save that succeeded records new values. For "save refused" the result is 14, so
        // `saved` is false and the missing `after` values read as an empty string and 0, the
        // defaults of QJsonValue.
        const bool saved = action == "config set" && result == 0;
        QCOMPARE(entry.value("after").toObject().value("ip").toString(), saved ? QString("192.168.2.100") : QString());
        QCOMPARE(entry.value("after").toObject().value("ao_base").toInt(), saved ? 300 : 0);
    }

    void update_data()
    {
        QTest::addColumn<QStringList>("sim_args");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("module_state");
        // The command line records the same texts (tst_cli_endings).
        for (const OutcomeTextRow &row : outcome_text_rows())
            QTest::newRow(row.name) << row.sim << row.code << row.zh << row.module_state;
    }

    void update()
    {
        QFETCH(QStringList, sim_args);
        QFETCH(int, result);
        QFETCH(QString, text);
        QFETCH(QString, module_state);
        QTemporaryDir dir;
        const QString path = dir.filePath("image.bin");
        QVERIFY(test_image::write(
            path, test_image::make(6000, "PX30-RTU-MT", test_image::version_block("APP.PX30", "V2.0.0", "QH-PX30"))));
        ModuleWindow window(sim_args);
        // Short answer waits for the engine the link creates while the page opens.
        std::optional<SettingGuard> answers(
            SettingGuard::restoring(&VxLiftInfo::set_engine_answer_timeout_ms, 200, 0));
        QObject *page = open(window, AppIoModule::UpdatePage);
        // Ended before the update starts, so the short wait covers only the opening of the page.
        answers.reset();
        QVERIFY(page);
        // Sets the path directly, without the page's file_chosen step.
        page->setProperty("bin_path", path);
        QMetaObject::invokeMethod(page, "update_handle");
        // Longer than for a parameter command, because an update has several steps and the entry
        // is awaited for its final result, failed or not.
        WAIT_COMPARE(entries().size(), 1, 30000);
        const QJsonObject entry = entries().constFirst();
        check_module_fields(entry, window);
        QCOMPARE(entry.value("action").toString(), QString("update"));
        QCOMPARE(entry.value("result").toInt(), result);
        QCOMPARE(entry.value("result_text").toString(), text);
        QCOMPARE(entry.value("module_state").toString(), module_state);
        QVERIFY(entry.value("before").toObject().value("version").toString().startsWith("APP.PX30 V1.0.0"));
        // The version the update installs, whether or not it got that far.
        QCOMPARE(entry.value("after").toObject().value("version").toString(), QString("APP.PX30 V2.0.0   QH-PX30"));
    }
};

// The window needs a GUI application object, which this macro creates before the cases run.
QTEST_MAIN(TestServiceLogWindow)
#include "tst_e2e_service_log.moc"
