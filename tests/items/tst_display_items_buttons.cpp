/*
 * Tests the floor-button panel and the touch button from outside, through properties, signals and
 * painted pixels. Layout tests compare the rectangles an item computes; touch tests put the item
 * into a TouchWindow, send mouse events and compare the recorded signals and the colour then
 * painted. Ticks are given by calling the tick slots by hand, so real waiting is left to the touch
 * button's release delay. The pictures are solid colours, which lets one pixel tell a lit button
 * from a dark one.
 */
#include "Wait.h"

#include "items/ItemFloorButton.h"
#include "items/ItemTouchButton.h"
#include "tst_display_items_support.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

using namespace display_items_test;

namespace {
const QColor lit_colour(255, 0, 0);
const QColor dark_colour(0, 0, 255);

// Counts from 1, so the label at index i reads i + 1: labels(12) ends with "12" at index 11.
QStringList labels(int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << QString::number(i);
    return list;
}

// Labels that draw nothing, so only the pictures show.
QStringList blank_labels(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QString();
    return list;
}

// Puts an item into a window so that touches travel the real way, from the
// window through Qt Quick's delivery to the item.
class TouchWindow
{
public:
    // The window takes the item's size and the item sits at its origin, so window and item
    // coordinates agree. setParentItem() sets the visual parent only and the caller still owns the
    // item. The tests declare the item before the window, so the window is destroyed first.
    explicit TouchWindow(QQuickItem &item)
    {
        m_window.resize(int(item.width()), int(item.height()));
        item.setParentItem(m_window.contentItem());
        m_window.show();
    }

    void press(const QPoint &p) { QTest::mousePress(&m_window, Qt::LeftButton, Qt::NoModifier, p); }
    void release(const QPoint &p) { QTest::mouseRelease(&m_window, Qt::LeftButton, Qt::NoModifier, p); }
    void click(const QPoint &p)
    {
        // Both events come from the same point, so a click releases the button it pressed.
        press(p);
        release(p);
    }

private:
    QQuickWindow m_window;
};

// Copies the recorded arguments into a plain list, so QCOMPARE can hold a whole sequence of
// signals, order included, against a literal.
QList<QVariantList> clicks(const QSignalSpy &spy)
{
    QList<QVariantList> list;
    for (const QVariantList &args : spy)
        list << args;
    return list;
}
}  // namespace

// Each test builds its own item, so no lights or ids carry over between tests. What they share is
// the picture paths, set once in initTestCase() and only read after that.
class TestDisplayItemsButtons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    // Floor-button panel: geometry
    void half_circle_runs_over_the_upper_half();
    // QtTest calls the slot with the _data suffix first to fill a table, then runs the slot of the
    // same name without it once for each row.
    void grid_layout_data();
    void grid_layout();
    void grid_centres_a_short_last_row();
    void empty_list_lays_out_nothing();

    // Floor-button panel: touches and lights
    void released_button_goes_dark_at_the_third_tick();
    void button_released_elsewhere_stays_lit();
    void held_button_stays_lit();
    void button_state_outside_the_panel_is_ignored_data();
    void button_state_outside_the_panel_is_ignored();
    void press_on_empty_space_only_beeps();
    void id_list_sets_the_reported_ids_data();
    void id_list_sets_the_reported_ids();
    void new_label_list_darkens_every_button();
    void edit_mode_press_reports_nothing();
    void half_circle_press_passes_lit_buttons_on();

    // Touch button
    void touch_button_lights_while_pressed();
    void touch_button_afterglow();
    void touch_button_held_lit();
    void touch_button_in_edit_mode_reports_nothing();

private:
    PictureFolder m_pictures;
    QString m_lit;
    QString m_dark;
    QString m_small;
    QString m_square;
};

void TestDisplayItemsButtons::initTestCase()
{
    // The lit and dark pictures differ only in colour. The small one makes 20 by 20 buttons on the
    // half circle, and the square one has the size of a full grid button, 100 by 100, so its edges
    // can be checked to the pixel.
    m_lit = m_pictures.solid("lit.png", QSize(80, 80), lit_colour);
    m_dark = m_pictures.solid("dark.png", QSize(80, 80), dark_colour);
    m_small = m_pictures.solid("small.png", QSize(20, 20), dark_colour);
    m_square = m_pictures.solid("square.png", QSize(100, 100), dark_colour);
}

