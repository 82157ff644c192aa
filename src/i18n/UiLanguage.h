#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// The language of the user texts. The source texts are Chinese; the English
// catalogue is built into the program's resources. `--lang zh|en` chooses;
// without it an English ("en...") UI language of the system gets English and
// every other one (Chinese, C, POSIX, a language without a catalogue) the
// Chinese source texts. Debug lines are never translated.
class UiLanguage
{
public:
    static const QString option_name;  // "lang"

    // "zh" or "en": the --lang value when it names one, otherwise the rule
    // above on the system's UI languages (most wanted first).
    static QString choose(const QString &option_value, const QStringList &system_languages);
    static QString choose(const QString &option_value);

    static bool is_known(const QString &language);

    // The value of --lang among raw arguments, empty when not given.
    static QString option_value(const QStringList &arguments);
    // The arguments without --lang and its value.
    static QStringList without_option(const QStringList &arguments);

    // Loads the catalogue of `language` into the application; the Chinese
    // source texts need none. Returns false when the catalogue is missing.
    static bool install(QCoreApplication &app, const QString &language);

    // Qt's own catalogues of the language (Debian: qttranslations5-l10n), for
    // the texts Qt's parts show, such as the file dialog's buttons and
    // column headers; English needs none. Returns the catalogues loaded.
    static QStringList install_qt_catalogues(QCoreApplication &app, const QString &language);
};
