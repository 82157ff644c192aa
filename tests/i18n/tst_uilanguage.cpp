/*
 * Checks which interface language is picked from an option and the system's language list, how
 * that option is read and taken out of a command line, and which Qt translations are installed for
 * the result. Each case is a table and a check: Qt Test fills the rows from the slot ending in
 * _data, then runs the slot of the same name once a row, which fetches its columns by name. The
 * translation case changes state of the whole application, so it cleans up after each row.
 */
#include "SettingGuard.h"

#include "i18n/UiLanguage.h"

#include <QCoreApplication>
#include <QTranslator>
#include <QtTest>

class TestUiLanguage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The column names and types here must match the QFETCH lines in choose(). An empty option
    // stands for none given.
    void choose_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QString>("language");
        QTest::newRow("American") << "" << QStringList{"en-US", "en"} << "en";
        QTest::newRow("plain English") << "" << QStringList{"en"} << "en";
        QTest::newRow("Chinese") << "" << QStringList{"zh-CN"} << "zh";
        QTest::newRow("C") << "" << QStringList{"C"} << "zh";
        // English in second place does not count: with de-DE first, the expected result is zh, not
        // en.
        QTest::newRow("no catalogue") << "" << QStringList{"de-DE", "en-US"} << "zh";
        QTest::newRow("nothing known") << "" << QStringList{} << "zh";
        QTest::newRow("option over the system") << "zh" << QStringList{"en-GB"} << "zh";
        QTest::newRow("English option") << "en" << QStringList{"zh-CN"} << "en";
        // An unknown option is passed over and does not force zh: "fr" with en-US still gives en.
        QTest::newRow("unknown option: the system decides") << "fr" << QStringList{"en-US"} << "en";
    }

    void choose()
    {
        QFETCH(QString, option);
        QFETCH(QStringList, system);
        QFETCH(QString, language);
        QCOMPARE(UiLanguage::choose(option, system), language);
    }

    void option_anywhere_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("rest");
        QTest::newRow("none") << QStringList{"status", "--json"} << "" << QStringList{"status", "--json"};
        QTest::newRow("first") << QStringList{"--lang", "en", "status"} << "en" << QStringList{"status"};
        QTest::newRow("after the command") << QStringList{"status", "--lang", "zh", "--json"} << "zh"
                                           << QStringList{"status", "--json"};
        QTest::newRow("with =") << QStringList{"status", "--lang=en"} << "en" << QStringList{"status"};
        // A trailing --lang has no value to give, yet it must still be taken out of the remaining
        // arguments.
        QTest::newRow("no value at the end") << QStringList{"status", "--lang"} << "" << QStringList{"status"};
    }

    void option_anywhere()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, value);
        QFETCH(QStringList, rest);
        QCOMPARE(UiLanguage::option_value(arguments), value);
        QCOMPARE(UiLanguage::without_option(arguments), rest);
    }

    // The file dialog's buttons and headers come from Qt's own catalogues,
    // loaded for the Chinese interface only.
    void qt_catalogues_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("modified");
        QTest::newRow("Chinese") << "zh" << QStringLiteral("取消") << QStringLiteral("最后修改时间");
        QTest::newRow("English") << "en" << "Cancel" << "Modified";
    }

    void qt_catalogues()
    {
        QFETCH(QString, language);
        QFETCH(QString, cancel);
        QFETCH(QString, modified);
        // The catalogues are children of the application; they go again
        // however the case ends, so the next row starts without them.
        const SettingGuard removal = SettingGuard::at_end([] {
            // findChildren returns a list of its own, so deleting a translator, which also takes
            // it out of the application's children, does not disturb the loop.
            for (QTranslator *translator : QCoreApplication::instance()->findChildren<QTranslator *>()) {
                QCoreApplication::removeTranslator(translator);
                delete translator;
            }
        });
        const QStringList loaded = UiLanguage::install_qt_catalogues(*QCoreApplication::instance(), language);
        // Compares two truth values, so the English row fails if the catalogue was loaded.
        QCOMPARE(loaded.contains(QStringLiteral("qtquickcontrols")), language == QLatin1String("zh"));
        // With no matching translation, translate() returns the source text, which is what the
        // English row expects.
        QCOMPARE(QCoreApplication::translate("DefaultFileDialog", "Cancel"), cancel);
        QCOMPARE(QCoreApplication::translate("DefaultFileDialog", "Modified", "last-modified time"), modified);
    }
};

// Creates a QCoreApplication, which qt_catalogues() needs through instance(), without needing a
// display.
QTEST_GUILESS_MAIN(TestUiLanguage)
#include "tst_uilanguage.moc"