// Five buttons: step 36 degrees, the first at 198 and the last at 342,
// around the middle of the bottom edge.
void TestDisplayItemsButtons::half_circle_runs_over_the_upper_half()
{
    ItemFloorButton item;
    item.setSize(QSizeF(300, 160));
    item.setProperty("releaseSrc", m_small);
    item.setProperty("layoutradius", 100.0);
    item.setProperty("txtlist", blank_labels(5));

    // Each button gets 180 / 5 = 36 degrees and sits in the middle of its share, so the first is
    // at 180 + 18 = 198. Because y grows downwards, 270 degrees is the top of the arc, at (150,
    // 60).
    const QList<double> degrees = {198, 234, 270, 306, 342};
    QVector<QPoint> expected;
    for (double a : degrees) {
        // This value of pi is a hair too large, which puts the cosine of 270 degrees just above
        // zero. int() then gives x = 150; a result just below 150 would be cut to 149.
        const double r = a * 3.141592654 / 180.0;
        expected << QPoint(int(150 + 100 * std::cos(r)), int(160 + 100 * std::sin(r)));
    }
    QCOMPARE(item.circle_positions(), expected);

    const QImage image = paint_item(item);
    for (const QPoint &centre : expected) {
        // A 20 by 20 picture covers the offsets -10 to +9 around its centre, so (-10, -10) is its
        // first pixel and +11 is clear of it. Looking up the index by position works because the
        // five centres differ.
        QCOMPARE(QColor(image.pixel(centre)), dark_colour);
        QCOMPARE(QColor(image.pixel(centre + QPoint(-10, -10))), dark_colour);
        QCOMPARE(qAlpha(image.pixel(centre + QPoint(11, 0))), 0);
        QCOMPARE(item.button_rects().at(expected.indexOf(centre)), QRect(centre - QPoint(10, 10), QSize(20, 20)));
    }
}

void TestDisplayItemsButtons::grid_layout_data()
{
    // The columns are the number of labels, the item's size and the rectangles expected for the
    // first and last button. In the first row 500 / 110 gives 4 columns of 125 and 360 / 3 gives
    // rows of 120. A button of 100 is centred in its cell at (12, 10), and the last one lands at 3
    // * 125 + 12 = 387 and 2 * 120 + 10 = 250.
    QTest::addColumn<int>("count");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("first");
    // In the other rows, 240 / 3 = 80 sets the side, with (125 - 80) / 2 = 22 as the left margin.
    // Three buttons in 500 make columns of 166, so x is 33 and then 2 * 166 + 33 = 365. At width
    // 50 there are three rows of 100, each with a square of 50 that starts 25 down.
    QTest::addColumn<QRect>("last");

    // Pitch 110: four columns of 125, three rows.
    QTest::newRow("12 in 500 by 360") << 12 << QSize(500, 360) << QRect(12, 10, 100, 100)
                                      << QRect(387, 250, 100, 100);
    // Rows of 80 are too low: square buttons as high as a row.
    QTest::newRow("12 in 500 by 240") << 12 << QSize(500, 240) << QRect(22, 0, 80, 80) << QRect(397, 160, 80, 80);
    // Wide enough for one row.
    QTest::newRow("3 in 500 by 100") << 3 << QSize(500, 100) << QRect(33, 0, 100, 100) << QRect(365, 0, 100, 100);
    // Narrower than one pitch: a single column of squares as wide as it.
    QTest::newRow("3 in 50 by 300") << 3 << QSize(50, 300) << QRect(0, 25, 50, 50) << QRect(0, 225, 50, 50);
}

void TestDisplayItemsButtons::grid_layout()
{
    QFETCH(int, count);
    QFETCH(QSize, size);
    QFETCH(QRect, first);
    QFETCH(QRect, last);

    ItemFloorButton item;
    item.setSize(size);
    item.setProperty("layoutmode", 1);
    item.setProperty("txtlist", labels(count));
    // No picture is set here: the grid rectangles come from the item's size and the number of
    // labels alone.
    const QVector<QRect> rects = item.button_rects();
    QCOMPARE(rects.size(), count);
    QCOMPARE(rects.first(), first);
    QCOMPARE(rects.last(), last);
}

