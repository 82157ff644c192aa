/*
 * Tests the floor indicator and the direction arrow by painting them into images and reading
 * pixels back. The digit pictures each have a colour of their own and the arrow pictures carry
 * their row number in the red channel, so a painted pixel tells which picture, and which part of
 * it, landed there. For the arrow, each paint is also one step of the animation, so the tests
 * advance it by painting again. Other tests check the font size, the animation interval and how
 * odd property values are stored.
 */
#include "items/ItemArrow.h"
#include "items/ItemFloor.h"
#include "tst_display_items_support.h"

#include <QSignalSpy>
#include <QtTest>

using namespace display_items_test;

namespace {
const QColor red(255, 0, 0);
const QColor green(0, 255, 0);
const QColor blue(0, 0, 255);
const QColor yellow(255, 255, 0);
// The two arrows differ only in their blue channel, so the direction can be read from any drawn
// pixel.
constexpr int up_blue = 255;
constexpr int down_blue = 128;

// Arrow picture 20 by 60 whose row y has the red value 4 * y, so a painted
// row tells which picture row landed there; `blue` tells up from down.
QImage row_coded_picture(int blue)
{
    QImage image(20, 60, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(4 * y, 0, blue));
    return image;
}

// Picture row shown in image row `y`, or -1 where nothing is drawn.
int picture_row_at(const QImage &image, int y)
{
    // Column 10 is the middle of an image 20 wide. Transparency is tested first, because picture
    // row 0 also has red 0 and could not be told from an empty pixel by its red value.
    const QRgb pixel = image.pixel(10, y);
    return qAlpha(pixel) == 0 ? -1 : qRed(pixel) / 4;
}
}  // namespace

class TestDisplayItemsLift : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Floor indicator
    void floor_without_text_draws_nothing_data();
    void floor_without_text_draws_nothing();
    void image_mode_splits_the_width_data();
    void image_mode_splits_the_width();
    void one_character_is_drawn_unscaled_and_centred();
    void text_mode_fits_the_text_data();
    void text_mode_fits_the_text();

    // Arrow
    void arrow_needs_both_pictures_data();
    void arrow_needs_both_pictures();
    void scrolling_moves_four_pixels_per_paint_data();
    void scrolling_moves_four_pixels_per_paint();
    void blinking_alternates_with_every_paint();
    void state_is_kept_in_eight_bits();
    void state_sets_the_animation_interval();
    void zero_or_negative_speed_means_the_default_data();
    void zero_or_negative_speed_means_the_default();
    void hidden_arrow_keeps_the_edit_frame();

private:
    // The floor indicator gets a whole folder and finds the pictures in it by character, whereas
    // the arrow gets the paths of two single files.
    PictureFolder m_digits;
    PictureFolder m_arrows;
    QString m_up;
    QString m_down;

private Q_SLOTS:
    void initTestCase();
};

void TestDisplayItemsLift::initTestCase()
{
    // The file names are the characters of the floor text, so "21" shows green and then red.
    m_digits.solid("1.png", QSize(10, 10), red);
    m_digits.solid("2.png", QSize(10, 10), green);
    m_digits.solid("3.png", QSize(10, 10), blue);
    m_digits.solid("4.png", QSize(10, 10), yellow);
    m_up = m_arrows.save("up.png", row_coded_picture(up_blue));
    m_down = m_arrows.save("down.png", row_coded_picture(down_blue));
}

void TestDisplayItemsLift::floor_without_text_draws_nothing_data()
{
    // The column is a QVariant so that a floor never given a value can be told from an empty
    // string.
    QTest::addColumn<QVariant>("floor");
    QTest::addColumn<bool>("images");
    QTest::newRow("unset, text") << QVariant() << false;
    QTest::newRow("empty, text") << QVariant(QString()) << false;
    QTest::newRow("unset, images") << QVariant() << true;
    QTest::newRow("empty, images") << QVariant(QString()) << true;
}

