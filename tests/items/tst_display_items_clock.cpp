/*
 * Tests the text, the font size and the painting of the clock item with the time held still. The
 * selection tables run through the type and format numbers, including ones out of range, and
 * compare the resulting string. The painting tests compare whole images, and the fitting test
 * measures text with the same font family as the item to check the size it picks. The last test
 * counts change signals when a value is written twice.
 */
#include "items/ItemTime.h"
#include "tst_display_items_support.h"

#include <QSignalSpy>
#include <QtTest>

using namespace display_items_test;

namespace {
// Thursday 5 March 2026, 15:07:09.
const QDateTime fixed_time(QDate(2026, 3, 5), QTime(15, 7, 9));

// Replaces the item's source of time, so the expected strings do not depend on when the test runs.
// It has to be called before the text is read or painted.
void fix_clock(ItemTime &item)
{
    item.set_clock([] { return fixed_time; });
}

// Widths and pixels are compared with those of the item, so this must build the font the item
// uses: the same family, sized in pixels and not in points.
QFont font_of(int pixel_size)
{
    QFont font(ItemBase::default_font_family());
    font.setPixelSize(pixel_size);
    return font;
}
}  // namespace

class TestDisplayItemsClock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void selection_tables_data();
    void selection_tables();
    void new_clock_shows_twelve_hour_time();
    void paint_draws_the_text_at_item_height();
    void hidden_clock_paints_nothing();
    void wide_text_is_fitted_in_steps_of_ten_data();
    void wide_text_is_fitted_in_steps_of_ten();
    void rewriting_a_value_emits_nothing();
};

void TestDisplayItemsClock::selection_tables_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("text");

    // The position in the list is the format number, so the order of the entries matters. Formats
    // 0 to 7 are listed; 8, 99 and -1 all fall back to "15:07".
    const QStringList times = {"03:07 PM", "PM 03:07", "15:07", "15时07分", "15:07:09", "15时07分09秒",
                               "03:07 下午", "下午 03:07"};
    for (int f = 0; f < times.size(); ++f)
        QTest::addRow("time %d", f) << 0 << f << times.at(f);
    QTest::newRow("time other") << 0 << 8 << "15:07";
    QTest::newRow("time 99") << 0 << 99 << "15:07";
    QTest::newRow("time negative") << 0 << -1 << "15:07";

    const QStringList dates = {"2026/03/05", "03/05/2026", "05/03/2026", "2026-03-05", "03-05-2026", "05-03-2026",
                               "2026.03.05", "03.05.2026", "05.03.2026", "2026年03月05日", "03月05日2026年",
                               "05日03月2026年", "2026年03月", "03月2026年", "2026/03", "2026-03", "2026.03",
                               "03/2026", "03-2026", "03.2026", "05 Mar 2026", "Mar 05", "05 Mar", "Mar 05 2026",
                               "3月 05", "05 3月"};
    // Formats 0 to 25 are covered here. A number outside them gives the date with spaces between
    // its parts.
    for (int f = 0; f < dates.size(); ++f)
        QTest::addRow("date %d", f) << 1 << f << dates.at(f);
    QTest::newRow("date 99") << 1 << 99 << "2026 03 05";
    QTest::newRow("date negative") << 1 << -5 << "2026 03 05";

    QTest::newRow("weekday 0") << 2 << 0 << "Thu";
    QTest::newRow("weekday 1") << 2 << 1 << "Thursday";
    QTest::newRow("weekday 2") << 2 << 2 << "周四";
    QTest::newRow("weekday other") << 2 << 3 << "星期四";
    // A type other than 0 and 1 is treated as the weekday, so type 5 uses the weekday formats, and
    // format 7 falls back to the long Chinese name.
    QTest::newRow("type 5 format 7") << 5 << 7 << "星期四";
    QTest::newRow("negative type") << -1 << 1 << "Thursday";
}

void TestDisplayItemsClock::selection_tables()
{
    QFETCH(int, type);
    QFETCH(int, format);
    QFETCH(QString, text);

    ItemTime item;
    fix_clock(item);
    item.setProperty("type", type);
    item.setProperty("format", format);
    QCOMPARE(item.display_text(), text);
}

void TestDisplayItemsClock::new_clock_shows_twelve_hour_time()
{
    ItemTime item;
    fix_clock(item);
    // Neither type nor format is set, so this pins both defaults to 0.
    QCOMPARE(item.display_text(), QStringLiteral("03:07 PM"));
}

