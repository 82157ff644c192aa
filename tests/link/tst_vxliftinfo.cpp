#include "DeviceServer.h"
#include "ModSim.h"
#include "SettingGuard.h"
#include "SilentListener.h"
#include "TestImage.h"
#include "Wait.h"

#include "firmware/FirmwareRunCheck.h"
#include "firmware/UpdateOutcome.h"
#include "iomodule/AppIoModule.h"
#include "items/ItemWaterRipple.h"
#include "items/VxLiftUiPort.h"
#include "link/NetworkLine.h"
#include "link/VxLiftInfo.h"
#include "link/VxPtl.h"

#include <QDir>
#include <QPointer>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {
constexpr int short_start_delay_ms = 100;
// A module that never answers is asked eleven times, so 100 ms per wait gives the failure after
// about a second, well within the 10 s the case allows.
constexpr int short_answer_timeout_ms = 100;

// Linux keeps one directory per thread of the process there, so a count taken before and after a
// link shows a thread left behind. Only differences mean anything, as the test has threads of its
// own.
int thread_count()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// The window item the link hangs on, with the welcome page's ripple gauge.
struct Window
{
    // The ripple has to hang under root with this name, since root is all the link is given to
    // find it by.
    Window() { ripple.setObjectName(QStringLiteral("ui_waterripple")); ripple.setParent(&root); }
    // Must stay declared before ripple: members are destroyed in reverse, so the ripple takes
    // itself off root's child list first. The other way round, root would delete a child that was
    // never allocated on the heap.
    QObject root;
    ItemWaterRipple ripple;
};
}  // namespace

// The window's link writes its frames in its own thread: the cases that
// write and read run on each kind of line.
class TestVxLiftInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answering_module_hurries_the_gauge_data() { DeviceServer::add_line_rows(); }
    void answering_module_hurries_the_gauge();
    void module_application_once_per_link();
    void busy_port_fails_at_start_step();
    void silent_device_server_leaves_the_window_free();
    void release_while_connecting();
    void silent_module_reports_identity_failure();
    void hangup_reports_port_error_data() { DeviceServer::add_line_rows(); }
    void hangup_reports_port_error();
    void module_that_stops_reading_fails_the_link();
    void frames_reach_the_port_whole_and_in_order_data() { DeviceServer::add_line_rows(); }
    void frames_reach_the_port_whole_and_in_order();
    void release_leaves_no_thread_data();
    void release_leaves_no_thread();
    void update_ending_and_the_link_data();
    void update_ending_and_the_link();
    void unknown_firmware_code_has_a_text();
    void firmware_error_text_data();
    void firmware_error_text();

private:
    // As a member it holds for every case, from the construction of the test object to its
    // destruction.
    const SettingGuard m_start_delay{&VxLiftInfo::start_delay_ms, &VxLiftInfo::set_start_delay_ms, short_start_delay_ms};
};

// Follows one good start from end to end: port open, run reported, identity query seen by the
// module, gauge hurried and run to its end.
void TestVxLiftInfo::answering_module_hurries_the_gauge()
{
    QFETCH(LineKind, line);
    ModSim sim;
    QVERIFY(sim.start());
    DeviceServer server(line, sim.device());
    QVERIFY(server.start());
    Window window;
    window.ripple.set_run(true);
    VxLiftInfo link(server.port_name(), &window.root);
    QSignalSpy ran(&link, &VxLiftInfo::vxptl_run);
    // A network line connects in the background, so the port need not be open when the constructor
    // returns.
    WAIT_VERIFY(link.is_port_open(), 3000);
    WAIT_COMPARE(ran.count(), 1, 2000);
    WAIT_COMPARE(window.ripple.ticks_per_step(), 0, 5000);
    // The log shows the payload without its framing: the query frame 80 00 02 02 81 appears as 00
    // 02.
    QVERIFY(sim.wait_for_log(QStringLiteral("in 00 02"), 1000));
    QSignalSpy ended(&window.ripple, &ItemWaterRipple::runend);
    WAIT_COMPARE(ended.count(), 1, 10000);
}

