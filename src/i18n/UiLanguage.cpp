/*
 * Settles the user interface language from the command line or the system and loads the matching
 * translations. The argument helpers work on plain string lists and need no application object,
 * whereas the two install functions attach translators to an existing one. They complement each
 * other: install loads the program's own catalogue for English, install_qt_catalogues loads Qt's
 * for Chinese, and each does nothing for the other language.
 */
#include "i18n/UiLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

const QString UiLanguage::option_name = QStringLiteral("lang");

namespace {

const QString long_option = QStringLiteral("--lang");

}  // namespace

bool UiLanguage::is_known(const QString &language)
{
    return language == QLatin1String("zh") || language == QLatin1String("en");
}

QString UiLanguage::choose(const QString &option_value, const QStringList &system_languages)
{
    // The match is exact, so "EN" or "en_US" as option value counts as not given and the system
    // decides.
    if (is_known(option_value))
        return option_value;
    // Only the most wanted language counts: "de" followed by "en" gives Chinese. An empty list
    // yields an empty string here and so Chinese as well.
    const QString first = system_languages.value(0);
    return first.startsWith(QLatin1String("en"), Qt::CaseInsensitive) ? QStringLiteral("en") : QStringLiteral("zh");
}

QString UiLanguage::choose(const QString &option_value)
{
    return choose(option_value, QLocale::system().uiLanguages());
}

QString UiLanguage::option_value(const QStringList &arguments)
{
    for (int i = 0; i < arguments.size(); ++i) {
        // The first occurrence wins. When the option is the last argument, value() returns an
        // empty string instead of reading past the end.
        if (arguments[i] == long_option)
            return arguments.value(i + 1);
        if (arguments[i].startsWith(long_option + '='))
            return arguments[i].mid(long_option.size() + 1);
    }
    return QString();
}

QStringList UiLanguage::without_option(const QStringList &arguments)
{
    QStringList rest;
    for (int i = 0; i < arguments.size(); ++i) {
        // Skips the following argument too, whatever it is, just as option_value takes it for the
        // value. Unlike there, every occurrence is dropped, so repeated options leave nothing
        // behind.
        if (arguments[i] == long_option)
            ++i;
        else if (!arguments[i].startsWith(long_option + '='))
            rest.append(arguments[i]);
    }
    return rest;
}

bool UiLanguage::install(QCoreApplication &app, const QString &language)
{
    // Any language but English succeeds without a translator, an unknown one included.
    if (language != QLatin1String("en"))
        return true;
    // Owned by the application for the rest of its life.
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/i18n/orvanetools_%1.qm").arg(language))) {
        // Deleting the translator also removes it from the application's children, so a failed
        // load leaves nothing behind.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

QStringList UiLanguage::install_qt_catalogues(QCoreApplication &app, const QString &language)
{
    QStringList loaded;
    if (language != QLatin1String("zh"))
        return loaded;
    const QString directory = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    // The file dialog is built from Qt Quick Controls 1; the others hold
    // the texts of Qt's own windows and controls.
    for (const char *catalogue : {"qtbase", "qtdeclarative", "qtquickcontrols", "qtquickcontrols2"}) {
        auto *translator = new QTranslator(&app);
        // Each catalogue stands alone: one that is not installed is skipped and the rest are still
        // tried. The returned list is the only sign of which ones took effect.
        if (translator->load(QStringLiteral("%1_zh_CN").arg(QLatin1String(catalogue)), directory) &&
            QCoreApplication::installTranslator(translator)) {
            loaded.append(QLatin1String(catalogue));
        } else {
            delete translator;
        }
    }
    return loaded;
}