// A text that fits is drawn in black at the item's height, centred.
void TestDisplayItemsClock::paint_draws_the_text_at_item_height()
{
    ItemTime item;
    fix_clock(item);
    item.setSize(QSizeF(400, 40));
    item.setProperty("type", 1);
    item.setProperty("format", 9);

    // The reference must have the size and pixel format of the painted image, because QImage's
    // comparison takes both into account as well as the pixels.
    QImage expected(400, 40, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    QPainter painter(&expected);
    // 40 is the height of the item, and a width of 400 leaves room for the date at that size, so
    // no fitting takes place.
    painter.setFont(font_of(40));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, 0, 400, 40), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("2026年03月05日"));
    painter.end();

    const QImage painted = paint_item(item);
    QVERIFY(!is_blank(painted));
    QCOMPARE(painted, expected);
}

void TestDisplayItemsClock::hidden_clock_paints_nothing()
{
    ItemTime item;
    fix_clock(item);
    item.setSize(QSizeF(200, 40));
    // Edit mode is on so that a frame drawn around an invisible item would also show up as ink.
    item.setProperty("modify", true);
    item.setVisible(false);
    QVERIFY(is_blank(paint_item(item)));
}

void TestDisplayItemsClock::wide_text_is_fitted_in_steps_of_ten_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("narrow") << 60 << 40;
    QTest::newRow("very narrow") << 20 << 60;
    QTest::newRow("tall") << 150 << 200;
    QTest::newRow("wide but taller") << 300 << 300;
    QTest::newRow("250 by 60") << 250 << 60;
}

// Only the sizes 1, 11, 21 ... are tried. The first that leaves at most 20
// pixels free wins, so the step before leaves more than 20 free; but a size
// too wide or too high for the item is never taken: then the last step that
// fitted is drawn.
void TestDisplayItemsClock::wide_text_is_fitted_in_steps_of_ten()
{
    QFETCH(int, width);
    QFETCH(int, height);

    ItemTime item;
    fix_clock(item);
    item.setSize(QSizeF(width, height));
    const QString text = item.display_text();
    const auto text_width = [&](int size) { return QFontMetrics(font_of(size)).boundingRect(text).width(); };
    // The fitting starts only when the text at full height is wider than the item. A font too
    // narrow for that would make the checks below meaningless, so the case fails here instead.
    QVERIFY2(text_width(height) > width, "the text must be too wide for this case");

    const int size = item.text_pixel_size(text);
    QCOMPARE(size % 10, 1);
    QVERIFY2(text_width(size) <= width, qPrintable(QString("size %1 is %2 wide").arg(size).arg(text_width(size))));
    QVERIFY(size <= height);
    // The next step counts as fitting only if neither its height nor its width exceeds the item.
    // If it does fit, stopping early needs the other reason: at most 20 pixels free, such as text
    // from 230 to 250 wide in an item of 250.
    const bool next_step_fits = size + 10 <= height && text_width(size + 10) <= width;
    QVERIFY(width - text_width(size) <= 20 || !next_step_fits);
    // Size 1 is the first step, so there is no earlier one to compare with.
    if (size > 1)
        QVERIFY(width - text_width(size - 10) > 20);
}

void TestDisplayItemsClock::rewriting_a_value_emits_nothing()
{
    ItemTime item;
    QSignalSpy type_spy(&item, &ItemTime::typeChanged);
    QSignalSpy format_spy(&item, &ItemTime::formatChanged);
    QSignalSpy colour_spy(&item, &ItemTime::textcolorChanged);

    // Both properties already hold 0 in a new item, so even the first write is no change.
    item.setProperty("format", 0);
    item.setProperty("type", 0);
    QCOMPARE(format_spy.count(), 0);
    QCOMPARE(type_spy.count(), 0);

    item.setProperty("format", 3);
    item.setProperty("format", 3);
    // The property is called txtcolor, while its change signal is textcolorChanged.
    item.setProperty("txtcolor", QColor("red"));
    item.setProperty("txtcolor", QColor("red"));
    QCOMPARE(format_spy.count(), 1);
    QCOMPARE(colour_spy.count(), 1);
}

QTEST_MAIN(TestDisplayItemsClock)
#include "tst_display_items_clock.moc"
