// The English translation file: every source text has a finished English text that keeps the
// source's place markers, plural forms and the blanks or line breaks it is joined by, and no
// Lithuanian is left in it. Reads MV3_TS_FILE when set (the freshly updated copy of the
// translations/sources_translated test), else the file in the repository.

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

struct Message {
    QString context;
    QString source;
    bool numerus = false;
    QString type;                 // the translation's type attribute ("unfinished", "vanished", ...)
    QStringList forms;            // one text, or the plural forms
};

QString TsPath()
{
    const QString path = qEnvironmentVariable("MV3_TS_FILE");
    return path.isEmpty() ? qEnvironmentVariable("MV3_SOURCE_DIR") + QStringLiteral("/translations/mv3konfig_en.ts")
                          : path;
}

// Reads every message; `language` and `sourceLanguage` from the TS element.
QList<Message> ReadTs(const QString &path, QString &language, QString &sourceLanguage, QString &error)
{
    QList<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message *current = nullptr;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == u"TS") {
            language = xml.attributes().value(QLatin1String("language")).toString();
            sourceLanguage = xml.attributes().value(QLatin1String("sourcelanguage")).toString();
        } else if (name == u"name") {
            context = xml.readElementText();
        } else if (name == u"message") {
            messages.append(Message{context, {}, xml.attributes().value(QLatin1String("numerus")) == u"yes", {}, {}});
            current = &messages.last();
        } else if (current && name == u"source") {
            current->source = xml.readElementText();
        } else if (current && name == u"translation") {
            current->type = xml.attributes().value(QLatin1String("type")).toString();
            if (!current->numerus)
                current->forms << xml.readElementText();
        } else if (current && name == u"numerusform") {
            current->forms << xml.readElementText();
        }
    }
    if (xml.hasError())
        error = xml.errorString();
    return messages;
}

// The place markers of a text (%1 .. %99, %n), sorted, each as often as it stands.
QStringList Markers(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("%(n|[1-9][0-9]?)"));
    QStringList found;
    for (const QRegularExpressionMatch &m : marker.globalMatch(text))
        found << m.captured();
    found.sort();
    return found;
}

// What a fragment joined to others keeps at its ends: blanks and line breaks.
QString Edges(const QString &text)
{
    auto edge = [](QChar c) { return c == u' ' ? QStringLiteral("blank") : c == u'\n' ? QStringLiteral("newline") : QString(); };
    return text.isEmpty() ? QString() : edge(text.front()) + u'|' + edge(text.back());
}

} // namespace

class TranslationFileTest : public QObject {
    Q_OBJECT

private slots:
    void everyTextHasItsEnglish()
    {
        QString language, sourceLanguage, error;
        const QList<Message> messages = ReadTs(TsPath(), language, sourceLanguage, error);
        QVERIFY2(error.isEmpty(), qPrintable(TsPath() + QStringLiteral(": ") + error));
        QCOMPARE(language, QStringLiteral("en"));
        QCOMPARE(sourceLanguage, QStringLiteral("lt_LT"));
        QVERIFY2(messages.size() > 100, qPrintable(QString::number(messages.size())));

        static const QRegularExpression lithuanian(QStringLiteral("[ąčęėįšųūžĄČĘĖĮŠŲŪŽ„]"));
        QStringList problems;
        for (const Message &m : messages) {
            const QString where = QStringLiteral("[%1] \"%2\": ").arg(m.context, m.source);
            if (!m.type.isEmpty()) {
                problems << where + m.type;   // unfinished: no English yet; vanished/obsolete: no source any more
                continue;
            }
            const qsizetype forms = m.numerus ? 2 : 1;   // English: singular and plural
            if (m.forms.size() != forms) {
                problems << where + QStringLiteral("%1 forms, not %2").arg(m.forms.size()).arg(forms);
                continue;
            }
            for (const QString &form : m.forms) {
                if (form.trimmed().isEmpty())
                    problems << where + QStringLiteral("empty translation");
                else if (Markers(form) != Markers(m.source))
                    problems << where + QStringLiteral("place markers %1 in \"%2\"").arg(Markers(form).join(u' '), form);
                else if (Edges(form) != Edges(m.source))
                    problems << where + QStringLiteral("blanks or line breaks at the ends differ in \"%1\"").arg(form);
                else if (lithuanian.match(form).hasMatch())
                    problems << where + QStringLiteral("Lithuanian left in \"%1\"").arg(form);
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("\n") + problems.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TranslationFileTest)
#include "translation_file_test.moc"
