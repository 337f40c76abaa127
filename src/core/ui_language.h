#pragma once
// The language of the user interface. Lithuanian is the source language of every text; English
// comes from a translation built into the program.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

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

// Where the system keeps Qt's own translations (QLibraryInfo::TranslationsPath).
QString SystemQtTranslationsFolder();

// Qt's own texts in `language` (file dialogs, the context menus of input fields, standard buttons,
// --help's headings), in the order they are to be installed: for Lithuanian the program's
// supplement (what the system's catalogues lack), then each of the system's qt_lt.qm,
// qtbase_lt.qm and qtserialport_lt.qm in `folder` that exists (installed later, looked up
// first); none for English, Qt's own language. A folder without them leaves the supplement.
std::vector<std::unique_ptr<QTranslator>> LoadQtTranslators(UiLanguage language, const QString &folder);

// Every translator `language` needs, installed on the application while this lives.
class InstalledUiLanguage {
public:
    explicit InstalledUiLanguage(UiLanguage language, const QString &qtFolder = SystemQtTranslationsFolder());
    ~InstalledUiLanguage();
    InstalledUiLanguage(const InstalledUiLanguage &) = delete;
    InstalledUiLanguage &operator=(const InstalledUiLanguage &) = delete;

    // English was asked for and the program's own translation could not be loaded.
    bool ProgramTranslationMissing() const { return programTranslationMissing_; }

private:
    std::vector<std::unique_ptr<QTranslator>> translators_;
    bool programTranslationMissing_ = false;
};
