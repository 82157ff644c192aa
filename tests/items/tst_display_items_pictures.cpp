/*
 * Checks how a nameplate and a logo paint their pictures, by painting each item straight into a
 * transparent image, without a window, and looking at the pixels. Properties are written by name,
 * and the pictures are solid colours generated into temporary folders, so a colour in the result
 * tells which source it came from. One blue square is made before the first test and shared by
 * path; tests that need other files write their own.
 */
#include "items/ItemLogo.h"
#include "items/ItemNameplate.h"
#include "tst_display_items_support.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using namespace display_items_test;

namespace {
const QColor red(255, 0, 0);
const QColor green(0, 255, 0);
const QColor blue(0, 0, 255);

QFont font_of(int pixel_size)
{
    QFont font(ItemBase::default_font_family());
    font.setPixelSize(pixel_size);
    return font;
}

// Measures the bounding box of the text, not its advance width. The fitting test builds an item
// width from this number, so a different measure here would shift its ten pixel limit.
int text_width(const QString &text, int pixel_size)
{
    return QFontMetrics(font_of(pixel_size)).boundingRect(text).width();
}

// A text and a height at which one pixel size less draws the text just as
// wide, so that fitting again from size 1 gives a smaller size than the
// height only when the fit runs at all.
bool find_width_plateau(QString &text, int &height)
{
    for (const QString &candidate : {QStringLiteral("l"), QStringLiteral("I"), QStringLiteral("1"),
                                     QStringLiteral("il"), QStringLiteral("Ab")}) {
        // Heights 20 to 79 are tried, each against the size one below it. When nothing matches,
        // text and height keep the values the caller gave them.
        for (int h = 20; h < 80; ++h) {
            if (text_width(candidate, h) == text_width(candidate, h - 1)) {
                text = candidate;
                height = h;
                return true;
            }
        }
    }
    return false;
}
}  // namespace

class TestDisplayItemsPictures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    // Nameplate
    void nameplate_puts_the_picture_left_of_the_text();
    void nameplate_fits_when_less_than_ten_pixels_are_free_data();
    void nameplate_fits_when_less_than_ten_pixels_are_free();
    void nameplate_without_picture_shows_no_text();

    // Logo
    void logo_stretches_its_picture();
    void logo_reads_a_path_once();
    void logo_without_picture_draws_nothing_data();
    void logo_without_picture_draws_nothing();
    void picture_set_before_the_size_still_shows();

private:
    // Owns the temporary folder, so it has to live as long as tests read m_square.
    PictureFolder m_pictures;
    QString m_square;
};

void TestDisplayItemsPictures::initTestCase()
{
    m_square = m_pictures.solid("square.png", QSize(40, 40), blue);
}

// 300 by 40: the picture fills (0, 0, 40, 40), the text stays right of it.
void TestDisplayItemsPictures::nameplate_puts_the_picture_left_of_the_text()
{
    ItemNameplate item;
    item.setSize(QSizeF(300, 40));
    item.setProperty("imgsrc", m_square);
    item.setProperty("text", QStringLiteral("Lobby"));
    item.setProperty("txtcolor", red);
    const QImage image = paint_item(item);

    QCOMPARE(ink_box(image.copy(0, 0, 40, 40)), QRect(0, 0, 40, 40));
    QVERIFY(!has_colour(image.copy(0, 0, 40, 40), red));
    // The copy starts at x 40, so positions in text_box count from the picture's right edge and
    // the middle of the rest is 260 / 2 = 130.
    const QRect text_box = ink_box(image.copy(40, 0, 260, 40));
    QVERIFY(!text_box.isEmpty());
    QVERIFY(has_colour(image, red));
    // Centred in the 260 wide rest.
    QVERIFY(qAbs(text_box.center().x() - 130) <= 2);
}

void TestDisplayItemsPictures::nameplate_fits_when_less_than_ten_pixels_are_free_data()
{
    QTest::addColumn<int>("free_pixels");
    QTest::addColumn<bool>("refitted");
    QTest::newRow("11 free") << 11 << false;
    QTest::newRow("10 free") << 10 << false;
    QTest::newRow("9 free") << 9 << true;
}