void TestVxLiftInfo::module_application_once_per_link()
{
    ModSim sim;
    QVERIFY(sim.start());
    Window window;
    // On the heap, so that the case can delete the link while the window lives on to be inspected.
    auto *link = new VxLiftInfo(sim.device(), &window.root);
    WAIT_COMPARE(window.root.findChildren<AppIoModule *>().size(), 1, 5000);
    // A successful update run reports finished again; no second application.
    Q_EMIT link->engine()->show_firmware_finished();
    // A second application might be created only from a queued event; counting before these are
    // handled would miss it.
    QVERIFY(handle_posted_events());
    QCOMPARE(window.root.findChildren<AppIoModule *>().size(), 1);
    // The module application asks the engine for the model.
    QVERIFY(sim.wait_for_log(QStringLiteral("in 0D 03 00 00"), 3000));
    // It ends with the engine's loop when the link goes.
    delete link;
    WAIT_VERIFY(window.root.findChildren<AppIoModule *>().isEmpty(), 5000);
}

void TestVxLiftInfo::busy_port_fails_at_start_step()
{
    ModSim sim;
    QVERIFY(sim.start());
    // QSerialPort opens a port exclusively, so as long as holder keeps it the link cannot open the
    // same device.
    QSerialPort holder;
    holder.setPortName(sim.device());
    QVERIFY2(holder.open(QIODevice::ReadWrite), qPrintable(holder.errorString()));

    Window window;
    VxLiftInfo link(sim.device(), &window.root);
    QSignalSpy failed(&link, &VxLiftInfo::vxptl_hw_err);
    QSignalSpy ran(&link, &VxLiftInfo::vxptl_run);
    // The open has already failed here, but the signal comes only with the start step, so
    // receivers connected after construction still hear of it.
    QVERIFY(!link.is_port_open());
    QVERIFY(!link.engine());
    QCOMPARE(failed.count(), 0);
    WAIT_COMPARE(failed.count(), 1, 2000);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("通讯口打开异常!"));
    QCOMPARE(ran.count(), 0);
    // A link without a port must not leave a UI port object under the window either.
    QVERIFY(window.root.findChildren<VxLiftUiPort *>().isEmpty());
}

// A device server that never answers: the link is made at once and the
// window's thread stays free while it connects; the start step, due long
// before the connection gives up, waits for it and then reports the port as
// one that did not open.
void TestVxLiftInfo::silent_device_server_leaves_the_window_free()
{
    SilentListener silent;
    QVERIFY(silent.port() != 0);
    // With the start step due after 100 ms and the connection given up after 1000 ms, the step
    // falls due some 900 ms too early and has to wait for the outcome.
    const SettingGuard open_timeout = SettingGuard::restoring(&VxLiftInfo::set_network_open_timeout_ms, 1000,
                                                              NetworkLine::default_open_timeout_ms);
    Window window;
    VxLiftInfo link(QStringLiteral("tcp://127.0.0.1:%1").arg(silent.port()), &window.root);
    // Still connecting right after construction, which shows that the constructor did not wait for
    // the server.
    QVERIFY(link.is_connecting());
    QSignalSpy failed(&link, &VxLiftInfo::vxptl_hw_err);
    QSignalSpy ran(&link, &VxLiftInfo::vxptl_run);
    WAIT_COMPARE(failed.count(), 1, 5000);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("通讯口打开异常!"));
    QVERIFY(!link.is_connecting());
    QCOMPARE(ran.count(), 0);
    QVERIFY(!link.engine());
}

// A link released while it connects does not wait for the server; its
// connecting thread ends on its own and leaves nothing behind.
void TestVxLiftInfo::release_while_connecting()
{
    SilentListener silent;
    QVERIFY(silent.port() != 0);
    const SettingGuard open_timeout = SettingGuard::restoring(&VxLiftInfo::set_network_open_timeout_ms, 300,
                                                              NetworkLine::default_open_timeout_ms);
    // Taken with the listener already up and the link not yet made, so a difference later on comes
    // from the link.
    const int threads_before = thread_count();
    {
        // The block ends the link, then the window, while the connection attempt is still open.
        // The connecting thread can last up to its 300 ms timeout, which the wait below covers.
        Window window;
        VxLiftInfo link(QStringLiteral("tcp://127.0.0.1:%1").arg(silent.port()), &window.root);
        QVERIFY(link.is_connecting());
    }
    WAIT_COMPARE(thread_count(), threads_before, 5000);
}

