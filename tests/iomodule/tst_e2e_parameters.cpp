/*
 * Drives the parameter page against a simulated adapter: save, factory restore, restart, and the
 * ways they can fail. ParameterBench brings the window to an open, filled page; a case then edits
 * paramlist, presses a button by number and waits for a message. The exact 0D 05 payloads the
 * simulator received are compared as well, so a right message with wrong bytes still fails.
 */
#include "ModuleWindow.h"
#include "Wait.h"

#include <csignal>

namespace {
// In payload order. Numbers take two bytes, low byte first: 3000 is 0x0BB8, sent as B8 0B, and 300
// is 0x012C, sent as 2C 01. Addresses take four bytes in reading order. That makes 22 bytes, and
// 42 zeros fill them up to 64.
const QStringList worked_example{"192.168.2.100", "0", "255.255.255.0", "100", "192.168.2.1", "200", "3000", "300"};
const QString worked_payload =
    "0D 05 AA C0 A8 02 64 00 00 FF FF FF 00 64 00 C0 A8 02 01 C8 00 B8 0B 2C 01" + QString(" 00").repeated(42);

// Restore and restart carry no parameters but keep the length of a save: 64 bytes after the three
// of the head.
QString zeros_after(const QString &head)
{
    return head + QString(" 00").repeated(64);
}
}  // namespace

// An adapter with its parameter page open and filled from the module.
class ParameterBench
{
public:
    explicit ParameterBench(const QStringList &sim_args = {}) : window(sim_args) {}

    // Must succeed before any other member is used, as page and message are null until then. The
    // sequence is waited for again after the page opens, so that paramlist holds the module's
    // values when a case reads or replaces it.
    bool open()
    {
        if (!window.connect_module() || !window.wait_for_sequence())
            return false;
        page = window.open_page(AppIoModule::ParameterPage);
        if (!page)
            return false;
        page->setProperty("tick_ms", 10);  // the page's own waiting time, shortened
        message = new TextRecorder(ModuleWindow::page_part(page, "remind_info"), "text", page);
        return window.wait_for_sequence();
    }

    // Button 0 restores the factory settings (code 55), 1 saves paramlist (AA) and 2 restarts the
    // module (88). The argument is a QVariant because QML functions take their untyped parameters
    // that way.
    void press(int button) { QMetaObject::invokeMethod(page, "button_clik_handle", Q_ARG(QVariant, button)); }
    QStringList parameters() const { return page->property("paramlist").toStringList(); }

    ModuleWindow window;
    QObject *page = nullptr;
    TextRecorder *message = nullptr;
};

class TestParametersEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void save_writes_worked_example()
    {
        ParameterBench bench;
        QVERIFY(bench.open());
        QCOMPARE(bench.parameters(), QStringList({"192.168.1.100", "0", "255.255.255.0", "100", "192.168.1.1",
                                                  "200", "3000", "300"}));
        bench.page->setProperty("paramlist", worked_example);
        // received() also holds the requests of the connect sequence, so only the growth from here
        // shows that the save led to another full download of five requests.
        const int status_requests = bench.window.received("0D 04").size();
        bench.press(1);
        QVERIFY(bench.window.sim.wait_for_log("in 0D 05", 3000));
        QCOMPARE(bench.window.received("0D 05"), QStringList({worked_payload}));
        // The recorder keeps each text shown, so a message that is soon replaced still counts.
        WAIT_VERIFY(bench.message->values.contains("成功"), default_wait_ms);
        QVERIFY(bench.window.wait_for_sequence());
        QVERIFY(bench.window.received("0D 04").size() >= status_requests + 5);  // read anew
        QCOMPARE(bench.window.module->status_record().parameter_texts(), worked_example);
        QCOMPARE(bench.parameters(), worked_example);
    }

    void restore_and_restart_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("payload");
        QTest::newRow("factory restore") << 0 << zeros_after("0D 05 55");
        QTest::newRow("restart") << 2 << zeros_after("0D 05 88");
    }

    void restore_and_restart()
    {
        QFETCH(int, button);
        QFETCH(QString, payload);
        ParameterBench bench;
        QVERIFY(bench.open());
        bench.press(button);
        WAIT_VERIFY(bench.message->values.contains("成功"), default_wait_ms);
        QCOMPARE(bench.window.received("0D 05"), QStringList({payload}));
    }

    void refusal_shown()
    {
        ParameterBench bench({"--param-result", "0x00"});
        QVERIFY(bench.open());
        bench.press(2);
        WAIT_VERIFY(bench.message->values.contains("配置失败,请重试!"), default_wait_ms);
    }

    void silent_module_times_out()
    {
        ParameterBench bench;
        QVERIFY(bench.open());
        const qint64 sim_pid = bench.window.sim.process().processId();
        // A stopped process keeps its end of the line open but answers nothing, which is a silent
        // module and not a lost connection.
        QVERIFY(::kill(pid_t(sim_pid), SIGSTOP) == 0);
        bench.press(2);
        WAIT_VERIFY(bench.message->values.contains("配置超时,请重试!"), 10000);
        QVERIFY(::kill(pid_t(sim_pid), SIGCONT) == 0);
        QVERIFY(!bench.message->values.contains("成功"));
    }

    void malformed_address_refused_before_sending()
    {
        ParameterBench bench;
        QVERIFY(bench.open());
        QStringList parameters = worked_example;
        // Three numbers instead of four; the other parameters stay valid, so only the address can
        // cause the refusal.
        parameters[0] = "192.168.2";
        bench.page->setProperty("paramlist", parameters);
        bench.press(1);
        WAIT_VERIFY(bench.message->values.contains("IP地址非法!"), default_wait_ms);
        // An empty list proves something only after the line has settled; before that, a command
        // could still be on its way.
        QVERIFY(bench.window.line_settled());
        QCOMPARE(bench.window.received("0D 05"), QStringList());
    }
};

QTEST_MAIN(TestParametersEndToEnd)
#include "tst_e2e_parameters.moc"
