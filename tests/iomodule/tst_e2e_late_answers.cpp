// The window's synchronisation through a line that delays every answer past
// the tick: each query goes out several times, and the late answers of one
// step arrive while the next one waits. The update page shows each
// firmware's own versions, and a boot loader only as the boot loader.
#include "ModuleWindow.h"
#include "Wait.h"

class TestLateAnswersEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void versions_through_a_delaying_line_data()
    {
        QTest::addColumn<QStringList>("module");
        QTest::addColumn<QStringList>("application");
        QTest::addColumn<bool>("boot_loader_runs");
        const QStringList none{"", "", ""};
        QTest::newRow("application") << QStringList() << QStringList{"V1.0.0", "2026-01-01", "HW1.0"} << false;
        QTest::newRow("boot loader") << QStringList{"--start-in-boot"} << none << true;
    }

    void versions_through_a_delaying_line()
    {
        QFETCH(QStringList, module);
        QFETCH(QStringList, application);
        QFETCH(bool, boot_loader_runs);
        ModuleWindow window(module + QStringList{"--answer-delay", "0.6"});
        QVERIFY(window.connect_module(20000, 500));
        QVERIFY(window.wait_for_sequence(30000));
        QCOMPARE(window.module->boot_loader_runs(), boot_loader_runs);
        QObject *page = window.open_page(AppIoModule::UpdatePage);
        QVERIFY(page);
        QCOMPARE(page->property("appinfo").toStringList(), application);
        QCOMPARE(page->property("bootinfo").toStringList(), QStringList({"V0.9.0", "2025-06-01", "HW1.0"}));
    }
};

QTEST_MAIN(TestLateAnswersEndToEnd)
#include "tst_e2e_late_answers.moc"