void TestVxLiftInfo::silent_module_reports_identity_failure()
{
    const SettingGuard answer_timeout =
        SettingGuard::restoring(&VxLiftInfo::set_engine_answer_timeout_ms, short_answer_timeout_ms, 0);
    ModSim sim({QStringLiteral("--silent")});
    QVERIFY(sim.start());
    Window window;
    window.ripple.set_run(true);
    VxLiftInfo link(sim.device(), &window.root);
    // One list for three signals keeps their relative order, which separate spies would not show.
    QStringList order;
    connect(&link, &VxLiftInfo::vxptl_update_error, this, [&](const QString &text) { order << text; });
    connect(&link, &VxLiftInfo::vxptl_error, this, [&] { order << QStringLiteral("error"); });
    connect(&link, &VxLiftInfo::vxptl_finished, this, [&] { order << QStringLiteral("finished"); });
    WAIT_COMPARE(order.size(), 3, 10000);
    QCOMPARE(order, (QStringList{QStringLiteral("获取MAC标签失败"), QStringLiteral("error"), QStringLiteral("finished")}));
    QVERIFY(!window.ripple.run());
    // Eleven queries are sent before giving up; asking for ten lets the case pass if the last is
    // not logged yet.
    QVERIFY(sim.log_lines(QStringLiteral("in 00 02")).size() >= 10);
}

void TestVxLiftInfo::hangup_reports_port_error()
{
    QFETCH(LineKind, line);
    ModSim sim;
    QVERIFY(sim.start());
    DeviceServer server(line, sim.device());
    QVERIFY(server.start());
    Window window;
    VxLiftInfo link(server.port_name(), &window.root);
    QSignalSpy failed(&link, &VxLiftInfo::vxptl_hw_err);
    // The module's identity answer in the log proves that traffic ran both ways before the line is
    // cut.
    QVERIFY(sim.wait_for_log(QStringLiteral("out 01"), 5000));
    sim.control(QStringLiteral("hangup"));
    WAIT_VERIFY(failed.count() >= 1, 5000);
    const QString text = failed.at(0).at(0).toString();
    QVERIFY2(text.startsWith(QStringLiteral("通讯口异常!")), qPrintable(text));
    QVERIFY2(text.size() > QStringLiteral("通讯口异常!").size(), "the port's error string follows");
    // The vanished device is not polled on: one report, then the port is shut
    // and the engine ends; what it had still to say is queued by then.
    WAIT_VERIFY(!link.is_port_open(), default_wait_ms);
    WAIT_VERIFY(!link.engine() || link.engine()->isFinished(), default_wait_ms);
    // A second report still queued would escape the count below.
    QVERIFY(handle_posted_events());
    QCOMPARE(failed.count(), 1);
}

// A module that stops reading its line while it floods heartbeats: every
// heartbeat is answered, the answers back up, and what waits to be written
// stays within its cap; past it the link is reported as failed.
void TestVxLiftInfo::module_that_stops_reading_fails_the_link()
{
    ModSim sim;
    QVERIFY(sim.start());
    Window window;
    VxLiftInfo link(sim.device(), &window.root);
    // Read inside the handler, at the moment of the report, because the port is shut afterwards.
    qint64 pending_at_failure = -1;
    QStringList failures;
    connect(&link, &VxLiftInfo::vxptl_hw_err, this, [&](const QString &text) {
        failures.append(text);
        pending_at_failure = link.pending_write_bytes();
    });
    // The start-up exchange must be over before the faults are set, or the link could fail for
    // want of an identity instead.
    WAIT_COMPARE(window.root.findChildren<AppIoModule *>().size(), 1, 10000);
    // Reading stops before the flood begins, so the 5-byte answers (80 0A AA 20 81) pile up from
    // the first heartbeat on.
    sim.control(QStringLiteral("set fault no-read=on"));
    sim.control(QStringLiteral("set fault flood=09"));
    // Generous: under the sanitizers the line takes long to back up.
    WAIT_COMPARE(failures.size(), 1, 150000);
    QVERIFY2(failures.constFirst().startsWith(QStringLiteral("通讯口异常!")), qPrintable(failures.constFirst()));
    QVERIFY(pending_at_failure <= VxLiftInfo::max_pending_write_bytes);
    WAIT_VERIFY(!link.is_port_open(), 5000);
    QCOMPARE(failures.size(), 1);
}