// Ten buttons in four columns: the last row of two moves right by one cell.
void TestDisplayItemsButtons::grid_centres_a_short_last_row()
{
    ItemFloorButton item;
    item.setSize(QSizeF(500, 360));
    item.setProperty("layoutmode", 1);
    item.setProperty("releaseSrc", m_square);
    item.setProperty("txtlist", blank_labels(10));
    // Rows hold 4, 4 and 2 buttons. The last row has two free cells, and half of them, one cell of
    // 125, goes to its left. Button 4 starts the full second row and keeps the normal margin.
    const QVector<QRect> rects = item.button_rects();
    QCOMPARE(rects.at(4), QRect(12, 130, 100, 100));
    QCOMPARE(rects.at(8), QRect(12 + 125, 250, 100, 100));
    QCOMPARE(rects.at(9), QRect(12 + 250, 250, 100, 100));

    // The pictures are drawn into those rectangles.
    const QImage image = paint_item(item);
    // Button 8 starts at (137, 250) and button 9 ends at (262 + 99, 250 + 99) = (361, 349). These
    // two corners must be drawn, while x = 136 and x = 362 lie one pixel outside.
    QCOMPARE(QColor(image.pixel(137, 250)), dark_colour);
    QCOMPARE(QColor(image.pixel(361, 349)), dark_colour);
    QCOMPARE(qAlpha(image.pixel(136, 300)), 0);
    QCOMPARE(qAlpha(image.pixel(362, 300)), 0);
}

void TestDisplayItemsButtons::empty_list_lays_out_nothing()
{
    // The label list is never set, in either layout mode. A release picture is set, so a blank
    // image is due to the empty list and not to a lacking picture.
    for (int mode : {0, 1}) {
        ItemFloorButton item;
        item.setSize(QSizeF(300, 200));
        item.setProperty("layoutmode", mode);
        item.setProperty("releaseSrc", m_dark);
        QVERIFY(item.button_rects().isEmpty());
        QVERIFY(is_blank(paint_item(item)));
    }
}

namespace {
// A 500 by 360 grid of 12 buttons with lit and dark pictures.
struct Panel
{
    // The picture paths are passed in because they belong to the test class. With the grid
    // rectangles of 100 by 100, button 0 covers (12, 10) to (111, 109).
    explicit Panel(const QString &lit, const QString &dark)
    {
        item.setSize(QSizeF(500, 360));
        item.setProperty("layoutmode", 1);
        item.setProperty("pressSrc", lit);
        item.setProperty("releaseSrc", dark);
        item.setProperty("txtlist", labels(12));
    }

    // The index counts from 0 and must lie within the current label list, since at() does not
    // accept one outside it.
    QPoint centre(int index) const { return item.button_rects().at(index).center(); }
    // Paints the whole panel anew on each call, so the result shows the state at that moment, and
    // reads the top-left pixel of the button.
    QColor colour(int index) { return QColor(paint_item(item).pixel(item.button_rects().at(index).topLeft())); }

    ItemFloorButton item;
};
}  // namespace

void TestDisplayItemsButtons::released_button_goes_dark_at_the_third_tick()
{
    Panel panel(m_lit, m_dark);
    TouchWindow window(panel.item);
    QSignalSpy spy(&panel.item, &ItemFloorButton::button_click);
    QSignalSpy beeps(&panel.item, &ItemFloorButton::click_beep);

    window.press(panel.centre(3));
    QCOMPARE(panel.colour(3), lit_colour);
    QCOMPARE(panel.colour(2), dark_colour);
    window.release(panel.centre(3));
    // Without an id list a button reports its index + 1, so index 3 gives 4. The release is
    // reported at once, whereas the light waits for the ticks below. Only the press beeps.
    QCOMPARE(clicks(spy), (QList<QVariantList>{{4, true}, {4, false}}));
    QCOMPARE(beeps.count(), 1);

    // Two ticks after the release the button must still be lit; the third puts it out.
    panel.item.on_click_release_timeout();
    panel.item.on_click_release_timeout();
    QCOMPARE(panel.colour(3), lit_colour);
    panel.item.on_click_release_timeout();
    QCOMPARE(panel.colour(3), dark_colour);
}

