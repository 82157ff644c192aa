/*
 * Compares the output of ShownText::of with exact texts: control, zero-width and
 * direction-changing characters come out as visible escapes, while ordinary letters of any script
 * in the rows pass unchanged.
 */
#include "iomodule/ShownText.h"

#include <QtTest>

// A module's text on the screen reads as the module sent it.
class TestShownText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void of_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain model") << QString("PX30-RTU-MT") << QString("PX30-RTU-MT");
        // The input holds the real character U+202E; the doubled backslash in the expected text
        // makes it six plain characters, starting with a backslash.
        QTest::newRow("right-to-left override")
            << QString::fromUtf16(u"PX30-\u202eTM-UTR") << QString("PX30-\\u202eTM-UTR");
        QTest::newRow("isolate and pop") << QString::fromUtf16(u"A\u2067B\u2069") << QString("A\\u2067B\\u2069");
        QTest::newRow("right-to-left mark") << QString::fromUtf16(u"X\u200f") << QString("X\\u200f");
        QTest::newRow("control characters") << QString::fromUtf16(u"a\tb\u0007") << QString("a\\u0009b\\u0007");
        QTest::newRow("zero-width joiner") << QString::fromUtf16(u"a\u200db") << QString("a\\u200db");
        QTest::newRow("CJK and accents stay") << QString::fromUtf16(u"型号é") << QString::fromUtf16(u"型号é");
        QTest::newRow("empty") << QString() << QString();
    }

    void of()
    {
        QFETCH(QString, sent);
        QFETCH(QString, shown);
        QCOMPARE(ShownText::of(sent), shown);
    }
};

QTEST_APPLESS_MAIN(TestShownText)
#include "tst_showntext.moc"
