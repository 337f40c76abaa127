/*
 * Picks the interface language from a --lang value or from the system's first language, and
 * installs the translators that language needs on the application. LanguageOptionValue reads the
 * raw command line before option parsing, and ChooseUiLanguage turns that value, or its absence,
 * into a language or an error. InstalledUiLanguage then loads Qt's Lithuanian catalogues through
 * LoadQtTranslators and the program's English translation through LoadUiTranslator. It installs
 * them in that order and removes them again when it is destroyed, so it must outlive every use of
 * translated text.
 */
#include "core/ui_language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstring>

namespace {

// Only the first two characters are compared, case-insensitively, so "LT" passes too; any third
// character must be a separator.
bool IsLithuanian(const QString &language)
{
    // "lt", "lt-LT", "lt_LT.UTF-8"; never "ltg" (Latgalian).
    return language.size() >= 2 && language.left(2).compare(u"lt", Qt::CaseInsensitive) == 0
        && (language.size() == 2 || language[2] == u'-' || language[2] == u'_' || language[2] == u'.');
}

} // namespace

UiLanguageChoice ChooseUiLanguage(const QString &option, const QStringList &systemLanguages)
{
    // A null option means --lang was not given. An empty but non-null one, which a bare trailing
    // "--lang" yields, still enters this branch and is refused.
    if (!option.isNull()) {
        // Trimming and lowering accept " EN " or "Lt".
        const QString asked = option.trimmed().toLower();
        if (asked == u"lt")
            return {UiLanguage::Lithuanian, {}};
        if (asked == u"en")
            return {UiLanguage::English, {}};
        // At most 40 characters of the value are echoed, so a long argument cannot swamp the
        // message.
        return {std::nullopt, QStringLiteral("--lang takes en or lt, not \"%1\"").arg(option.left(40))};
    }
    // Only the most preferred language counts: ["en-US", "lt-LT"] gives English.
    if (!systemLanguages.isEmpty() && IsLithuanian(systemLanguages.first()))
        return {UiLanguage::Lithuanian, {}};
    return {UiLanguage::English, {}};
}

QString LanguageOptionValue(int argc, char *argv[])
{
    // Stays a null string when no --lang is found, which ChooseUiLanguage reads as "not given".
    QString value;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        // Words after "--" are positional, so a later "--lang" is not an option.
        if (std::strcmp(arg, "--") == 0)
            break;
        if (std::strcmp(arg, "--lang") == 0) {
            // The last one counts, as QCommandLineParser's value() takes it; a missing value is
            // an empty one, refused as no language.
            value = i + 1 < argc ? QString::fromLocal8Bit(argv[++i]) : QString(QLatin1String(""));
        } else if (std::strncmp(arg, "--lang=", 7) == 0) {
            // 7 is the length of "--lang=", so "--lang=" alone gives an empty, non-null value.
            value = QString::fromLocal8Bit(arg + 7);
        }
    }
    return value;
}

QString EnglishTranslationPath()
{
    return QStringLiteral(":/i18n/mv3konfig_en.qm");
}

std::unique_ptr<QTranslator> LoadUiTranslator(UiLanguage language)
{
    // The source texts are Lithuanian, so no program translator is needed.
    if (language == UiLanguage::Lithuanian)
        return nullptr;
    auto translator = std::make_unique<QTranslator>();
    // A failed load gives null, which the constructor records as a missing translation for
    // English.
    if (!translator->load(EnglishTranslationPath()))
        return nullptr;
    return translator;
}

QString SystemQtTranslationsFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

std::vector<std::unique_ptr<QTranslator>> LoadQtTranslators(UiLanguage language, const QString &folder)
{
    std::vector<std::unique_ptr<QTranslator>> translators;
    if (language != UiLanguage::Lithuanian)
        return translators;
    auto supplement = std::make_unique<QTranslator>();
    // Pushed first, so it is installed first and consulted after the system catalogues.
    if (supplement->load(QStringLiteral(":/i18n/qt_supplement_lt.qm")))
        translators.push_back(std::move(supplement));
    // Debian ships one catalogue of an older kind (qt_lt.qm); newer systems split it by module.
    // Looked at before loading, so that a missing file costs no search of other names.
    for (const char *module : {"qt", "qtbase", "qtserialport"}) {
        const QString path = QDir(folder).filePath(QStringLiteral("%1_lt.qm").arg(QLatin1String(module)));
        // An empty QDir path would mean the current directory, so an empty folder is skipped
        // outright instead of being searched.
        if (folder.isEmpty() || !QFileInfo(path).isFile())
            continue;
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(path))
            translators.push_back(std::move(translator));
    }
    return translators;
}

InstalledUiLanguage::InstalledUiLanguage(UiLanguage language, const QString &qtFolder)
{
    // The program's translator goes in last, so it is installed last and consulted before Qt's
    // catalogues.
    translators_ = LoadQtTranslators(language, qtFolder);
    if (std::unique_ptr<QTranslator> program = LoadUiTranslator(language))
        translators_.push_back(std::move(program));
    else
        programTranslationMissing_ = language != UiLanguage::Lithuanian;
    for (const std::unique_ptr<QTranslator> &translator : translators_)
        QCoreApplication::installTranslator(translator.get());
}

InstalledUiLanguage::~InstalledUiLanguage()
{
    // Each translator is removed before the vector's unique_ptrs delete it, so the application is
    // never left holding a deleted translator.
    for (const std::unique_ptr<QTranslator> &translator : translators_)
        QCoreApplication::removeTranslator(translator.get());
}
