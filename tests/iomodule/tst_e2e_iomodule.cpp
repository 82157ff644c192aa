/*
 * Checks which menu entries a module gets from the model it reports, and runs one calibration from
 * the button to its end. Each case starts its own simulator with options that set the model or a
 * fault, connects the window to it and compares the window's properties with the requests the
 * simulator received. The menu cases call show_main_menu before they look at the entries. The
 * calibration case also checks that the commands stop once the end is reported.
 */
#include "ModuleWindow.h"
#include "Wait.h"

#include "iomodule/PageCalibration.h"

class TestIoModuleEndToEnd : public QObject
{
    Q_OBJECT

    static constexpr int tick_ms = 50;  // between two calibration commands

private Q_SLOTS:
    void only_update_and_calibration_offered()
    {
        ModuleWindow window({"--model", "PX30-8TC"});
        QVERIFY(window.connect_module());
        // Without this wait the checks for hidden entries and for no status request could pass
        // merely because the sequence had not got that far.
        QVERIFY(window.wait_for_sequence());
        QMetaObject::invokeMethod(window.menu, "show_main_menu");
        QCOMPARE(window.type_line->property("txt").toString(), QString("型号：PX30-8TC"));
        QVERIFY(ModuleWindow::is_shown(window.menu, "ui_update"));
        QVERIFY(!ModuleWindow::is_shown(window.menu, "ui_param"));
        QVERIFY(!ModuleWindow::is_shown(window.menu, "ui_stat"));
        QVERIFY(ModuleWindow::is_shown(window.menu, "ui_cal"));
        QCOMPARE(window.received("0D 04"), QStringList());  // no status download
    }

    void unknown_model_gets_update_only()
    {
        ModuleWindow window({"--model", "PX30-16DI"});
        QVERIFY(window.connect_module());
        QVERIFY(window.wait_for_sequence());
        QMetaObject::invokeMethod(window.menu, "show_main_menu");
        QCOMPARE(window.type_line->property("txt").toString(), QString("型号：PX30-16DI"));
        QVERIFY(ModuleWindow::is_shown(window.menu, "ui_update"));
        QVERIFY(!ModuleWindow::is_shown(window.menu, "ui_param"));
        QVERIFY(!ModuleWindow::is_shown(window.menu, "ui_cal"));
    }

    // A module that keeps telling its identity but never answers the model
    // query (it drops every request and floods identity answers) may be any
    // kind: it is offered the update alone, however long it is connected.
    void unidentified_module_gets_update_only()
    {
        // The answer is 65 bytes in hex: 01, then 52 zero bytes (two digits each), then the 12
        // identity bytes.
        const QString identity_answer = "01" + QString(2 * 52, '0') + "0A1B2C3D4E5F60718293A4B5";
        ModuleWindow window({"--drop-every", "1", "--flood", identity_answer});
        QVERIFY(window.connect_module());
        QMetaObject::invokeMethod(window.menu, "show_main_menu");
        // The sequence never completes here, so the case waits for dropped model queries in the
        // log instead of calling wait_for_sequence.
        QVERIFY(window.sim.wait_for_log("drop 0D 03", 15000, 4));
        QCOMPARE(window.type_line->property("txt").toString(), QString("型号：识别中..."));
        QVERIFY(ModuleWindow::is_shown(window.menu, "ui_update"));
        QVERIFY(!ModuleWindow::is_shown(window.menu, "ui_param"));
        QVERIFY(!ModuleWindow::is_shown(window.menu, "ui_stat"));
        QVERIFY(!ModuleWindow::is_shown(window.menu, "ui_cal"));
        QVERIFY(!window.module->sequence_complete());
    }

    void calibration_runs_to_its_end()
    {
        ModuleWindow window({"--model", "PX30-8TC", "--calibration-time", "0.5"});
        QVERIFY(window.connect_module());
        QVERIFY(window.wait_for_sequence());
        QObject *page = window.open_page(AppIoModule::CalibrationPage);
        QVERIFY(page);
        QObject *info = ModuleWindow::page_part(page, "info");
        QVERIFY(info);
        auto *calibration = page->findChild<PageCalibration *>();
        QVERIFY(calibration);
        // Set before the start, so that the run uses the short interval from its first command.
        calibration->set_tick_interval_ms(tick_ms);
        QMetaObject::invokeMethod(page, "calibration_work");
        // Compared without waiting: the call runs directly in this thread, so the page must show
        // the running text before it returns.
        QCOMPARE(info->property("text").toString(), QString("校准中..."));
        WAIT_COMPARE(info->property("text").toString(), QString("校准完成!"), 15000);
        const QStringList commands = window.received("0D FC");
        // Three commands with 01 come first and every later one carries 00. At least four are
        // needed, so that one 00 command is certain and the indexes 0 to 2 exist.
        QVERIFY(commands.size() >= 4);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(commands.at(i).startsWith("0D FC 01"), qPrintable(commands.at(i)));
        for (int i = 3; i < commands.size(); ++i)
            QVERIFY2(commands.at(i).startsWith("0D FC 00"), qPrintable(commands.at(i)));
        // Exactly one ended calibration: none would mean the page reported the end too early, two
        // that it had started another run.
        QVERIFY2(window.sim.log_lines("note calibration ended").size() == 1, qPrintable(window.sim.log_lines("note").join(" | ")));
        QVERIFY(ModuleWindow::page_part(page, "select")->property("enabled").toBool());

        // No further commands once the end was reported. A stopped tick
        // cannot be asked, so three ticks pass; the marker then shows that
        // nothing written meanwhile is still on its way.
        const int sent = commands.size();
        run_events_for(3 * tick_ms);
        QVERIFY(window.line_settled());
        QCOMPARE(window.received("0D FC").size(), sent);
    }
};

QTEST_MAIN(TestIoModuleEndToEnd)
#include "tst_e2e_iomodule.moc"
