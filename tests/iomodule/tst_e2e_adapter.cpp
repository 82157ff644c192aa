/*
 * Connects the window to a simulated adapter and checks what the user then sees. The status values
 * given to the simulator at start are downloaded during the connect sequence and turned into texts
 * on the status page. They are then changed in the running simulator, and a refresh must carry
 * them to the open page.
 */
#include "ModuleWindow.h"
#include "Wait.h"

namespace {
QByteArray hex_count(const QString &payload)
{
    // "0D 04 00 lo hi n seq ...": the count asked for.
    return payload.section(' ', 5, 5).toLatin1();
}
}  // namespace

class TestAdapterEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identified_with_status_record()
    {
        ModuleWindow window({"--model", "PX30-RTU-MT", "--status", "run_time=90061", "--status", "slots=8",
                             "--status", "offline_mask=0x05", "--status", "error_mask=0x80"});
        QVERIFY(window.connect_module());
        QVERIFY(window.wait_for_sequence());
        QCOMPARE(window.type_line->property("txt").toString(), QString("型号：PX30-RTU-MT"));
        QMetaObject::invokeMethod(window.menu, "show_main_menu");
        QVERIFY(ModuleWindow::is_shown(window.menu, "ui_update"));
        QVERIFY(ModuleWindow::is_shown(window.menu, "ui_param"));
        QVERIFY(ModuleWindow::is_shown(window.menu, "ui_stat"));
        QVERIFY(!ModuleWindow::is_shown(window.menu, "ui_cal"));

        QList<QByteArray> counts;
        for (const QString &request : window.received("0D 04"))
            counts << hex_count(request);
        // Four requests for 60 and one for 44 make a single download of 284, so a second download
        // or another block size fails here.
        QCOMPARE(counts, QList<QByteArray>({"3C", "3C", "3C", "3C", "2C"}));

        QObject *page = window.open_page(AppIoModule::StatusPage);
        QVERIFY(page);
        // 90061 is 86400 + 3600 + 60 + 1, one of each unit. Mask 0x05 has bits 0 and 2 set, shown
        // as 1 and 3; 0x80 has bit 7, shown as 8.
        QCOMPARE(page->property("statusinfo").toStringList(),
                 QStringList({"1天1小时1分1秒", "00-1A-2B-3C-4D-5E", "192.168.1.100", "8", "6", "1 3 ", "8 ",
                              "502"}));

        window.sim.control("set status ip=10.1.2.3");
        window.sim.control("set status online=7");
        // Waits for the later of the two changes, so that the refresh does not read the old
        // values.
        QVERIFY(window.sim.wait_for_log("note status online", 3000));
        QMetaObject::invokeMethod(page, "dev_status_refresh");
        WAIT_COMPARE(page->property("statusinfo").toStringList().at(2), QString("10.1.2.3"), 5000);
        QCOMPARE(page->property("statusinfo").toStringList().at(4), QString("7"));
    }
};

QTEST_MAIN(TestAdapterEndToEnd)
#include "tst_e2e_adapter.moc"