void TestDisplayItemsPictures::nameplate_fits_when_less_than_ten_pixels_are_free()
{
    QFETCH(int, free_pixels);
    QFETCH(bool, refitted);
    QString text;
    int height = 0;
    // Without a plateau a refit could not be told from no refit, so the test is skipped rather
    // than failed.
    if (!find_width_plateau(text, height))
        QSKIP("no text in this font draws equally wide at two neighbouring sizes");

    ItemNameplate item;
    // The square picture takes height pixels, then come the text and the free pixels. With height
    // 40, a text 5 wide and 9 free, the item is 54 wide and 14 remain beside the picture.
    item.setSize(QSizeF(height + text_width(text, height) + free_pixels, height));
    item.setProperty("imgsrc", m_pictures.solid("plate.png", QSize(height, height), blue));
    item.setProperty("text", text);
    // On a plateau a refit ends at a smaller size of equal width, so a size below the height shows
    // that the fit ran.
    if (refitted)
        QVERIFY(item.text_pixel_size() < height);
    else
        QCOMPARE(item.text_pixel_size(), height);
}

void TestDisplayItemsPictures::nameplate_without_picture_shows_no_text()
{
    ItemNameplate item;
    item.setSize(QSizeF(300, 40));
    item.setProperty("text", QStringLiteral("Lobby"));
    item.setProperty("imgsrc", m_pictures.path() + "/missing.png");
    QVERIFY(is_blank(paint_item(item)));

    // Edit mode must bring out the frame, red at the left edge, while the centre stays
    // transparent.
    item.setProperty("modify", true);
    const QImage image = paint_item(item);
    QCOMPARE(QColor(image.pixel(0, 20)), QColor("red"));
    QCOMPARE(qAlpha(image.pixel(150, 20)), 0);
}

void TestDisplayItemsPictures::logo_stretches_its_picture()
{
    ItemLogo item;
    item.setSize(QSizeF(120, 30));
    item.setProperty("src", m_square);
    // A 40 by 40 picture has to cover all of 120 by 30, so the aspect ratio is not kept.
    QCOMPARE(ink_box(paint_item(item)), QRect(0, 0, 120, 30));

    // The logo has no edit frame.
    item.setProperty("modify", true);
    QVERIFY(!has_colour(paint_item(item), QColor("red")));
}

// The file is read when the path changes, not when the same path is
// written again.
void TestDisplayItemsPictures::logo_reads_a_path_once()
{
    // A folder of its own, because the test overwrites its picture and m_square is shared.
    PictureFolder folder;
    const QString path = folder.solid("logo.png", QSize(8, 8), red);
    ItemLogo item;
    item.setSize(QSizeF(40, 40));
    QSignalSpy spy(&item, &ItemLogo::backgroundimgChanged);
    item.setProperty("src", path);
    // Same path, new content: the second write of src must neither notify nor show the green.
    folder.solid("logo.png", QSize(8, 8), green);
    item.setProperty("src", path);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(QColor(paint_item(item).pixel(20, 20)), red);

    // Going to another path and back makes it a change again, so the file is read anew and green
    // appears.
    item.setProperty("src", m_square);
    item.setProperty("src", path);
    QCOMPARE(QColor(paint_item(item).pixel(20, 20)), green);
}

void TestDisplayItemsPictures::logo_without_picture_draws_nothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("empty path") << QString();
    QTest::newRow("missing file") << "missing.png";
    QTest::newRow("not a picture") << "notes.png";
}

void TestDisplayItemsPictures::logo_without_picture_draws_nothing()
{
    QFETCH(QString, file);
    PictureFolder folder;
    QFile notes(folder.path() + "/notes.png");
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    // Closing flushes the words to disk before the logo tries to read them.
    notes.close();

    ItemLogo item;
    item.setSize(QSizeF(40, 40));
    // An empty path is passed on as it is; joined to the folder it would name the folder instead.
    item.setProperty("src", file.isEmpty() ? file : folder.path() + "/" + file);
    QVERIFY(is_blank(paint_item(item)));
}

// In QML a picture path may be written before a layout gives the item its
// size; the picture then keeps its own size and is stretched later.
void TestDisplayItemsPictures::picture_set_before_the_size_still_shows()
{
    ItemLogo logo;
    logo.setProperty("src", m_square);
    logo.setSize(QSizeF(50, 20));
    QCOMPARE(ink_box(paint_item(logo)), QRect(0, 0, 50, 20));

    ItemNameplate plate;
    plate.setProperty("imgsrc", m_square);
    plate.setSize(QSizeF(200, 20));
    // The plate is 20 high, so its picture is expected in the leftmost 20 by 20 square.
    QCOMPARE(ink_box(paint_item(plate).copy(0, 0, 20, 20)), QRect(0, 0, 20, 20));
}

QTEST_MAIN(TestDisplayItemsPictures)
#include "tst_display_items_pictures.moc"