// Not even the edit frame is drawn.
void TestDisplayItemsLift::floor_without_text_draws_nothing()
{
    QFETCH(QVariant, floor);
    QFETCH(bool, images);
    ItemFloor item;
    item.setSize(QSizeF(120, 60));
    // Edit mode and a valid picture folder are both set, so the lack of a text is the only reason
    // to draw nothing.
    item.setProperty("modify", true);
    item.setProperty("imgsource", m_digits.path());
    item.setProperty("mode", images);
    item.setProperty("floor", floor);
    QVERIFY(is_blank(paint_item(item)));
}

void TestDisplayItemsLift::image_mode_splits_the_width_data()
{
    QTest::addColumn<QVariant>("floor");
    QTest::addColumn<QList<QColor>>("slot_colours");
    // The floor may be a number or a string; 12 is split into its digits just as a text is.
    QTest::newRow("number 12") << QVariant(12) << QList<QColor>{red, green};
    QTest::newRow("text 21") << QVariant("21") << QList<QColor>{green, red};
    QTest::newRow("three") << QVariant("123") << QList<QColor>{red, green, blue};
    // At most three characters are shown: "1234" keeps three slots of 40, and 4.png, the yellow
    // one, must not appear.
    QTest::newRow("four, last not drawn") << QVariant("1234") << QList<QColor>{red, green, blue};
}

// Every picture is stretched over its whole slot, and nothing else is drawn.
void TestDisplayItemsLift::image_mode_splits_the_width()
{
    QFETCH(QVariant, floor);
    QFETCH(QList<QColor>, slot_colours);

    ItemFloor item;
    item.setSize(QSizeF(120, 60));
    item.setProperty("imgsource", m_digits.path());
    item.setProperty("mode", true);
    item.setProperty("floor", floor);
    const QImage image = paint_item(item);

    // Two characters give slots of 60 pixels and three give 40. The number of expected colours
    // sets the divisor, so the fourth character does not narrow the slots.
    const int slot_width = 120 / slot_colours.size();
    for (int i = 0; i < slot_colours.size(); ++i) {
        const QRgb expected = slot_colours.at(i).rgba();
        // Opposite corners of the slot are read, for example (40, 0) and (79, 59) for the second
        // of three, which shows that the picture is stretched both ways.
        for (const QPoint &p : {QPoint(i * slot_width, 0), QPoint((i + 1) * slot_width - 1, 59)})
            QCOMPARE(QColor(image.pixel(p)), QColor(expected));
    }
    QVERIFY(!has_colour(image, yellow));
}

void TestDisplayItemsLift::one_character_is_drawn_unscaled_and_centred()
{
    ItemFloor item;
    item.setSize(QSizeF(120, 60));
    item.setProperty("imgsource", m_digits.path());
    item.setProperty("mode", true);
    item.setProperty("floor", 3);
    // The 10 by 10 picture keeps its size: (120 - 10) / 2 = 55 and (60 - 10) / 2 = 25.
    QCOMPARE(ink_box(paint_item(item)), QRect(55, 25, 10, 10));
}

void TestDisplayItemsLift::text_mode_fits_the_text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::newRow("fits") << "8" << 200;
    QTest::newRow("too wide") << "B12345" << 80;
    QTest::newRow("far too wide") << "-12345678" << 30;
}

// A text that fits is drawn at the height; one too wide at 1, 11, 21 ...
// pixels, the first size whose text is at most 10 pixels narrower.
void TestDisplayItemsLift::text_mode_fits_the_text()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    const int height = 60;
    ItemFloor item;
    item.setSize(QSizeF(width, height));
    item.setProperty("floor", text);
    const auto text_width = [&](int size) {
        QFont font(ItemBase::default_font_family());
        font.setPixelSize(size);
        return QFontMetrics(font).boundingRect(text).width();
    };

    const int size = item.text_pixel_size(text);
    // Which branch a row takes depends on the measured font and not on the row's name.
    if (text_width(height) <= width) {
        QCOMPARE(size, height);
    } else {
        QCOMPARE(size % 10, 1);
        QVERIFY(size < height);
        // Either the text is at least width - 10 wide, so 70 or more in an item of 80, or the next
        // step would reach the item's height. Unlike the clock's rule, this one lets the text come
        // out wider than the item.
        QVERIFY(text_width(size) - width >= -10 || size + 10 >= height);
        if (size > 1)
            QVERIFY(text_width(size - 10) - width < -10);
    }
    QVERIFY(!is_blank(paint_item(item)));
}

