#include "LineMarker.h"
#include "ModSim.h"
#include "SettingGuard.h"
#include "TestImage.h"
#include "Wait.h"

#include "app/CloseSignals.h"
#include "app/MainLogic.h"
#include "app/SerialComDiscovery.h"
#include "items/ItemWaterRipple.h"
#include "iomodule/PageRules.h"
#include "items/UsrItems.h"
#include "firmware/UpdateOutcome.h"
#include "link/FrameCodec.h"
#include "link/VxLiftInfo.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <optional>

namespace {
constexpr int short_start_delay_ms = 100;
constexpr int short_answer_timeout_ms = 100;
// Window positions of the buttons the tests press.
const QPoint connect_button(600, 270);
const QPoint disconnect_button(400, 555);

// Writes a marker onto the module's line through a port of the test's own
// (the window has released its port) and waits until the simulator has read
// it: everything written before has reached the simulator then.
bool line_settled(const ModSim &sim)
{
    QSerialPort port(sim.device());
    const LineMarker marker;
    if (!port.open(QIODevice::ReadWrite))
        return false;
    port.write(frame_encode(marker.request()));
    return port.waitForBytesWritten(default_wait_ms) && marker.wait_read(sim);
}

// The one line of the service log under `dir`'s state directory.
QJsonObject only_log_entry(const QTemporaryDir &dir)
{
    QFile log(dir.filePath("state/orvanetools/service.jsonl"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
    return lines.size() == 1 ? QJsonDocument::fromJson(lines.first()).object() : QJsonObject();
}

// The real main document in a view, with the page flow on its root item.
class App
{
public:
    explicit App(const QStringList &ports)
    {
        m_view.setSource(QUrl(QStringLiteral("qrc:/main.qml")));
        m_view.rootContext()->setContextProperty(QStringLiteral("appwin"), &m_view);
        m_view.show();
        m_root = m_view.rootObject();
        m_logic = new MainLogic(ports, m_root);
    }
    ~App() { delete m_logic; }
    App(const App &) = delete;
    App &operator=(const App &) = delete;

    bool ready() { return m_root && QTest::qWaitForWindowExposed(&m_view); }
    // Closes the window as its close button or the window manager does.
    void close() { m_view.close(); }
    bool window_shown() const { return m_view.isVisible(); }
    MainLogic *logic() const { return m_logic; }
    QObject *find(const char *name) const { return m_root->findChild<QObject *>(QLatin1String(name)); }
    QString info() const { return find("ui_info")->property("txt").toString(); }
    QString module_state() const { return find("ui_module_state")->property("txt").toString(); }
    bool shown(const char *name) const { return find(name)->property("visible").toBool(); }
    ItemWaterRipple *ripple() const { return m_root->findChild<ItemWaterRipple *>(QStringLiteral("ui_waterripple")); }
    void click(const QPoint &at) { QTest::mouseClick(&m_view, Qt::LeftButton, Qt::NoModifier, at); }
    // Clicks the middle of a button found by name, wherever the layout put it.
    void click(const char *name)
    {
        auto *item = qobject_cast<QQuickItem *>(find(name));
        QVERIFY(item);
        click(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    // A button of the question named `question` (every question's buttons
    // bear the same names).
    void click_in(const char *question, const char *button)
    {
        QObject *found = find(question);
        QVERIFY(found);
        auto *item = found->findChild<QQuickItem *>(QLatin1String(button));
        QVERIFY(item);
        click(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    void key(Qt::Key key) { QTest::keyClick(&m_view, key); }
    void choose_port(const QString &port) { find("ui_seriallist")->setProperty("comname", port); }
    // The function row lays its buttons out at its next polish; until then a
    // button changed from or to hidden leaves the others where they were.
    bool function_row_laid_out() const
    {
        auto *row = qobject_cast<QQuickItem *>(find("ui_funcrow"));
        qreal width = 0;
        int shown = 0;
        for (const QQuickItem *button : row->childItems()) {
            if (button->isVisible()) {
                width += button->width();
                ++shown;
            }
        }
        return shown > 0 && qFuzzyCompare(row->width(), width + row->property("spacing").toReal() * (shown - 1));
    }

private:
    QQuickView m_view;
    QObject *m_root = nullptr;
    MainLogic *m_logic = nullptr;
};
}  // namespace

class TestMainLogic : public QObject
{
    Q_OBJECT

private:
    // Connects and opens the update page from the main menu, once the
    // module is identified; `page` is the update page.
    void open_update_page(App &app, QPointer<QObject> &page);
    // The same, then starts an update with the image at `image_path`.
    void start_update(App &app, const QString &image_path, QPointer<QObject> &page);

    static SettingGuard answer_timeout(int ms)
    {
        return SettingGuard::restoring(&VxLiftInfo::set_engine_answer_timeout_ms, ms, 0);
    }

    const SettingGuard m_start_delay{&VxLiftInfo::start_delay_ms, &VxLiftInfo::set_start_delay_ms, short_start_delay_ms};

private Q_SLOTS:
    void initTestCase();
    void product_images_data();
    void product_images();
    void missing_product_dir_gives_empty_list();
    void connect_reaches_main_menu_and_disconnects();
    void port_that_cannot_open_data();
    void port_that_cannot_open();
    void silent_module_then_connect_again();
    void silent_module_after_a_good_one();
    void failed_update_returns_to_welcome_data();
    void failed_update_returns_to_welcome();
    void vanishing_device_returns_to_welcome();
    void hang_up_mid_update_names_the_port();
    void close_during_update_asks_then_stops_it();
    void close_question_goes_with_its_update();
    void signal_closes_the_window_data();
    void signal_closes_the_window();
    void signal_during_update_stops_it();
    void connects_without_slide_show();
    void port_arrival_clears_the_status_line_data();
    void port_arrival_clears_the_status_line();
    void slide_show_loads_any_file_name_data();
    void slide_show_loads_any_file_name();
    void port_error_steps_in_order_data();
    void port_error_steps_in_order();
};

void TestMainLogic::open_update_page(App &app, QPointer<QObject> &page)
{
    QVERIFY(app.ready());
    app.click(connect_button);
    WAIT_VERIFY(app.shown("ui_pagemainmenu"), 15000);
    WAIT_COMPARE(app.find("ui_moduletype")->property("txt").toString(),
                              QStringLiteral("型号：PX30-RTU-MT"), 5000);
    QSignalSpy opened(app.find("ui_pagemainmenu"), SIGNAL(menu_funcpage_create(int, QVariant)));
    WAIT_VERIFY(app.function_row_laid_out(), default_wait_ms);
    app.click("ui_update");
    QCOMPARE(opened.count(), 1);
    page = opened.at(0).at(1).value<QObject *>();
    QVERIFY(page);
}

void TestMainLogic::start_update(App &app, const QString &image_path, QPointer<QObject> &page)
{
    QVERIFY(!image_path.isEmpty());
    open_update_page(app, page);
    if (QTest::currentTestFailed())
        return;
    QMetaObject::invokeMethod(page, "file_chosen", Q_ARG(QVariant, QUrl::fromLocalFile(image_path).toString()));
    QMetaObject::invokeMethod(page, "update_handle");
}

void TestMainLogic::initTestCase()
{
    register_usr_items();
    PageRules::register_type();
}

void TestMainLogic::product_images_data()
{
    QTest::addColumn<QStringList>("entries");  // a trailing "/" makes a directory
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("mixed case, other files, a directory")
        << QStringList{"b.PNG", "A.jpg", "c.txt", "d.jpeg/"} << QStringList{"A.jpg", "b.PNG", "d.jpeg"};
    QTest::newRow("empty") << QStringList{} << QStringList{};
    QTest::newRow("names with spaces and CJK") << QStringList{"产品 2.Jpg", "a b.png"}
                                               << QStringList{"a b.png", "产品 2.Jpg"};
}

void TestMainLogic::product_images()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &entry : entries) {
        if (entry.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir(dir.path()).mkdir(entry.chopped(1)));
        } else {
            QFile file(dir.filePath(entry));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    QStringList expected_paths;
    for (const QString &name : expected)
        expected_paths << QDir(dir.path()).absolutePath() + QLatin1Char('/') + name;
    QCOMPARE(MainLogic::product_images(dir.path()), expected_paths);
}

void TestMainLogic::missing_product_dir_gives_empty_list()
{
    QTemporaryDir dir;
    QVERIFY(MainLogic::product_images(dir.filePath(QStringLiteral("resource/product"))).isEmpty());
    App app({});
    QVERIFY(app.ready());
    if (!QFileInfo::exists(MainLogic::product_image_dir()))
        QCOMPARE(app.find("ui_image_item")->property("imglist").toStringList(), QStringList());
}

void TestMainLogic::connect_reaches_main_menu_and_disconnects()
{
    ModSim sim;
    QVERIFY(sim.start());
    App app({sim.device()});
    QVERIFY(app.ready());
    QCOMPARE(app.find("ui_seriallist")->property("comname").toString(), sim.device());

    app.click(connect_button);
    QVERIFY(app.ripple()->run());
    QVERIFY(app.logic()->link());
    WAIT_VERIFY(app.shown("ui_pagemainmenu"), 15000);
    QVERIFY(!app.shown("ui_pagewelcome"));
    QCOMPARE(app.info(), QString());

    QPointer<VxLiftInfo> link = app.logic()->link();
    app.click(disconnect_button);
    QVERIFY(!app.logic()->link());
    WAIT_VERIFY(link.isNull(), default_wait_ms);
    QVERIFY(app.shown("ui_pagewelcome"));
    QVERIFY(!app.shown("ui_pagemainmenu"));
}

// A port that does not open says why under the error, as the system or the
// device server put it; the cause goes with the next attempt.
void TestMainLogic::port_that_cannot_open_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("cause");
    QTest::newRow("held by another program") << "held" << "串口被其他程序占用";
    QTest::newRow("missing device") << "/dev/orvane-no-such-port" << "No such file or directory";
    QTest::newRow("refused device server") << "tcp://127.0.0.1:1" << "refused";
}

void TestMainLogic::port_that_cannot_open()
{
    QFETCH(QString, port);
    QFETCH(QString, cause);
    ModSim sim;
    QVERIFY(sim.start());
    App app({sim.device()});
    QVERIFY(app.ready());
    QSerialPort holder;
    if (port == QLatin1String("held")) {
        port = sim.device();
        holder.setPortName(port);
        QVERIFY2(holder.open(QIODevice::ReadWrite), qPrintable(holder.errorString()));
    }

    app.choose_port(port);
    app.click(connect_button);
    QCOMPARE(app.info(), QString());
    WAIT_COMPARE(app.info(), QStringLiteral("通讯口打开异常!"), 5000);
    const QString hint = app.find("ui_info_hint")->property("txt").toString();
    QVERIFY2(hint.contains(cause, Qt::CaseInsensitive), qPrintable(hint));
    QVERIFY(!app.logic()->link());
    QVERIFY(!app.ripple()->run());
    QVERIFY(app.shown("ui_pagewelcome"));
    QVERIFY(app.find("ui_connect")->property("visible").toBool());
    QVERIFY(app.find("ui_seriallist")->property("enabled").toBool());

    holder.close();
    app.choose_port(sim.device());
    app.click(connect_button);
    QCOMPARE(app.find("ui_info_hint")->property("txt").toString(), QString());
}

void TestMainLogic::silent_module_then_connect_again()
{
    const SettingGuard answers = answer_timeout(short_answer_timeout_ms);
    ModSim sim({QStringLiteral("--silent")});
    QVERIFY(sim.start());
    App app({sim.device()});
    QVERIFY(app.ready());

    app.click(connect_button);
    WAIT_COMPARE(app.info(), QStringLiteral("获取MAC标签失败"), 10000);
    WAIT_VERIFY(!app.logic()->link(), default_wait_ms);
    QVERIFY(!app.ripple()->run());
    QVERIFY(app.shown("ui_pagewelcome"));
    const int queries = sim.log_lines(QStringLiteral("in 00 02")).size();
    QVERIFY(queries >= 10);

    // The released link has closed the port: a second attempt opens it again.
    app.click(connect_button);
    QVERIFY(app.logic()->link());
    QCOMPARE(app.info(), QString());
    WAIT_VERIFY(sim.log_lines(QStringLiteral("in 00 02")).size() > queries, 3000);
    QVERIFY(app.info() != QStringLiteral("通讯口打开异常!"));
}

// A gauge hurried by a good connection must not carry its rate into the
// next one: a module that never answers ends on the welcome page with its
// error, never on the main menu. Every identity query, the last one too,
// reaches the line before the link is released.
void TestMainLogic::silent_module_after_a_good_one()
{
    // Long enough for a gauge left at the hurried rate (about 5 s) to run out
    // before the identity query gives up.
    const SettingGuard answers = answer_timeout(700);
    ModSim sim;
    QVERIFY(sim.start());
    App app({sim.device()});
    QVERIFY(app.ready());
    app.click(connect_button);
    WAIT_VERIFY(app.shown("ui_pagemainmenu"), 15000);
    app.click(disconnect_button);
    WAIT_VERIFY(app.shown("ui_pagewelcome"), default_wait_ms);

    sim.control(QStringLiteral("set fault silent=on"));
    WAIT_VERIFY(!sim.log_lines(QStringLiteral("note fault silent=on")).isEmpty(), default_wait_ms);
    const int queries_before = sim.log_lines(QStringLiteral("in 00 02")).size();
    bool menu_seen = false;
    app.click(connect_button);
    const bool failed = wait_until(
        [&] {
            menu_seen |= app.shown("ui_pagemainmenu");
            return app.info() == QStringLiteral("获取MAC标签失败");
        },
        20000);
    QVERIFY(failed);
    QVERIFY(!menu_seen);
    QVERIFY(app.shown("ui_pagewelcome"));
    QVERIFY(app.find("ui_connect")->property("visible").toBool());
    WAIT_VERIFY(!app.logic()->link(), default_wait_ms);
    // One query and ten more after each unanswered wait; the link is gone,
    // so a marker written behind them shows that no twelfth one is on its way.
    QVERIFY(line_settled(sim));
    QCOMPARE(sim.log_lines(QStringLiteral("in 00 02")).size() - queries_before, 11);
}

// A failed update releases the link: the window goes back to the welcome
// page with the error text on it; no page of the module stays up.
// The welcome page names the failed step and, below it, what the module now
// runs: a refused boot-in changed nothing; a refused end leaves the module
// in its boot loader.
void TestMainLogic::failed_update_returns_to_welcome_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("state");
    QTest::newRow("boot-in refused") << "1" << "进入升级模式失败" << "模块仍运行原来的程序，未作改动";
    QTest::newRow("end refused") << "4" << "结束升级失败" << "模块停留在引导程序中，请用该型号的固件重新升级";
}

void TestMainLogic::failed_update_returns_to_welcome()
{
    QFETCH(QString, step);
    QFETCH(QString, info);
    QFETCH(QString, state);
    const SettingGuard answers = answer_timeout(short_answer_timeout_ms);
    QTemporaryDir dir;
    ModSim sim({QStringLiteral("--no-confirm"), step});
    QVERIFY(sim.start());
    App app({sim.device()});
    QPointer<QObject> page;
    start_update(app, test_image::write_in(dir, "user.bin", test_image::make(4096)), page);
    if (QTest::currentTestFailed())
        return;

    QPointer<VxLiftInfo> link = app.logic()->link();
    WAIT_COMPARE(app.info(), info, 30000);
    QCOMPARE(app.module_state(), state);
    WAIT_VERIFY(app.shown("ui_pagewelcome"), default_wait_ms);
    QVERIFY(!app.shown("ui_pagemainmenu"));
    QCOMPARE(app.find("ui_moduletype")->property("txt").toString(), QString());
    WAIT_VERIFY(page.isNull(), default_wait_ms);
    QVERIFY(!app.logic()->link());
    WAIT_VERIFY(link.isNull(), default_wait_ms);
    QVERIFY(app.find("ui_connect")->property("visible").toBool());

    // The next connection starts without the earlier module's state.
    app.click(connect_button);
    QCOMPARE(app.module_state(), QString());
}

void TestMainLogic::vanishing_device_returns_to_welcome()
{
    ModSim sim;
    QVERIFY(sim.start());
    App app({sim.device()});
    QPointer<QObject> page;
    open_update_page(app, page);
    if (QTest::currentTestFailed())
        return;
    app.ripple()->set_run(true);  // a restarted gauge must be stopped too

    QPointer<VxLiftInfo> link = app.logic()->link();
    sim.control(QStringLiteral("hangup"));
    WAIT_VERIFY(app.info().startsWith(QStringLiteral("通讯口异常!")), 5000);
    QVERIFY(app.info().size() > QStringLiteral("通讯口异常!").size());
    QVERIFY(!app.logic()->link());
    QVERIFY(!app.shown("ui_pagemainmenu"));
    QCOMPARE(app.find("ui_moduletype")->property("txt").toString(), QString());
    QVERIFY(app.shown("ui_pagewelcome"));
    QVERIFY(!app.ripple()->run());
    WAIT_VERIFY(page.isNull(), default_wait_ms);
    WAIT_VERIFY(link.isNull(), default_wait_ms);

    // The next connect creates a fresh link to another module.
    ModSim next;
    QVERIFY(next.start());
    app.choose_port(next.device());
    app.click(connect_button);
    QVERIFY(app.logic()->link());
    WAIT_VERIFY(app.shown("ui_pagemainmenu"), 15000);
    QCOMPARE(app.info(), QString());
}

// A line that goes away during the transfer ends the update too; the screen
// names the cause, the port, not the update step the loss broke, and says
// that what the module runs is not known.
void TestMainLogic::hang_up_mid_update_names_the_port()
{
    QTemporaryDir dir;
    ModSim sim({QStringLiteral("--baud"), QStringLiteral("115200")});
    QVERIFY(sim.start());
    App app({sim.device()});
    QPointer<QObject> page;
    // 256 packets: a few seconds at 115200.
    const int packets = 16 * 1024 / 64;
    start_update(app, test_image::write_in(dir, "user.bin", test_image::make(16 * 1024)), page);
    if (QTest::currentTestFailed())
        return;

    WAIT_VERIFY(sim.received(QStringLiteral("04 03")).size() >= packets * 63 / 100, 30000);
    QPointer<VxLiftInfo> link = app.logic()->link();
    sim.control(QStringLiteral("hangup"));
    WAIT_VERIFY(app.shown("ui_pagewelcome"), 10000);
    WAIT_VERIFY(!app.logic()->link(), default_wait_ms);
    // What the engine's update step reports after the loss reaches the
    // screen, if at all, before the link and its display adapter are gone.
    WAIT_VERIFY(link.isNull(), 10000);
    QVERIFY2(app.info().startsWith(QStringLiteral("通讯口异常!")), qPrintable(app.info()));
    QCOMPARE(app.module_state(), QStringLiteral("模块状态未知，请重新连接检查"));
    QVERIFY(!app.shown("ui_pagemainmenu"));
    WAIT_VERIFY(page.isNull(), default_wait_ms);
}

// Closing the window during an update asks first; refused, the update goes
// on. Confirmed, the update stops at its next safe point, its outcome says
// on the page and in the service log that the module waits in its boot
// loader; the window stays until that has been read (here: until a key),
// and then closes.
void TestMainLogic::close_during_update_asks_then_stops_it()
{
    QTemporaryDir dir;
    const SettingGuard ending(&MainLogic::ending_shown_ms, &MainLogic::set_ending_shown_ms, 60000);
    // The update's service log, in a directory of its own; the log file is
    // chosen when the update starts.
    std::optional<SettingGuard> state_home(
        SettingGuard::environment("XDG_STATE_HOME", dir.filePath("state").toLocal8Bit()));
    ModSim sim({QStringLiteral("--baud"), QStringLiteral("115200")});
    QVERIFY(sim.start());
    App app({sim.device()});
    QPointer<QObject> page;
    start_update(app, test_image::write_in(dir, "user.bin", test_image::make(16 * 1024)), page);
    state_home.reset();
    if (QTest::currentTestFailed())
        return;
    QObject *confirm = app.find("ui_closeconfirm");
    QVERIFY(confirm);

    const int packets = 16 * 1024 / 64;
    WAIT_VERIFY(sim.received(QStringLiteral("04 03")).size() >= packets * 60 / 100, 30000);
    app.close();
    QVERIFY(app.window_shown());
    QVERIFY(confirm->property("visible").toBool());
    app.click_in("ui_closeconfirm", "ui_confirm_no");
    QVERIFY(!confirm->property("visible").toBool());
    QVERIFY(app.window_shown());
    const int sent = sim.received(QStringLiteral("04 03")).size();
    WAIT_VERIFY(sim.received(QStringLiteral("04 03")).size() > sent, default_wait_ms);  // the update goes on

    app.close();
    QVERIFY(confirm->property("visible").toBool());
    app.click_in("ui_closeconfirm", "ui_confirm_yes");
    QVERIFY(page);
    QQmlContext *context = qmlContext(page);
    QVERIFY(context);
    QObject *update_info = context->contextProperty("updateinfo").value<QObject *>();
    // The page breaks a long status at its clauses; the words are what count.
    WAIT_COMPARE(update_info->property("text").toString().remove(QLatin1Char('\n')),
                 QStringLiteral("升级已中断模块停留在引导程序中，请用该型号的固件重新升级"), 10000);
    QTest::qWait(100);
    QVERIFY2(app.window_shown(), "the ending is read before the window goes");
    app.key(Qt::Key_Space);
    WAIT_VERIFY(!app.window_shown(), default_wait_ms);
    QVERIFY(sim.received(QStringLiteral("04 03")).size() < packets);
    QVERIFY(sim.received(QStringLiteral("04 04")).isEmpty());  // no end step

    const QJsonObject entry = only_log_entry(dir);
    QCOMPARE(entry.value("action").toString(), QStringLiteral("update"));
    QCOMPARE(entry.value("result").toInt(), int(UpdateOutcome::stopped));
    QCOMPARE(entry.value("module_state").toString(), QStringLiteral("boot_loader"));
}

// A close question opened during an update closes itself when the update
// ends: what it says is no longer so.
void TestMainLogic::close_question_goes_with_its_update()
{
    QTemporaryDir dir;
    ModSim sim;
    QVERIFY(sim.start());
    App app({sim.device()});
    QPointer<QObject> page;
    start_update(app, test_image::write_in(dir, "user.bin", test_image::make(4 * 1024)), page);
    if (QTest::currentTestFailed())
        return;
    QObject *question = app.find("ui_closeconfirm");
    app.close();
    QVERIFY(question->property("visible").toBool());
    QQmlContext *context = qmlContext(page);
    QObject *update_info = context->contextProperty("updateinfo").value<QObject *>();
    WAIT_COMPARE(update_info->property("text").toString(), QStringLiteral("success"), 30000);
    WAIT_VERIFY(!question->property("visible").toBool(), default_wait_ms);
    QVERIFY(app.window_shown());
    app.close();
    QVERIFY(!app.window_shown());
}

void TestMainLogic::signal_closes_the_window_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// Without an update a signal closes the window as the close button does.
void TestMainLogic::signal_closes_the_window()
{
    QFETCH(int, number);
    CloseSignals close_signals;
    App app({});
    QVERIFY(app.ready());
    QObject::connect(&close_signals, &CloseSignals::received, app.logic(), &MainLogic::on_close_signal);
    QVERIFY(::raise(number) == 0);
    WAIT_VERIFY(!app.window_shown(), default_wait_ms);
}

// A signal during an update stops it as a confirmed close does: no
// question, the ending on the page, the service log's line, then the
// window goes by itself.
void TestMainLogic::signal_during_update_stops_it()
{
    QTemporaryDir dir;
    const SettingGuard ending(&MainLogic::ending_shown_ms, &MainLogic::set_ending_shown_ms, 300);
    std::optional<SettingGuard> state_home(
        SettingGuard::environment("XDG_STATE_HOME", dir.filePath("state").toLocal8Bit()));
    ModSim sim({QStringLiteral("--baud"), QStringLiteral("115200")});
    QVERIFY(sim.start());
    CloseSignals close_signals;
    App app({sim.device()});
    QObject::connect(&close_signals, &CloseSignals::received, app.logic(), &MainLogic::on_close_signal);
    QPointer<QObject> page;
    start_update(app, test_image::write_in(dir, "user.bin", test_image::make(16 * 1024)), page);
    state_home.reset();
    if (QTest::currentTestFailed())
        return;
    const int packets = 16 * 1024 / 64;
    WAIT_VERIFY(sim.received(QStringLiteral("04 03")).size() >= packets * 30 / 100, 30000);
    QVERIFY(::raise(SIGTERM) == 0);
    QObject *update_info = qmlContext(page)->contextProperty("updateinfo").value<QObject *>();
    // The page breaks a long status at its clauses; the words are what count.
    WAIT_COMPARE(update_info->property("text").toString().remove(QLatin1Char('\n')),
                 QStringLiteral("升级已中断模块停留在引导程序中，请用该型号的固件重新升级"), 10000);
    QVERIFY(!app.find("ui_closeconfirm")->property("visible").toBool());
    QVERIFY2(app.window_shown(), "the ending is read before the window goes");
    WAIT_VERIFY(!app.window_shown(), 5000);
    QVERIFY(sim.received(QStringLiteral("04 04")).isEmpty());
    QCOMPARE(only_log_entry(dir).value("module_state").toString(), QStringLiteral("boot_loader"));
}

void TestMainLogic::connects_without_slide_show()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.12\n"
                      "Item { Item { objectName: \"ui_pagewelcome\"; signal ui_dev_connect(string name) } }",
                      QUrl());
    QScopedPointer<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    MainLogic logic(root.data());
    QVERIFY(!logic.link());
    QMetaObject::invokeMethod(root->findChild<QObject *>(QStringLiteral("ui_pagewelcome")), "ui_dev_connect",
                              Q_ARG(QString, QStringLiteral("/nonexistent/tty")));
    QVERIFY(logic.link());
    QCOMPARE(logic.link()->port_name(), QStringLiteral("/nonexistent/tty"));
}

void TestMainLogic::port_arrival_clears_the_status_line_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("info_after");
    QTest::newRow("arrival") << "ttyUSB0" << QString();
    QTest::newRow("removal") << QString() << "通讯口打开异常!";
}