void TestDisplayItemsButtons::button_released_elsewhere_stays_lit()
{
    Panel panel(m_lit, m_dark);
    TouchWindow window(panel.item);
    window.press(panel.centre(0));
    // The press is at (61, 59) and the release at (61, 159), which is inside button 4 in the row
    // below. Button 0 therefore gets no release of its own, and even five ticks, more than the
    // three a released button needs, leave it lit.
    window.release(panel.centre(0) + QPoint(0, 100));
    for (int tick = 0; tick < 5; ++tick)
        panel.item.on_click_release_timeout();
    QCOMPARE(panel.colour(0), lit_colour);
}

// Also across the wrap of the 8-bit tick counter.
void TestDisplayItemsButtons::held_button_stays_lit()
{
    Panel panel(m_lit, m_dark);
    TouchWindow window(panel.item);
    // The state is set before the click, so the light is already held when the ticks after the
    // release begin. 300 ticks take an 8-bit counter past 255 and back through the low values.
    panel.item.set_button_state(3, true);
    window.click(panel.centre(3));
    for (int tick = 0; tick < 300; ++tick)
        panel.item.on_click_release_timeout();
    QCOMPARE(panel.colour(3), lit_colour);

    // Ending the hold darkens the button at once, without a further tick.
    panel.item.set_button_state(3, false);
    QCOMPARE(panel.colour(3), dark_colour);
}

void TestDisplayItemsButtons::button_state_outside_the_panel_is_ignored_data()
{
    // The test fills the panel with 64 labels, so the valid indexes are 0 to 63. The rows try the
    // nearest index on either side and some further out.
    QTest::addColumn<int>("index");
    QTest::newRow("-1") << -1;
    QTest::newRow("64") << 64;
    QTest::newRow("65") << 65;
    QTest::newRow("1000") << 1000;
}

void TestDisplayItemsButtons::button_state_outside_the_panel_is_ignored()
{
    QFETCH(int, index);
    Panel panel(m_lit, m_dark);
    panel.item.setProperty("txtlist", labels(64));
    QMetaObject::invokeMethod(&panel.item, "set_button_state", Q_ARG(int, index), Q_ARG(bool, true));
    const QImage image = paint_item(panel.item);
    // Finding the dark colour proves that the pictures were drawn; without that, the absence of
    // the lit colour would mean nothing. The whole image is searched because a wrong index could
    // light any button.
    QVERIFY(has_colour(image, dark_colour));
    QVERIFY(!has_colour(image, lit_colour));
}

void TestDisplayItemsButtons::press_on_empty_space_only_beeps()
{
    Panel panel(m_lit, m_dark);
    TouchWindow window(panel.item);
    QSignalSpy spy(&panel.item, &ItemFloorButton::button_click);
    QSignalSpy beeps(&panel.item, &ItemFloorButton::click_beep);
    // Button 0 starts at (12, 10), so (5, 5) hits none. One beep for a press and a release shows
    // that the release is silent here too.
    window.click(QPoint(5, 5));
    QCOMPARE(beeps.count(), 1);
    QCOMPARE(spy.count(), 0);
    QVERIFY(!has_colour(paint_item(panel.item), lit_colour));
}

void TestDisplayItemsButtons::id_list_sets_the_reported_ids_data()
{
    // The expected ids belong to buttons 0, 1, 2 and 11. A button past the end of the list keeps
    // the id it had, which is why button 2 still reports 7 in the first row and button 11 its
    // default of 12.
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QList<int>>("reported");

    QTest::newRow("number and text") << QStringList{"10", "x"} << QList<int>{10, 0, 7, 12};
    // 300 - 256 = 44, and 255 still fits. "-1" gives 0, as text that is no number does, and not
    // 255.
    QTest::newRow("cut to 8 bits") << QStringList{"300", "255", "-1"} << QList<int>{44, 255, 0, 12};
    QTest::newRow("empty list restores") << QStringList{} << QList<int>{1, 2, 3, 12};
    QStringList long_list;
    for (int i = 0; i < 70; ++i)
        long_list << QString::number(100 + i);
    // The 70 entries run past the 64 buttons of a full panel, yet those at the front still count:
    // button 11 reports 100 + 11 = 111.
    QTest::newRow("longer than the panel") << long_list << QList<int>{100, 101, 102, 111};
}

