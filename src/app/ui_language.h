#pragma once
// The language of the user interface. Lithuanian is the source language of every text; English
// comes from a translation built into the program.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QTranslator;

enum class UiLanguage { Lithuanian, English };

struct UiLanguageChoice {
    std::optional<UiLanguage> language;   // empty: the option's value is no language we have
    QString error;                        // why, for standard error
};

// `option` is the value of --lang (a null string when the option was not given); `systemLanguages`
// the system's interface languages, most preferred first (QLocale::system().uiLanguages()).
// "lt" or "en" as asked; without the option Lithuanian when the system's first language is
// Lithuanian, English otherwise.
UiLanguageChoice ChooseUiLanguage(const QString &option, const QStringList &systemLanguages);

// The value of --lang in a raw command line ("--lang en" or "--lang=en"), a null string when it is
// not there. Read before the application parses its options, so that --help is translated too.
QString LanguageOptionValue(int argc, char *argv[]);

// The translator for `language`, loaded from the translation built into the program; null for
// Lithuanian (the texts are written in it) or when the translation cannot be loaded.
std::unique_ptr<QTranslator> LoadUiTranslator(UiLanguage language);

// Where the English translation lives inside the program.
QString EnglishTranslationPath();