void TestMainLogic::port_arrival_clears_the_status_line()
{
    QFETCH(QString, port);
    QFETCH(QString, info_after);
    App app({});
    QVERIFY(app.ready());
    app.find("ui_info")->setProperty("txt", QStringLiteral("通讯口打开异常!"));
    QSignalSpy changed(app.logic()->discovery(), &SerialComDiscovery::com_name_change);
    app.logic()->discovery()->accept_port_change(port);
    WAIT_COMPARE(changed.count(), 1, 3000);
    QCOMPARE(app.info(), info_after);
}

void TestMainLogic::slide_show_loads_any_file_name_data()
{
    QTest::addColumn<QString>("file_name");
    QTest::newRow("plain") << "a.png";
    QTest::newRow("space and CJK") << "产品 2.png";
    QTest::newRow("hash") << "model#2.png";
    QTest::newRow("percent") << "50%20off.png";
    QTest::newRow("question mark") << "why?.png";
}

void TestMainLogic::slide_show_loads_any_file_name()
{
    QFETCH(QString, file_name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(dir.filePath(file_name), "PNG"));
    const QStringList pictures = MainLogic::product_images(dir.path());
    QCOMPARE(pictures.size(), 1);

    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/ItemQmlImage.qml")));
    QScopedPointer<QObject> slide_show(component.create());
    QVERIFY2(slide_show, qPrintable(component.errorString()));
    // The picture at index 1 is shown first.
    slide_show->setProperty("imglist", QVariant::fromValue(QStringList{pictures.first(), pictures.first()}));
    auto *canvas = qobject_cast<QQuickItem *>(slide_show.data())->childItems().value(0);
    QVERIFY(canvas);
    WAIT_COMPARE(canvas->property("status").toInt(), 1, default_wait_ms);  // Image.Ready
}

