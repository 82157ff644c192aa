/*
 * Tests how the adapter finds the welcome-page items below its parent and how its slots drive
 * them. Each test builds a small object tree with Window, hangs a port on its root, calls slots
 * directly and reads the results from the items. Decoy objects with the same names are checked
 * afterwards to show that nothing was written to them.
 */
#include "items/ItemText.h"
#include "items/ItemWaterRipple.h"
#include "items/VxLiftUiPort.h"

#include <QScopedPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {
const QString decoy_text = QStringLiteral("decoy");

// A window tree as the adapter meets it: objects carrying the two names but of
// other types come first (a plain object is found before a nested one), the
// real welcome-page items, if any, sit one level deeper.
struct Window
{
    explicit Window(bool with_items)
    {
        decoy_info->setObjectName(QStringLiteral("ui_info"));
        // A plain QObject takes this as a dynamic property. A port that looked up by name alone
        // and wrote through setProperty would overwrite it, which the tests detect.
        decoy_info->setProperty("txt", decoy_text);
        decoy_ripple->setObjectName(QStringLiteral("ui_waterripple"));
        decoy_ripple->setProperty("run", true);
        // A QQuickItem constructor accepts only another item as parent, so the plain root has to
        // be set here. It then deletes the page together with the items on it.
        page->setParent(&root);
        if (!with_items)
            return;
        info = new ItemText(page);
        info->setObjectName(QStringLiteral("ui_info"));
        ripple = new ItemWaterRipple(page);
        ripple->setObjectName(QStringLiteral("ui_waterripple"));
    }

    // Must stay the first member: the decoys below are created with its address as their parent.
    QObject root;
    QObject *decoy_info = new QObject(&root);
    QObject *decoy_ripple = new QObject(&root);
    QQuickItem *page = new QQuickItem;
    ItemText *info = nullptr;
    ItemWaterRipple *ripple = nullptr;
};
}  // namespace

class TestVxLiftUiPort : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void finds_only_items_of_the_required_type_data();
    void finds_only_items_of_the_required_type();
    void upgrade_error_data();
    void upgrade_error();
    void firmware_finished_hurries_a_running_gauge();
    void slots_without_items_touch_nothing();
};

void TestVxLiftUiPort::finds_only_items_of_the_required_type_data()
{
    QTest::addColumn<bool>("with_items");
    QTest::addColumn<bool>("with_parent");
    QTest::newRow("welcome page below other objects of the same names") << true << true;
    QTest::newRow("only objects of other types") << false << true;
    QTest::newRow("no parent") << true << false;
}

void TestVxLiftUiPort::finds_only_items_of_the_required_type()
{
    QFETCH(bool, with_items);
    QFETCH(bool, with_parent);
    Window window(with_items);
    // The port becomes a child of the root. Declared after the window, it is destroyed first and
    // leaves the root's child list; in the other order the root would try to delete an object on
    // the stack.
    VxLiftUiPort port(with_parent ? &window.root : nullptr);
    // window.info is null in the row without items, so that row expects null even though the
    // decoys carry the right names.
    QCOMPARE(port.info_text(), with_parent ? window.info : nullptr);
    QCOMPARE(port.waiting_indicator(), with_parent ? window.ripple : nullptr);
    QCOMPARE(port.parent(), with_parent ? &window.root : nullptr);
}

void TestVxLiftUiPort::upgrade_error_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<QStringList>("indicator_signals");
    QTest::newRow("gauge running") << true << QStringList{QStringLiteral("runChanged"), QStringLiteral("runend")};
    QTest::newRow("gauge stopped") << false << QStringList{};
}

void TestVxLiftUiPort::upgrade_error()
{
    QFETCH(bool, running);
    QFETCH(QStringList, indicator_signals);
    Window window(true);
    VxLiftUiPort port(&window.root);
    // Set before the connections are made, so the runChanged of the start is not recorded and
    // events holds only what the error slot causes.
    window.ripple->set_run(running);
    QStringList events;
    connect(window.ripple, &ItemWaterRipple::runChanged, [&events] { events << QStringLiteral("runChanged"); });
    connect(window.ripple, &ItemWaterRipple::runend, [&events] { events << QStringLiteral("runend"); });

    port.on_show_lift_upgrade_err(QStringLiteral("获取MAC标签失败"));
    QCOMPARE(window.info->txt(), QStringLiteral("获取MAC标签失败"));
    // Compares the order as well as the number: runChanged before runend for a running gauge, and
    // nothing for a stopped one.
    QCOMPARE(events, indicator_signals);
    QVERIFY(!window.ripple->run());
    QVERIFY(!window.ripple->isVisible());
    QCOMPARE(window.decoy_info->property("txt").toString(), decoy_text);
    QVERIFY(window.decoy_ripple->property("run").toBool());
}

void TestVxLiftUiPort::firmware_finished_hurries_a_running_gauge()
{
    Window window(true);
    VxLiftUiPort port(&window.root);
    window.ripple->set_run(true);
    // Calling the slot directly keeps the count exact, as no event loop runs here to deliver timer
    // ticks. A step takes 11 ticks, so 330 ticks give 30.
    for (int i = 0; i < 330; ++i)
        window.ripple->on_timer_refresh();
    QCOMPARE(window.ripple->value(), 30);
    QSignalSpy ended(window.ripple, &ItemWaterRipple::runend);
    port.on_close_firmware_update();
    QCOMPARE(window.ripple->ticks_per_step(), 0);
    // At 0 ticks per step each tick is a step: 70 ticks lead from 30 to 100 and the 71st ends the
    // run. The loop stops early once runend has arrived.
    for (int i = 0; i < 71 && ended.isEmpty(); ++i)
        window.ripple->on_timer_refresh();
    QCOMPARE(ended.count(), 1);
    QCOMPARE(window.info->txt(), QString());
}

void TestVxLiftUiPort::slots_without_items_touch_nothing()
{
    Window window(false);
    VxLiftUiPort port(&window.root);
    // With no items of the right type, each slot has to return without using a null pointer and
    // without falling back to the decoys.
    port.on_show_lift_arrow(1, 1);
    port.on_show_lift_floor(QStringLiteral("3"));
    port.on_show_lift_func(2, 1);
    port.on_show_firmware_proc(50);
    port.on_close_firmware_update();
    port.on_show_lift_upgrade_err(QStringLiteral("升级失败"));
    port.on_show_lift_mac(QStringLiteral("0A-1B-2C-3D-4E-5F-60-71-82-93-A4-B5"));
    QCOMPARE(window.decoy_info->property("txt").toString(), decoy_text);
    QVERIFY(window.decoy_ripple->property("run").toBool());
}

QTEST_MAIN(TestVxLiftUiPort)
#include "tst_vxliftuiport.moc"
