#include "app/ui_language.h"

#include <QCoreApplication>
#include <QTranslator>
#include <cstring>

namespace {

bool IsLithuanian(const QString &language)
{
    // "lt", "lt-LT", "lt_LT.UTF-8"; never "ltg" (Latgalian).
    return language.size() >= 2 && language.left(2).compare(u"lt", Qt::CaseInsensitive) == 0
        && (language.size() == 2 || language[2] == u'-' || language[2] == u'_' || language[2] == u'.');
}

} // namespace

UiLanguageChoice ChooseUiLanguage(const QString &option, const QStringList &systemLanguages)
{
    if (!option.isNull()) {
        const QString asked = option.trimmed().toLower();
        if (asked == u"lt")
            return {UiLanguage::Lithuanian, {}};
        if (asked == u"en")
            return {UiLanguage::English, {}};
        return {std::nullopt, QStringLiteral("--lang takes en or lt, not \"%1\"").arg(option.left(40))};
    }
    if (!systemLanguages.isEmpty() && IsLithuanian(systemLanguages.first()))
        return {UiLanguage::Lithuanian, {}};
    return {UiLanguage::English, {}};
}

QString LanguageOptionValue(int argc, char *argv[])
{
    QString value;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--") == 0)
            break;
        if (std::strcmp(arg, "--lang") == 0) {
            // The last one counts, as QCommandLineParser's value() takes it; a missing value is
            // an empty one, refused as no language.
            value = i + 1 < argc ? QString::fromLocal8Bit(argv[++i]) : QString(QLatin1String(""));
        } else if (std::strncmp(arg, "--lang=", 7) == 0) {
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
    if (language == UiLanguage::Lithuanian)
        return nullptr;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(EnglishTranslationPath()))
        return nullptr;
    return translator;
}