void TestDisplayItemsLift::arrow_needs_both_pictures_data()
{
    QTest::addColumn<bool>("up_only");
    QTest::addColumn<int>("sta");
    // States 1 to 3 are each tried with one picture lacking, which makes six rows.
    for (int sta = 1; sta <= 3; ++sta) {
        QTest::addRow("up only, state %d", sta) << true << sta;
        QTest::addRow("down only, state %d", sta) << false << sta;
    }
}

void TestDisplayItemsLift::arrow_needs_both_pictures()
{
    QFETCH(bool, up_only);
    QFETCH(int, sta);
    ItemArrow item;
    item.setSize(QSizeF(20, 60));
    item.setProperty("modify", true);
    item.setProperty(up_only ? "upsrc" : "dnsrc", up_only ? m_up : m_down);
    // The direction is the one whose picture does exist, so a blank result comes from the lack of
    // the other picture.
    item.setProperty("dir", up_only ? 1 : 0);
    item.setProperty("sta", sta);
    // Several paints are needed, because a blinking or scrolling arrow might be blank in one frame
    // and show in the next.
    for (int frame = 0; frame < 3; ++frame)
        QVERIFY(is_blank(paint_item(item)));
}

void TestDisplayItemsLift::scrolling_moves_four_pixels_per_paint_data()
{
    QTest::addColumn<int>("dir");
    QTest::newRow("up") << 1;
    QTest::newRow("down") << 0;
    QTest::newRow("up as 257") << 257;
}

// Height 60, gap 30: the offsets run 0, 4, ... 88, then start over at 0
// because 92 reaches height + gap. The offset is read back from where the
// row-coded picture landed.
void TestDisplayItemsLift::scrolling_moves_four_pixels_per_paint()
{
    QFETCH(int, dir);
    // Only the low eight bits of the direction count: 257 becomes 1 and means up.
    const bool up = quint8(dir) != 0;
    ItemArrow item;
    item.setSize(QSizeF(20, 60));
    item.setProperty("upsrc", m_up);
    item.setProperty("dnsrc", m_down);
    item.setProperty("dir", dir);
    item.setProperty("sta", int(ItemArrow::Scrolling));

    QList<int> offsets;
    // The offsets 0 to 88 in steps of 4 take 23 paints; the 24th shows the start over at 0.
    for (int frame = 0; frame < 24; ++frame) {
        const QImage image = paint_item(item);
        // Finds the topmost drawn row. Two copies with a gap of 30 between them pass through 60
        // rows, so some part of a copy is always in view.
        int y = 0;
        while (y < 60 && picture_row_at(image, y) < 0)
            ++y;
        QVERIFY2(y < 60, "a copy of the picture is always in view");
        const int row = picture_row_at(image, y);
        QCOMPARE(qBlue(image.pixel(10, y)), up ? up_blue : down_blue);
        // Up: the first copy fills the top while offset < 60 (its row
        // `offset` at y 0); later the second copy starts at y = 90 - offset.
        // Down: the first copy starts at y = offset while offset <= 30;
        // later the second copy fills the top, its row 90 - offset at y 0.
        const int offset = up ? (y == 0 ? row : 90 - y) : (row == 0 ? y : 90 - row);
        // For example, going up with the first drawn row at y = 18 gives 90 - 18 = 72. Going down
        // with picture row 50 at the top gives 90 - 50 = 40.
        offsets << offset;
    }
    QList<int> expected;
    for (int offset = 0; offset <= 88; offset += 4)
        expected << offset;
    expected << 0;
    QCOMPARE(offsets, expected);
}