void TestVxLiftInfo::frames_reach_the_port_whole_and_in_order()
{
    QFETCH(LineKind, line);
    ModSim sim;
    QVERIFY(sim.start());
    DeviceServer server(line, sim.device());
    QVERIFY(server.start());
    Window window;
    VxLiftInfo link(server.port_name(), &window.root);
    // A direct serial link has its engine right after construction; through a server it may follow
    // only once connected.
    WAIT_VERIFY(link.engine(), 3000);
    link.engine()->send_common_data(QByteArray::fromHex("030000"));
    link.engine()->send_common_data(QByteArray::fromHex("0400000000"));
    // Waiting for the second frame is enough: if order is kept, the first is in the log by then.
    QVERIFY(sim.wait_for_log(QStringLiteral("in 0D 04"), 3000));
    const QStringList in = sim.log_lines(QStringLiteral("in 0D"));
    QCOMPARE(in.size(), 2);
    QVERIFY(in.at(0).startsWith(QStringLiteral("in 0D 03 00 00")));
    QVERIFY(in.at(1).startsWith(QStringLiteral("in 0D 04 00 00 00 00")));
    QVERIFY(sim.log_lines(QStringLiteral("bad")).isEmpty());
}

void TestVxLiftInfo::release_leaves_no_thread_data()
{
    QTest::addColumn<bool>("talking");  // released once the engine has queried the module
    QTest::newRow("before the start step") << false;
    QTest::newRow("while the engine runs") << true;
}

void TestVxLiftInfo::release_leaves_no_thread()
{
    QFETCH(bool, talking);
    ModSim sim;
    QVERIFY(sim.start());
    Window window;
    const int threads_before = thread_count();
    // Needs the heap for deleteLater(); the deletion itself happens in the event loop while the
    // waits below run.
    auto *link = new VxLiftInfo(sim.device(), &window.root);
    QPointer<VxPtl> engine = link->engine();
    // Without a live engine to begin with, the null check after the release would prove nothing.
    QVERIFY(engine);
    if (talking)
        QVERIFY(sim.wait_for_log(QStringLiteral("in 00 02"), default_wait_ms));
    link->deleteLater();
    WAIT_VERIFY(engine.isNull(), 5000);
    WAIT_COMPARE(thread_count(), threads_before, 5000);
    // These objects are children of the window and not of the link, so they would outlive it if
    // nobody removed them.
    WAIT_VERIFY(window.root.findChildren<VxLiftUiPort *>().isEmpty(), 1000);
}

Q_DECLARE_METATYPE(UpdateOutcome::ModuleState)

// The endings of an update through the window's link, started from its
// entry point as the update page starts it, against the simulated module:
// those the module stopped following (its identity, a step, its version or
// its model unanswered) end the connection after the outcome has said what
// the module runs; a refusal and a module that does not run the image
// leave it open, with the state on the update page.
void TestVxLiftInfo::update_ending_and_the_link_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<int>("code");
    QTest::addColumn<UpdateOutcome::ModuleState>("state");
    QTest::addColumn<bool>("link_ends");
    using State = UpdateOutcome::ModuleState;
    QTest::newRow("success") << QStringList{} << 0 << State::new_image << false;
    QTest::newRow("5 boot-in unconfirmed") << QStringList{"--no-confirm", "1"} << 5 << State::earlier_application
                                           << true;
    QTest::newRow("6 start unconfirmed") << QStringList{"--no-confirm", "2"} << 6 << State::boot_loader << true;
    QTest::newRow("7 packets refused") << QStringList{"--refuse-every", "1"} << 7 << State::boot_loader << true;
    QTest::newRow("8 end unconfirmed") << QStringList{"--no-confirm", "4"} << 8 << State::boot_loader << true;
    QTest::newRow("9 version unanswered") << QStringList{"--truncate-answers", "20"} << 9
                                          << State::earlier_application << true;
    QTest::newRow("12 model untold") << QStringList{"--no-model"} << 12 << State::earlier_application << true;
    QTest::newRow("13 another model") << QStringList{"--model", "PX30-8TC"} << 13 << State::earlier_application
                                      << false;
    QTest::newRow("13 boot loader of another model") << QStringList{"--start-in-boot", "--model", "PX30-8TC"} << 13
                                                     << State::boot_loader << false;
    QTest::newRow("15 stays in its boot loader") << QStringList{"--stay-in-boot"} << 15 << State::boot_loader
                                                 << false;
}