void TestMainLogic::port_error_steps_in_order_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QStringList>("expected_events");
    // Objects of other types carrying the names of the status line and the
    // gauge come first; the page flow must leave them alone.
    QTest::newRow("welcome page and main menu")
        << QByteArray("import QtQuick 2.12\n"
                      "import QtQuick.Usr 1.0\n"
                      "Item {\n"
                      "  id: root\n"
                      "  property var events: []\n"
                      "  function log(e) { events.push(e) }\n"
                      "  Item { objectName: 'ui_info'; property string txt: 'decoy' }\n"
                      "  Item { objectName: 'ui_waterripple'; property bool run: true }\n"
                      "  Item {\n"
                      "    objectName: 'ui_pagewelcome'; visible: false\n"
                      "    signal ui_dev_connect(string name)\n"
                      "    onVisibleChanged: root.log('welcome ' + visible)\n"
                      "    ItemText { id: info; objectName: 'ui_info' }\n"
                      "    ItemWaterRipple { objectName: 'ui_waterripple'; run: true;\n"
                      "                      onRunend: root.log('runend ' + info.txt) }\n"
                      "  }\n"
                      "  Item {\n"
                      "    objectName: 'ui_pagemainmenu'\n"
                      "    signal ui_dev_disconnect()\n"
                      "    signal ui_sub_menu_destory()\n"
                      "    function clean_module_type() { root.log('clean') }\n"
                      "    onUi_sub_menu_destory: root.log('destroy')\n"
                      "    onVisibleChanged: root.log('menu ' + visible)\n"
                      "  }\n"
                      "}\n")
        << QStringList{"runend 通讯口异常!broken", "menu false", "clean", "destroy", "welcome true"};
    QTest::newRow("no pages") << QByteArray("import QtQuick 2.12\nItem { property var events: [] }\n")
                              << QStringList();
}

