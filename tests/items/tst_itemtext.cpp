/*
 * Checks how a text item reports property changes, picks its font size from its height and width,
 * paints its text and edit frame, and takes a font from a file. Each test builds its own item, so
 * no item state passes from one test to the next. The fitting tests size the item and set its text
 * first, then ask for the fitted font and measure the text again with it; the painting tests look
 * at the pixels of an image instead.
 */
#include "ItemEvents.h"

#include "items/ItemText.h"

#include <QFontMetrics>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Text = Driven<ItemText>;

namespace {
// Gives the width of the box around the drawn glyphs, not the advance to the next character. The
// fitting limits below are all judged by this measure.
int measured_width(const QFont &font, const QString &text)
{
    return QFontMetrics(font).boundingRect(text).width();
}

// Counts warnings while it lives.
struct WarningCounter
{
    // A Qt message handler is a plain function pointer, so the lambda below can capture nothing
    // and has to reach the count through a static. All counters share that number, and
    // constructing one sets it back to 0.
    static int &count()
    {
        static int n = 0;
        return n;
    }
    // The handler is swapped in before the constructor body runs, and the old one is kept for the
    // destructor to put back. Nothing is passed on to it, so messages of every type stay silent
    // meanwhile.
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &) {
        if (type == QtWarningMsg)
            ++count();
    });
    WarningCounter() { count() = 0; }
    ~WarningCounter() { qInstallMessageHandler(previous); }
};
}  // namespace