void TestVxLiftInfo::update_ending_and_the_link()
{
    QFETCH(QStringList, faults);
    QFETCH(int, code);
    QFETCH(UpdateOutcome::ModuleState, state);
    QFETCH(bool, link_ends);
    const SettingGuard answer_time(&VxLiftInfo::engine_answer_timeout_ms, &VxLiftInfo::set_engine_answer_timeout_ms,
                                   short_answer_timeout_ms);
    const SettingGuard run_check(&FirmwareRunCheck::limit_ms, &FirmwareRunCheck::set_limit_ms, 2000);
    QTemporaryDir dir;
    const QString image = dir.filePath("image.bin");
    QVERIFY(test_image::write(image, test_image::make(3000)));
    ModSim sim(faults);
    QVERIFY(sim.start());
    Window window;
    VxLiftInfo link(sim.device(), &window.root);
    WAIT_COMPARE(window.root.findChildren<AppIoModule *>().size(), 1, 5000);
    window.root.findChildren<AppIoModule *>().constFirst()->set_service_log(sim.device(), "", QString());
    QSignalSpy ended(&link, &VxLiftInfo::update_ended);
    QSignalSpy update_error(&link, &VxLiftInfo::vxptl_update_error);
    QSignalSpy link_error(&link, &VxLiftInfo::vxptl_error);
    std::optional<UpdateOutcome> outcome;
    // The outcome is queued to this receiver apart from the link's own copy,
    // which may come first; the receiver goes with the function, so a late
    // one never reaches a variable that is gone.
    QObject receiver;
    connect(link.engine(), &VxPtl::update_outcome, &receiver, [&outcome](const UpdateOutcome &o) { outcome = o; });
    link.set_lift_firmware(image);
    QVERIFY(link.update_running());
    WAIT_COMPARE(ended.count(), 1, 30000);
    WAIT_VERIFY(outcome.has_value(), default_wait_ms);
    QCOMPARE(outcome->code, code);
    QCOMPARE(outcome->state, state);
    QCOMPARE(link.module_state_text(), code == 0 ? QString() : UpdateOutcome::state_text(state));
    QCOMPARE(update_error.count(), link_ends ? 1 : 0);
    QCOMPARE(link_error.count(), link_ends ? 1 : 0);
    if (link_ends)
        QCOMPARE(update_error.at(0).at(0).toString(), outcome->text);
}

void TestVxLiftInfo::unknown_firmware_code_has_a_text()
{
    QCOMPARE(VxLiftInfo::firmware_error_text(1), QStringLiteral("获取MAC标签失败"));
    QCOMPARE(VxLiftInfo::firmware_error_text(9), QStringLiteral("版本查询未响应"));
    QVERIFY(!VxLiftInfo::firmware_error_text(0).isEmpty());
    QVERIFY(!VxLiftInfo::firmware_error_text(200).isEmpty());
}

void TestVxLiftInfo::firmware_error_text_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    const QStringList texts = {QStringLiteral("获取MAC标签失败"), QStringLiteral("BIN文件大小异常"),
                               QStringLiteral("BIN文件打开异常"), QStringLiteral("BIN文件未知"),
                               QStringLiteral("进入升级模式失败"), QStringLiteral("开始升级失败"),
                               QStringLiteral("发送升级包数据失败"), QStringLiteral("结束升级失败"),
                               QStringLiteral("版本查询未响应")};
    // Codes count from 1 and the list from 0: code 1 takes texts.at(0), code 9 takes texts.at(8).
    for (int code = 1; code <= texts.size(); ++code)
        QTest::addRow("code %d", code) << code << texts.at(code - 1);
    // Outside 1 to 9 the number is appended to a general text. The rows take both neighbours of
    // the known range and 255, the largest value a uchar holds.
    QTest::newRow("code 0") << 0 << QStringLiteral("未知升级错误0");
    QTest::newRow("code 10") << 10 << QStringLiteral("未知升级错误10");
    QTest::newRow("code 255") << 255 << QStringLiteral("未知升级错误255");
}

void TestVxLiftInfo::firmware_error_text()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    // The column is an int but the function takes a uchar, so a row above 255 would wrap round and
    // test another code.
    QCOMPARE(VxLiftInfo::firmware_error_text(uchar(code)), text);
}

QTEST_MAIN(TestVxLiftInfo)
#include "tst_vxliftinfo.moc"