// Buttons 0, 1, 2 and 11 are touched after a list that set the first three
// ids to 7; reading the list back gives nothing.
void TestDisplayItemsButtons::id_list_sets_the_reported_ids()
{
    QFETCH(QStringList, ids);
    QFETCH(QList<int>, reported);

    Panel panel(m_lit, m_dark);
    TouchWindow window(panel.item);
    panel.item.setProperty("idlist", QStringList{"7", "7", "7"});
    panel.item.setProperty("idlist", ids);
    QVERIFY(!panel.item.property("idlist").isValid());

    QSignalSpy spy(&panel.item, &ItemFloorButton::button_click);
    QList<int> seen;
    for (int index : {0, 1, 2, 11}) {
        window.press(panel.centre(index));
        // Each release leaves its own report in the spy. The press is the newest entry at this
        // point, so takeLast() picks it and not the release of the button before.
        seen << spy.takeLast().at(0).toInt();
        window.release(panel.centre(index));
    }
    QCOMPARE(seen, reported);
}

void TestDisplayItemsButtons::new_label_list_darkens_every_button()
{
    Panel panel(m_lit, m_dark);
    TouchWindow window(panel.item);
    QSignalSpy spy(&panel.item, &ItemFloorButton::txtlistChanged);
    // Two kinds of light are on: button 0 glows after a click and button 5 is held on by its
    // state. The changed list has to put out both.
    window.click(panel.centre(0));
    panel.item.set_button_state(5, true);

    // Writing an equal list counts as no change: no signal is sent and the lights stay on. Below,
    // one differing label out of twelve is enough to reset them all.
    panel.item.setProperty("txtlist", labels(12));
    QCOMPARE(spy.count(), 0);
    QVERIFY(has_colour(paint_item(panel.item), lit_colour));

    QStringList changed = labels(12);
    changed[11] = QStringLiteral("B1");
    panel.item.setProperty("txtlist", changed);
    QCOMPARE(spy.count(), 1);
    QVERIFY(!has_colour(paint_item(panel.item), lit_colour));
}

void TestDisplayItemsButtons::edit_mode_press_reports_nothing()
{
    Panel panel(m_lit, m_dark);
    TouchWindow window(panel.item);
    panel.item.setProperty("modify", true);
    QSignalSpy spy(&panel.item, &ItemFloorButton::button_click);
    QSignalSpy beeps(&panel.item, &ItemFloorButton::click_beep);
    // Outside edit mode this spot both beeps and reports, so the silence comes from the modify
    // property.
    window.click(panel.centre(0));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(beeps.count(), 0);
}

// With radius 0 every button sits on the same spot. A press lights the
// first dark one there; on the way it reports each lit one it passes.
void TestDisplayItemsButtons::half_circle_press_passes_lit_buttons_on()
{
    ItemFloorButton item;
    item.setSize(QSizeF(200, 100));
    item.setProperty("releaseSrc", m_small);
    item.setProperty("pressSrc", m_small);
    item.setProperty("txtlist", blank_labels(3));
    TouchWindow window(item);
    QSignalSpy spy(&item, &ItemFloorButton::button_click);
    // All three 20 by 20 rectangles are centred on (100, 100), the middle of the bottom edge.
    // Their lower half is outside the window, so the touch goes 5 pixels above that edge.
    const QPoint spot(100, 100 - 5);

    window.press(spot);
    QCOMPARE(clicks(spy), (QList<QVariantList>{{1, true}}));
    spy.clear();
    window.release(spot);
    // The release walks the pile in the same order, past the first button and on to the second.
    // The next press gets as far as the third, so by then the first two count as lit.
    QCOMPARE(clicks(spy), (QList<QVariantList>{{1, false}, {2, false}}));
    spy.clear();
    window.press(spot);
    QCOMPARE(clicks(spy), (QList<QVariantList>{{1, true}, {2, true}, {3, true}}));
}

