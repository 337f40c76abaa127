// The interface language: which one --lang and the system's languages choose, --lang read from a
// raw command line, and the English translation built into the program.

#include "core/ui_language.h"
#include "core/exception_text.h"

#include <QCoreApplication>
#include <QTranslator>
#include <QtTest>

#include <vector>

Q_DECLARE_METATYPE(std::optional<UiLanguage>)

class UiLanguageTest : public QObject {
    Q_OBJECT

private slots:
    void choice_data()
    {
        QTest::addColumn<QString>("option");            // null: no --lang
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<std::optional<UiLanguage>>("expected");
        const auto lt = std::optional<UiLanguage>(UiLanguage::Lithuanian);
        const auto en = std::optional<UiLanguage>(UiLanguage::English);
        const auto none = std::optional<UiLanguage>();

        QTest::newRow("Lithuanian system") << QString() << QStringList{"lt-LT", "lt", "en"} << lt;
        QTest::newRow("plain lt") << QString() << QStringList{"lt"} << lt;
        QTest::newRow("POSIX form") << QString() << QStringList{"lt_LT.UTF-8"} << lt;
        QTest::newRow("English system") << QString() << QStringList{"en-US"} << en;
        QTest::newRow("German system") << QString() << QStringList{"de-DE", "de"} << en;
        // Only the first, most preferred language counts.
        QTest::newRow("Lithuanian second") << QString() << QStringList{"ru-RU", "lt-LT"} << en;
        QTest::newRow("C locale") << QString() << QStringList{"C"} << en;
        QTest::newRow("nothing known") << QString() << QStringList{} << en;
        QTest::newRow("Latgalian is not Lithuanian") << QString() << QStringList{"ltg-LV"} << en;
        // The option wins over the system.
        QTest::newRow("--lang en on a Lithuanian system") << "en" << QStringList{"lt-LT"} << en;
        QTest::newRow("--lang lt on an English system") << "lt" << QStringList{"en-US"} << lt;
        QTest::newRow("--lang LT") << "LT" << QStringList{"en-US"} << lt;
        QTest::newRow("--lang de") << "de" << QStringList{"lt-LT"} << none;
        QTest::newRow("--lang with no value") << "" << QStringList{"lt-LT"} << none;
        QTest::newRow("--lang lt-LT") << "lt-LT" << QStringList{"lt-LT"} << none;
    }

    void choice()
    {
        QFETCH(QString, option);
        QFETCH(QStringList, system);
        QFETCH(std::optional<UiLanguage>, expected);
        const UiLanguageChoice choice = ChooseUiLanguage(option, system);
        QCOMPARE(choice.language, expected);
        // A refusal says what --lang takes; a choice says nothing.
        QCOMPARE(choice.error.contains(QStringLiteral("--lang takes en or lt")), !expected.has_value());
    }

    void optionFromTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("value");   // null: not given

        QTest::newRow("absent") << QStringList{"--config", "konfig.ini"} << QString();
        QTest::newRow("separate value") << QStringList{"--config", "x.ini", "--lang", "en"} << "en";
        QTest::newRow("joined value") << QStringList{"--lang=lt"} << "lt";
        QTest::newRow("the last one counts") << QStringList{"--lang", "en", "--lang=lt"} << "lt";
        QTest::newRow("no value at the end") << QStringList{"--lang"} << "";
        // A file named --lang after "--" is no option.
        QTest::newRow("after --") << QStringList{"--", "--lang", "en"} << QString();
    }

    void optionFromTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, value);
        std::vector<QByteArray> bytes{QByteArray("mv3konfig")};
        for (const QString &argument : arguments)
            bytes.push_back(argument.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &b : bytes)
            argv.push_back(b.data());
        const QString got = LanguageOptionValue(int(argv.size()), argv.data());
        QCOMPARE(got.isNull(), value.isNull());
        QCOMPARE(got, value);
    }

    // The built-in translation turns texts of the window and of free functions into English, and
    // taking it away brings the Lithuanian back.
    void englishTranslationIsBuiltIn()
    {
        QVERIFY(!LoadUiTranslator(UiLanguage::Lithuanian));
        const std::unique_ptr<QTranslator> english = LoadUiTranslator(UiLanguage::English);
        QVERIFY2(english, qPrintable(EnglishTranslationPath()));
        QCOMPARE(UnknownExceptionText(), QStringLiteral("Nežinoma klaida"));
        QVERIFY(QCoreApplication::installTranslator(english.get()));
        QCOMPARE(UnknownExceptionText(), QStringLiteral("Unknown error"));
        QCOMPARE(QCoreApplication::translate("TForm1", "Nėra ryšio su MV-3"), QStringLiteral("No link to MV-3"));
        // Plurals: one English form for 1, the other for the rest; Lithuanian keeps its one text.
        QCOMPARE(QCoreApplication::translate("ProfileFiles", "Eilučių %n įrašyta į %1 (%2)", nullptr, 1),
                 QStringLiteral("1 row written to %1 (%2)"));
        QCOMPARE(QCoreApplication::translate("ProfileFiles", "Eilučių %n įrašyta į %1 (%2)", nullptr, 7),
                 QStringLiteral("7 rows written to %1 (%2)"));
        QVERIFY(QCoreApplication::removeTranslator(english.get()));
        QCOMPARE(UnknownExceptionText(), QStringLiteral("Nežinoma klaida"));
        QCOMPARE(QCoreApplication::translate("ProfileFiles", "Eilučių %n įrašyta į %1 (%2)", nullptr, 7),
                 QStringLiteral("Eilučių 7 įrašyta į %1 (%2)"));
    }
};

QTEST_GUILESS_MAIN(UiLanguageTest)
#include "ui_language_test.moc"