void TestDisplayItemsLift::blinking_alternates_with_every_paint()
{
    ItemArrow item;
    item.setSize(QSizeF(20, 60));
    item.setProperty("upsrc", m_up);
    item.setProperty("dnsrc", m_down);
    item.setProperty("dir", 1);
    item.setProperty("sta", int(ItemArrow::Blinking));
    QList<bool> shown;
    // paint_item() itself moves the blinking on, so each call flips the arrow between shown and
    // not shown, beginning with shown.
    for (int frame = 0; frame < 4; ++frame)
        shown << !is_blank(paint_item(item));
    QCOMPARE(shown, (QList<bool>{true, false, true, false}));

    // Blinking starts over with the picture shown.
    item.setProperty("sta", int(ItemArrow::Still));
    item.setProperty("sta", int(ItemArrow::Blinking));
    QVERIFY(!is_blank(paint_item(item)));
}

void TestDisplayItemsLift::state_is_kept_in_eight_bits()
{
    ItemArrow item;
    item.setProperty("sta", int(ItemArrow::Scrolling));
    QVERIFY(item.animation_interval() > 0);
    item.setProperty("sta", 0);
    QSignalSpy spy(&item, &ItemArrow::statusChanged);

    // 256 differs from the current 0, so the change signal is sent, yet the stored value is 256 -
    // 256 = 0 and no animation starts.
    item.setProperty("sta", 256);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(item.property("sta").toInt(), 0);
    QCOMPARE(item.animation_interval(), 0);

    // 259 - 256 = 3, which runs at the scrolling interval.
    item.setProperty("sta", 259);
    QCOMPARE(item.property("sta").toInt(), 3);
    QCOMPARE(item.animation_interval(), ItemArrow::default_speed_ms);
}

void TestDisplayItemsLift::state_sets_the_animation_interval()
{
    ItemArrow item;
    QCOMPARE(item.animation_interval(), 0);
    item.setProperty("sta", int(ItemArrow::Blinking));
    // Blinking has a fixed interval of its own; the speed property applies to scrolling.
    QCOMPARE(item.animation_interval(), ItemArrow::blink_interval_ms);
    item.setProperty("sta", int(ItemArrow::Scrolling));
    QCOMPARE(item.animation_interval(), 30);
    item.setProperty("speed", 50);
    QCOMPARE(item.animation_interval(), 50);
    item.setProperty("sta", int(ItemArrow::Still));
    QCOMPARE(item.animation_interval(), 0);
    // Changing the speed of a still arrow must not start the animation, so the interval stays 0.
    item.setProperty("speed", 70);
    QCOMPARE(item.animation_interval(), 0);
}

void TestDisplayItemsLift::zero_or_negative_speed_means_the_default_data()
{
    QTest::addColumn<int>("speed");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -20;
}

void TestDisplayItemsLift::zero_or_negative_speed_means_the_default()
{
    QFETCH(int, speed);
    ItemArrow item;
    item.setProperty("sta", int(ItemArrow::Scrolling));
    QSignalSpy spy(&item, &ItemArrow::speedChanged);
    item.setProperty("speed", speed);
    // The written value differs from the default already in place, so one signal is sent even
    // though the property reads the same as before.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(item.property("speed").toInt(), ItemArrow::default_speed_ms);
    QCOMPARE(item.animation_interval(), ItemArrow::default_speed_ms);
}

void TestDisplayItemsLift::hidden_arrow_keeps_the_edit_frame()
{
    ItemArrow item;
    item.setSize(QSizeF(20, 60));
    item.setProperty("upsrc", m_up);
    item.setProperty("dnsrc", m_down);
    item.setProperty("modify", true);
    item.setProperty("sta", 0);
    const QImage image = paint_item(item);
    // State 0 hides the arrow but not the frame: the left edge is red while the middle, where the
    // picture would be, stays transparent.
    QCOMPARE(QColor(image.pixel(0, 30)), QColor("red"));
    QCOMPARE(qAlpha(image.pixel(10, 30)), 0);
}

QTEST_MAIN(TestDisplayItemsLift)
#include "tst_display_items_lift.moc"
