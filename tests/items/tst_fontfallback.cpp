// The family the items and pages name draws, where the system lacks it, in
// a font of an ordinary line height: under Wine the first family Qt found
// was a mathematics font whose line is four times its size, and every text
// fitted to its box came out far too small.
#include "items/FontFallback.h"
#include "items/ItemBase.h"

#include <QFont>
#include <QFontInfo>
#include <QTextLayout>
#include <QtTest>

namespace {
constexpr int pixel_size = 18;
// A text font's line is its size plus a little above and below.
constexpr qreal highest_ordinary_line = pixel_size * 1.6;
}  // namespace

class TstFontFallback : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { FontFallback::install(); }

    void default_family_has_an_ordinary_line_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("latin") << QStringLiteral("00-11-22-33-44-55");
        QTest::newRow("chinese") << QStringLiteral("运行时间：");
        QTest::newRow("mixed") << QStringLiteral("MAC地址：");
        QTest::newRow("empty") << QString();
    }
    void default_family_has_an_ordinary_line()
    {
        QFETCH(QString, text);
        QFont font(ItemBase::default_font_family());
        font.setPixelSize(pixel_size);
        QTextLayout layout(text, font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1000);
        layout.endLayout();
        QVERIFY2(line.height() <= highest_ordinary_line,
                 qPrintable(QStringLiteral("a line %1 px high at %2 px in \"%3\"")
                                .arg(line.height())
                                .arg(pixel_size)
                                .arg(QFontInfo(font).family())));
    }
};

QTEST_MAIN(TstFontFallback)
#include "tst_fontfallback.moc"