namespace {
struct TouchButton
{
    // The item is 60 by 40, so (30, 20), where the tests touch it and colour() reads it, is its
    // middle.
    explicit TouchButton(const QString &lit, const QString &dark)
    {
        item.setSize(QSizeF(60, 40));
        item.setProperty("pressSrc", lit);
        item.setProperty("releaseSrc", dark);
    }

    QColor colour() { return QColor(paint_item(item).pixel(30, 20)); }

    ItemTouchButton item;
};
}  // namespace

void TestDisplayItemsButtons::touch_button_lights_while_pressed()
{
    TouchButton button(m_lit, m_dark);
    TouchWindow window(button.item);
    QSignalSpy spy(&button.item, &ItemTouchButton::button_click);
    QSignalSpy beeps(&button.item, &ItemTouchButton::click_beep);
    QCOMPARE(button.colour(), dark_colour);

    window.press(QPoint(30, 20));
    QCOMPARE(button.colour(), lit_colour);
    // No buttonid has been set, so the button reports 255.
    QCOMPARE(clicks(spy), (QList<QVariantList>{{255, true}}));
    QCOMPARE(beeps.count(), 1);

    window.release(QPoint(30, 20));
    // The picture changes back at once, but the report of the release is held back by the delay,
    // so there is still only one signal at this point.
    QCOMPARE(button.colour(), dark_colour);
    QCOMPARE(spy.count(), 1);
    WAIT_COMPARE(spy.count(), 2, 1000);  // after the release delay
    QCOMPARE(spy.last(), (QVariantList{255, false}));
}

void TestDisplayItemsButtons::touch_button_afterglow()
{
    TouchButton button(m_lit, m_dark);
    TouchWindow window(button.item);
    button.item.setProperty("enabledelay", true);
    button.item.setProperty("buttonid", 7);
    QSignalSpy spy(&button.item, &ItemTouchButton::button_click);

    window.click(QPoint(30, 20));
    // The signals sent so far are counted instead of assumed, so the wait ends with the report
    // that follows the release delay.
    const int reported = spy.count();
    WAIT_VERIFY(spy.count() > reported, 1000);  // after the release delay
    QCOMPARE(spy.last(), (QVariantList{7, false}));
    // With enabledelay on, the light outlasts even the delayed report. It goes out at the next
    // tick, which is given by hand below.
    QCOMPARE(button.colour(), lit_colour);
    QVERIFY(button.item.afterglow_running());

    button.item.on_tick_timeout();
    QCOMPARE(button.colour(), dark_colour);
    QVERIFY(!button.item.afterglow_running());
}

void TestDisplayItemsButtons::touch_button_held_lit()
{
    TouchButton button(m_lit, m_dark);
    TouchWindow window(button.item);
    button.item.setProperty("buttonlight", true);
    QCOMPARE(button.colour(), lit_colour);

    // The held light has to survive a plain release first and then, with enabledelay on, a tick of
    // the kind that ends an afterglow.
    window.click(QPoint(30, 20));
    QCOMPARE(button.colour(), lit_colour);
    button.item.setProperty("enabledelay", true);
    window.click(QPoint(30, 20));
    button.item.on_tick_timeout();
    QCOMPARE(button.colour(), lit_colour);

    // Nothing else keeps the button lit by now, so clearing the property darkens it without
    // another tick.
    button.item.setProperty("buttonlight", false);
    QCOMPARE(button.colour(), dark_colour);
}

void TestDisplayItemsButtons::touch_button_in_edit_mode_reports_nothing()
{
    TouchButton button(m_lit, m_dark);
    TouchWindow window(button.item);
    button.item.setProperty("modify", true);
    QSignalSpy spy(&button.item, &ItemTouchButton::button_click);
    QSignalSpy beeps(&button.item, &ItemTouchButton::click_beep);
    window.click(QPoint(30, 20));
    // A click outside edit mode reports after the release delay, from a
    // timer the button does not show: only letting that time pass can show
    // that none was started.
    run_events_for(ItemTouchButton::release_delay_ms * 3);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(beeps.count(), 0);
    QCOMPARE(button.colour(), dark_colour);
}

// QTEST_MAIN supplies main() and the application object that windows and fonts need. As the class
// is declared in a .cpp file, its moc output has to be included after it.
QTEST_MAIN(TestDisplayItemsButtons)
#include "tst_display_items_buttons.moc"