class TstItemText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writes_notify_only_on_change()
    {
        Text item;
        QSignalSpy text_changed(&item, &ItemText::textChanged);
        QSignalSpy colour_changed(&item, &ItemText::textcolorChanged);
        // These equal the values a new item starts with, so neither may notify.
        item.set_txt(QString());
        item.set_txtcolor(QColor());
        QCOMPARE(text_changed.count(), 0);
        QCOMPARE(colour_changed.count(), 0);
        item.set_txt(QStringLiteral("型号：PX30-8TC"));
        item.set_txt(QStringLiteral("型号：PX30-8TC"));
        item.set_txtcolor(Qt::red);
        // The same colour built another way: the comparison is by value, so it brings no second
        // signal.
        item.set_txtcolor(QColor(QStringLiteral("red")));
        QCOMPARE(text_changed.count(), 1);
        QCOMPARE(colour_changed.count(), 1);
        QCOMPARE(item.txt(), QStringLiteral("型号：PX30-8TC"));
    }

    void font_follows_height_when_text_fits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("height");
        QTest::newRow("short, 30 high") << QStringLiteral("OK") << 30;
        // An empty text has no width to limit it, so the height alone decides.
        QTest::newRow("empty") << QString() << 27;
        QTest::newRow("chinese, 20 high") << QStringLiteral("连接") << 20;
    }
    void font_follows_height_when_text_fits()
    {
        QFETCH(QString, text);
        QFETCH(int, height);
        Text item;
        item.setSize(QSizeF(400, height));
        item.set_txt(text);
        QCOMPARE(item.fitted_font().pixelSize(), height);
    }

    // The smallest size that leaves at most 20 pixels free, or the size
    // below it where that one reaches past the item's edge (a long text
    // grows by more than 20 pixels from one size to the next).
    void wide_text_shrinks_to_fill_the_width_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("long latin") << QStringLiteral("Communication port error, check the cable") << QSizeF(120, 30);
        QTest::newRow("long chinese") << QStringLiteral("通讯口异常!请检查串口连接与模块电源") << QSizeF(270, 30);
        // The height would allow 200 px; the width of 60 forces the size far below that.
        QTest::newRow("tall and narrow") << QStringLiteral("PX30-RTU-MT") << QSizeF(60, 200);
        QTest::newRow("status line, long english")
            << QStringLiteral("The module is in its boot loader, writing the firmware directly") << QSizeF(270, 30);
    }
    void wide_text_shrinks_to_fill_the_width()
    {
        QFETCH(QString, text);
        QFETCH(QSizeF, size);
        Text item;
        item.setSize(size);
        item.set_txt(text);
        QFont font = item.fitted_font();
        const int chosen = font.pixelSize();
        const int width = int(size.width());
        QVERIFY(chosen < int(size.height()));
        QVERIFY2(measured_width(font, text) <= width, "the text reaches past the item's edge");
        font.setPixelSize(chosen + 1);
        const bool next_reaches_past = measured_width(font, text) > width;
        font.setPixelSize(chosen);
        // In an item 120 wide, a text measuring 105 leaves 15 free and passes; one measuring 95
        // leaves 25 and passes only if the next size up measures more than 120.
        QVERIFY2(width - measured_width(font, text) <= 20 || next_reaches_past, "a larger size also fits");
        // At size 1 there is no smaller one to try: QFont rejects a pixel size of 0 with a warning
        // and keeps the old size.
        if (chosen > 1) {
            font.setPixelSize(chosen - 1);
            QVERIFY2(width - measured_width(font, text) > 20, "a smaller size also qualifies");
        }
    }

    void painting_uses_the_chosen_colour()
    {
        Text item;
        item.setSize(QSizeF(200, 40));
        item.set_txt(QStringLiteral("HHHH"));
        const QImage unset = item.rendered();
        QVERIFY(count_pixels(unset, qRgb(0, 0, 0)) > 0);
        item.set_txtcolor(Qt::red);
        const QImage red = item.rendered();
        QVERIFY(count_pixels(red, qRgb(255, 0, 0)) > 0);
        QCOMPARE(count_pixels(red, qRgb(0, 0, 0)), 0);
    }

    void empty_text_paints_only_the_edit_frame()
    {
        Text item;
        item.setSize(QSizeF(200, 40));
        QCOMPARE(count_visible_pixels(item.rendered()), 0);
        item.set_modify(true);
        const QImage framed = item.rendered();
        QCOMPARE(count_visible_pixels(framed), count_pixels(framed, qRgb(255, 0, 0)));
        // Without this, an item that painted nothing would pass the comparison above as 0 equal to
        // 0.
        QVERIFY(count_pixels(framed, qRgb(255, 0, 0)) > 0);
    }

    void text_is_drawn_on_one_line()
    {
        Text item;
        item.setSize(QSizeF(400, 30));
        item.set_txt(QStringLiteral("AB\nCD"));
        const QImage image = item.rendered();
        // Both start outside the image, so the first visible pixel sets them both.
        int top = image.height();
        int bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y))) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        // With nothing painted the span would be negative and pass the next check.
        QVERIFY(bottom >= 0);
        QVERIFY(bottom - top < 30);
    }

    void zero_height_paints_without_font_warnings()
    {
        Text item;
        // Cut to a whole number this height is 0, a pixel size QFont warns about.
        item.setSize(QSizeF(100, 0.5));
        item.set_txt(QStringLiteral("x"));
        WarningCounter warnings;
        QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        item.paint(&painter);
        painter.end();
        QCOMPARE(WarningCounter::count(), 0);
    }

    void font_source_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("loads");
        QTest::newRow("not a font") << QStringLiteral("junk") << false;
        QTest::newRow("missing file") << QStringLiteral("missing") << false;
        QTest::newRow("real font") << QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf") << true;
    }
    void font_source()
    {
        QFETCH(QString, file);
        QFETCH(bool, loads);
        QTemporaryDir dir;
        QString path = file.startsWith(QLatin1Char('/')) ? file : dir.filePath(file + QStringLiteral(".ttf"));
        // Only this row writes a file; "missing" leaves its path without one. The block's end
        // closes the file, so its bytes are on disk before the item is given the path.
        if (file == QLatin1String("junk")) {
            QFile junk(path);
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write(QByteArray(300, 'x'));
        }
        if (loads && !QFile::exists(path))
            QSKIP("no DejaVu font installed");
        Text item;
        QSignalSpy changed(&item, &ItemText::fontsourceChanged);
        item.set_fontsource(path);
        // The path is kept and announced even where no font loads from it; only the family falls
        // back to the default.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(item.fontsource(), path);
        QCOMPARE(item.font_family(), loads ? QStringLiteral("DejaVu Sans Mono") : ItemBase::default_font_family());
        QCOMPARE(item.fitted_font().family(), item.font_family());
        item.set_fontsource(path);
        QCOMPARE(changed.count(), 1);
    }
};

// Fonts and their metrics need a GUI application, which this macro creates.
QTEST_MAIN(TstItemText)
#include "tst_itemtext.moc"
