/*
 * Tests the ripple gauge: starting and stopping, counting from ticks to a value, ending by itself,
 * and painting. Time is simulated by calling the timer slot directly through tick, and pictures
 * come from render, which paints into an image without a window. At the default rate a step takes
 * 11 ticks, the value climbs to 100, and the step after that ends the run.
 */
#include "items/ItemWaterRipple.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Records the order in which the two signals of an item arrive.
struct SignalLog
{
    // The lambdas keep a pointer to this log, so it must not be copied or moved, and the item must
    // not signal after the log is gone. It hears only what happens after its construction.
    explicit SignalLog(ItemWaterRipple &item)
    {
        QObject::connect(&item, &ItemWaterRipple::runChanged, [this] { events << QStringLiteral("runChanged"); });
        QObject::connect(&item, &ItemWaterRipple::runend, [this] { events << QStringLiteral("runend"); });
    }
    QStringList events;
};

void tick(ItemWaterRipple &item, int count)
{
    for (int i = 0; i < count; ++i)
        item.on_timer_refresh();
}

QImage render(ItemWaterRipple &item, int width, int height)
{
    item.setSize(QSizeF(width, height));
    // A QImage with a side of 0 is null and cannot be painted on, so the image is at least 1 by 1
    // while the item keeps its real size.
    QImage image(qMax(width, 1), qMax(height, 1), QImage::Format_ARGB32);
    // New image memory is not initialised; without the fill, leftover bytes could pass for painted
    // pixels.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    return image;
}

bool is_water_blue(QRgb pixel)
{
    // Both limits are needed: the grey vessel colour #e0e0e0 has a blue of 224 and is excluded
    // only by its red of 224.
    return qBlue(pixel) > 150 && qRed(pixel) < 120;
}
}  // namespace

class TestWaterRipple : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void new_item_is_hidden_and_ignores_false();
    void start_twice_reports_once();
    void stop_while_running();
    void restart_begins_at_zero_but_keeps_tick_counter();
    void ends_by_itself_data();
    void ends_by_itself();
    void hurry_mid_run();
    void run_changed_sees_new_value();
    void phase_step_data();
    void phase_step();
    void empty_vessel_shows_no_water();
    void full_vessel_shows_water_at_top();
    void zero_width_paints_without_fault();
};

void TestWaterRipple::new_item_is_hidden_and_ignores_false()
{
    ItemWaterRipple item;
    SignalLog log(item);
    QVERIFY(!item.isVisible());
    // Writing the value the item already has is no change, so not even runend may be sent.
    item.set_run(false);
    QVERIFY(log.events.isEmpty());
    QVERIFY(!item.run());
}

void TestWaterRipple::start_twice_reports_once()
{
    ItemWaterRipple item;
    SignalLog log(item);
    item.set_run(true);
    item.set_run(true);
    QCOMPARE(log.events, QStringList{QStringLiteral("runChanged")});
    QVERIFY(item.isVisible());
    QVERIFY(item.run());
}

void TestWaterRipple::stop_while_running()
{
    ItemWaterRipple item;
    item.set_run(true);
    // 30 ticks are two full steps of 11 with 8 ticks left over, hence the value 2.
    tick(item, 30);
    QCOMPARE(item.value(), 2);
    SignalLog log(item);
    item.set_run(false);
    // The extra parentheses keep the preprocessor from splitting the list at its comma into two
    // macro arguments.
    QCOMPARE(log.events, (QStringList{QStringLiteral("runChanged"), QStringLiteral("runend")}));
    QVERIFY(!item.isVisible());
    QCOMPARE(item.value(), 0);
}

void TestWaterRipple::restart_begins_at_zero_but_keeps_tick_counter()
{
    ItemWaterRipple item;
    item.set_run(true);
    tick(item, 16);  // one step after 11 ticks, then 5 more
    QCOMPARE(item.value(), 1);
    item.set_run(false);
    item.set_run(true);
    QCOMPARE(item.value(), 0);
    QCOMPARE(item.tick_counter(), 5);
    // The 5 ticks kept from the first run and these 6 make 11, so the first step comes early.
    tick(item, 6);
    QCOMPARE(item.value(), 1);
}

void TestWaterRipple::ends_by_itself_data()
{
    QTest::addColumn<int>("ticks_per_step");
    QTest::addColumn<int>("ticks_to_end");
    // 100 steps reach the value 100 and one more ends the run: 101 * 11 = 1111 ticks, or 101 ticks
    // when each tick is a step.
    QTest::newRow("shipped rate") << 10 << 1111;
    QTest::newRow("hurried") << 0 << 101;
}