void TestMainLogic::port_error_steps_in_order()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, expected_events);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(document, QUrl());
    QScopedPointer<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    MainLogic logic(root.data());
    logic.on_connect_to_dev(QStringLiteral("/nonexistent/tty"));
    QPointer<VxLiftInfo> link = logic.link();
    QVERIFY(link);

    QTest::ignoreMessage(QtDebugMsg, "com hardware err");
    logic.on_com_hardware_error(QStringLiteral("通讯口异常!broken"));
    QCOMPARE(root->property("events").toStringList(), expected_events);
    QVERIFY(!logic.link());
    // A second report of the released link no longer reaches the page flow.
    QVERIFY(link);
    Q_EMIT link->vxptl_hw_err(QStringLiteral("second"));
    QCOMPARE(root->property("events").toStringList(), expected_events);
    WAIT_VERIFY(link.isNull(), default_wait_ms);
    for (QObject *decoy : root->findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (decoy->objectName() == QLatin1String("ui_info"))
            QCOMPARE(decoy->property("txt").toString(), QStringLiteral("decoy"));
        if (decoy->objectName() == QLatin1String("ui_waterripple"))
            QVERIFY(decoy->property("run").toBool());
    }
}

QTEST_MAIN(TestMainLogic)
#include "tst_mainlogic.moc"