void TestWaterRipple::ends_by_itself()
{
    QFETCH(int, ticks_per_step);
    QFETCH(int, ticks_to_end);
    ItemWaterRipple item;
    item.set_run(true);
    // Has to follow set_run(true), because starting a run puts the rate back to the default.
    item.set_ticks_per_step(ticks_per_step);
    SignalLog log(item);
    tick(item, ticks_to_end - 1);
    // One tick before the end the value is already 100 and the item still runs, so reaching 100 is
    // not itself the end.
    QCOMPARE(item.value(), 100);
    QVERIFY(item.run());
    QVERIFY(log.events.isEmpty());
    // A binding on `run` hears of the end, too.
    bool run_seen = true;
    QObject::connect(&item, &ItemWaterRipple::runChanged, [&] { run_seen = item.run(); });
    tick(item, 1);
    QCOMPARE(log.events, QStringList({QStringLiteral("runChanged"), QStringLiteral("runend")}));
    QVERIFY(!run_seen);
    QVERIFY(!item.run());
    QVERIFY(!item.isVisible());
}

// runChanged comes after the new value is stored, for both directions.
void TestWaterRipple::run_changed_sees_new_value()
{
    ItemWaterRipple item;
    QList<bool> seen;
    QObject::connect(&item, &ItemWaterRipple::runChanged, [&] { seen << item.run(); });
    item.set_run(true);
    item.set_run(false);
    QCOMPARE(seen, QList<bool>({true, false}));
}

void TestWaterRipple::hurry_mid_run()
{
    ItemWaterRipple item;
    item.set_run(true);
    tick(item, 330);
    QCOMPARE(item.value(), 30);
    item.set_ticks_per_step(0);
    QSignalSpy ended(&item, &ItemWaterRipple::runend);
    tick(item, 70);
    QCOMPARE(ended.count(), 0);
    tick(item, 1);
    QCOMPARE(ended.count(), 1);
    // The next run starts at the shipped rate again: a connection after a
    // hurried one must not end early.
    item.set_run(true);
    QCOMPARE(item.ticks_per_step(), ItemWaterRipple::default_ticks_per_step);
    // At the default rate 101 ticks make only 9 full steps; at the hurried rate the 101st tick
    // would have ended this run.
    tick(item, 101);
    QCOMPARE(ended.count(), 1);
    QVERIFY(item.run());
}

void TestWaterRipple::phase_step_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("phase_after_paint");
    QTest::newRow("330 wide") << 330 << 50.6;
    // 101 and 102 lie on either side of the change: half of 101 is 50.5, just below the step of
    // 50.6, and half of 102 is 51, just above it.
    QTest::newRow("101 wide restarts") << 101 << 0.0;
    QTest::newRow("102 wide") << 102 << 50.6;
}

void TestWaterRipple::phase_step()
{
    QFETCH(int, width);
    QFETCH(double, phase_after_paint);
    ItemWaterRipple item;
    // A single paint advances the phase by one step, so painting the item changes its state.
    render(item, width, 220);
    QCOMPARE(item.phase(), phase_after_paint);
}

void TestWaterRipple::empty_vessel_shows_no_water()
{
    ItemWaterRipple item;
    const QImage image = render(item, 330, 220);
    // Samples every fifth pixel around the middle of the vessel. The item was never started, so
    // its value is 0.
    for (int y = 10; y < 220; y += 5)
        for (int x = 60; x < 270; x += 5)
            QVERIFY2(!is_water_blue(image.pixel(x, y)), qPrintable(QStringLiteral("water at %1,%2").arg(x).arg(y)));
    // The vessel itself is painted.
    QCOMPARE(QColor(image.pixel(165, 30)).name(), QStringLiteral("#e0e0e0"));
}

void TestWaterRipple::full_vessel_shows_water_at_top()
{
    ItemWaterRipple item;
    item.set_run(true);
    // 1100 ticks are exactly 100 steps, the highest level at which the item still runs. Another 11
    // ticks would end the run.
    tick(item, 1100);
    QCOMPARE(item.value(), 100);
    const QImage image = render(item, 330, 220);
    QVERIFY(is_water_blue(image.pixel(165, 5)));
    QVERIFY(is_water_blue(image.pixel(165, 215)));
    // Outside the circle the outer colour stays dry.
    QVERIFY(!is_water_blue(image.pixel(5, 110)));
}

void TestWaterRipple::zero_width_paints_without_fault()
{
    ItemWaterRipple item;
    item.set_run(true);
    tick(item, 500);
    render(item, 0, 0);
    render(item, 0, 50);
    // 500 ticks hold 45 full steps (495 ticks). Painting at width 0 must return normally and leave
    // the value alone.
    QCOMPARE(item.value(), 45);
}

QTEST_MAIN(TestWaterRipple)
#include "tst_waterripple.moc"
