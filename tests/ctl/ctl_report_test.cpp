// mv3ctl report against mv3sim, the PDF read back with pdftotext, pdffonts and pdfinfo: what a
// converter holds is in it (factory number, firmware, every meter, the settings), its fonts are
// embedded, meters never read say so, a 250-meter list stays a few small pages with its header on
// each, and an inventory gives a report each with a summary page.

#include "core/converter_profile.h"
#include "core/meter_address.h"
#include "sim/support/sim_process.h"
#include "ctl_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString Config(const QTemporaryDir &dir, const QByteArray &more = QByteArray())
{
    const QString path = dir.filePath(QStringLiteral("konfig.ini"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("[SERIAL]\nAdresas=1\n" + more);
    return path;
}

QProcessEnvironment AuditAt(const QString &path)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MV3_AUDIT_LOG"), path);
    return env;
}

// A poppler tool's output (empty when it failed or did not end in time).
QString Poppler(const QString &tool, const QStringList &arguments)
{
    QProcess p;
    p.start(tool, arguments);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(2000);
        return {};
    }
    return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

// The PDF's text with its layout (columns kept on their lines); page 0: every page.
QString PdfText(const QString &pdf, int page = 0)
{
    QStringList arguments{QStringLiteral("-layout")};
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    return Poppler(QStringLiteral("pdftotext"), arguments << pdf << QStringLiteral("-"));
}

int PdfPages(const QString &pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(Poppler(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Every font of the file is embedded (pdffonts's "emb" column), and there is at least one.
void VerifyFontsEmbedded(const QString &pdf)
{
    const QStringList lines = Poppler(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() >= 3, qPrintable(lines.join(u'\n')));
    const qsizetype emb = lines.at(0).indexOf(QStringLiteral("emb"));
    QVERIFY(emb > 0);
    for (const QString &font : lines.mid(2))
        QVERIFY2(font.mid(emb, 3) == QStringLiteral("yes"), qPrintable(font));
}

// The line of the text that holds `needle` (the first), "" when none.
QString LineWith(const QString &text, const QString &needle)
{
    for (const QString &line : text.split(u'\n')) {
        if (line.contains(needle))
            return line;
    }
    return {};
}

// The meters' serial numbers as the converter holds them (mv3ctl read).
QStringList SerialsOf(const QString &link, const QString &config)
{
    const CtlRun run = RunCtlProcess({QStringLiteral("read"), QStringLiteral("--config"), config, QStringLiteral("--tcp"), link}, 60000);
    const ProfileRead read = ProfileFromJson(run.outBytes);
    QStringList serials;
    if (read.profile && read.profile->meters) {
        for (const ProfileMeter &m : *read.profile->meters)
            serials << SerialText(m.address);
    }
    return serials;
}

CtlRun Report(const QStringList &arguments, const QString &language = QStringLiteral("lt"),
              const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    return RunCtlProcess(QStringList{QStringLiteral("--lang"), language, QStringLiteral("report")} + arguments, 120000, env);
}

} // namespace

class CtlReportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        for (const char *tool : {"pdftotext", "pdffonts", "pdfinfo"})
            QVERIFY2(ToolExists(QString::fromLatin1(tool)), "poppler-utils is missing: run scripts/setup");
    }

    // What the converter holds, as the simulator was started with it, and today's write from the
    // audit log; the settings against a profile that differs; every font embedded.
    void reportHoldsWhatTheConverterHolds()
    {
        QTemporaryDir dir;
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--meters"), QStringLiteral("12"),
                           QStringLiteral("--factory-number"), QStringLiteral("30577001"), QStringLiteral("--firmware"),
                           QStringLiteral("2.07"), QStringLiteral("--poll-period"), QStringLiteral("90"), QStringLiteral("--pause"),
                           QStringLiteral("3")}));
        const QString link = QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort());
        const QString config = Config(dir);
        const QStringList serials = SerialsOf(link, config);
        QCOMPARE(serials.size(), 12);
        // A write today, confirmed: the report lists it.
        const QProcessEnvironment env = AuditAt(dir.filePath(QStringLiteral("audit.jsonl")));
        QCOMPARE(RunCtlProcess({QStringLiteral("clock"), QStringLiteral("--set"), QStringLiteral("--config"), config,
                                QStringLiteral("--tcp"), link},
                               60000, env)
                     .code,
                 0);
        // A profile that wants another poll period.
        ConverterProfile wanted;
        wanted.pollTimes = ProfilePollTimes{120, 3};
        const QString profile = dir.filePath(QStringLiteral("wanted.json"));
        QFile file(profile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ProfileToJson(wanted));
        file.close();

        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        const CtlRun run = Report({QStringLiteral("--config"), config, QStringLiteral("--tcp"), link, QStringLiteral("--technician"),
                                   QStringLiteral("Ona Kazlauskienė"), QStringLiteral("--note"), QStringLiteral("Šilumos punktas Nr. 4"),
                                   QStringLiteral("--profile"), profile, QStringLiteral("--out"), pdf},
                                  QStringLiteral("lt"), env);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY2(QFileInfo(pdf).size() > 1000, qPrintable(run.err));
        VerifyFontsEmbedded(pdf);
        QVERIFY(Poppler(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("(A4)")));

        const QString text = PdfText(pdf);
        for (const QString &expected : {QStringLiteral("Keitiklio paleidimo ataskaita"), QStringLiteral("Ona Kazlauskienė"),
                                        QStringLiteral("Šilumos punktas Nr. 4"), QStringLiteral("Parašai")})
            QVERIFY2(text.contains(expected), qPrintable(expected));
        QVERIFY(LineWith(text, QStringLiteral("Gamyklinis numeris")).contains(QStringLiteral("30577001")));
        QVERIFY(LineWith(text, QStringLiteral("Programinė įranga")).contains(QStringLiteral("2.07")));
        for (const QString &serial : serials)
            QVERIFY2(text.contains(serial), qPrintable(serial));
        // Each settings group as the simulator holds it.
        const QList<std::pair<QString, QString>> groups{
            {QStringLiteral("Apklausos laikai"), QStringLiteral("apklausos periodas 90 s, pauzė 3 s")},
            {QStringLiteral("MV-3 ModBus adresas"), QStringLiteral(" 1")},
            {QStringLiteral("Ryšio su skaitikliais parametrai"), QStringLiteral("bod, lyginumas")},
            {QStringLiteral("MV-3 perleidimo periodas"), QStringLiteral(" s")},
            {QStringLiteral("Float skaičiaus išdėstymas"), QStringLiteral("M1")}};
        for (const auto &[group, value] : groups)
            QVERIFY2(LineWith(text, group).contains(value), qPrintable(group + u'|' + LineWith(text, group)));
        QVERIFY(LineWith(text, QStringLiteral("Skaitiklių sąrašas  ")).contains(QStringLiteral("skaitiklių: 12")));
        // The profile's other period, against the converter's.
        QVERIFY2(text.contains(QStringLiteral("Skirtumai nuo profilio „wanted.json“")), qPrintable(text.left(3000)));
        // The clock set a moment ago: within seconds of the computer's, and today's write listed.
        QVERIFY(LineWith(text, QStringLiteral("Laikrodžio skirtumas")).contains(QRegularExpression(QStringLiteral("\\s[+−]?\\d ?s$"))));
        QVERIFY(LineWith(text, QStringLiteral("clock")).contains(QStringLiteral("patvirtinta")));
        QVERIFY(LineWith(text, QStringLiteral("Priimta teisingai")).contains(QRegularExpression(QStringLiteral("\\d"))));
    }

    // Meters the converter has not read yet (a long pause between meters: only the first is read)
    // are said unread in both tables, in either language, and never shown with numbers; the
    // technician and note the window remembered are the report's when none is given.
    void metersNeverReadAreSaidUnread()
    {
        QTemporaryDir dir;
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--meters"), QStringLiteral("6"),
                           QStringLiteral("--pause"), QStringLiteral("20")}));
        const QString link = QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort());
        const QString config = Config(dir, "[Ataskaita]\nTechnikas=Petras Jonaitis\nPastaba=pirma eilutė\\nantra \\\\ eilutė\n");
        const QStringList serials = SerialsOf(link, config);
        QCOMPARE(serials.size(), 6);
        for (const auto &[language, unread] : {std::pair{QStringLiteral("lt"), QStringLiteral("nenuskaityta")},
                                               std::pair{QStringLiteral("en"), QStringLiteral("not read")}}) {
            const QString pdf = dir.filePath(language + QStringLiteral(".pdf"));
            const CtlRun run = Report({QStringLiteral("--config"), config, QStringLiteral("--tcp"), link, QStringLiteral("--out"), pdf},
                                      language);
            QVERIFY2(run.code == 0, qPrintable(run.err));
            const QString text = PdfText(pdf);
            QVERIFY(text.contains(QStringLiteral("Petras Jonaitis")));
            QVERIFY2(text.contains(QStringLiteral("pirma eilutė")) && text.contains(QStringLiteral("antra \\ eilutė")), qPrintable(text));
            // The first meter was read at the simulator's start, the others never.
            QVERIFY(!LineWith(text, serials[0]).contains(unread));
            for (int i = 1; i < 6; ++i) {
                const QString listRow = LineWith(text, serials[i]);
                QVERIFY2(listRow.contains(unread), qPrintable(listRow));
                // The values table's row: its number, then the word, and no value.
                const QRegularExpression valuesRow(QStringLiteral("^\\s*%1\\s+%2\\s*$").arg(i + 1).arg(unread),
                                                   QRegularExpression::MultilineOption);
                QVERIFY2(valuesRow.match(text).hasMatch(), qPrintable(text));
            }
        }
    }

    // 250 meters: a few pages, tens of kB, the header at the top of every page a table runs onto.
    void twoHundredFiftyMetersFitAFewSmallPages()
    {
        QTemporaryDir dir;
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--meters"), QStringLiteral("250")}));
        const QString link = QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort());
        const QString config = Config(dir);
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        // An audit log of its own: the day's writes of other tests would add pages.
        const CtlRun run = Report({QStringLiteral("--config"), config, QStringLiteral("--tcp"), link, QStringLiteral("--out"), pdf},
                                  QStringLiteral("lt"), AuditAt(dir.filePath(QStringLiteral("audit.jsonl"))));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        const int pages = PdfPages(pdf);
        const qint64 size = QFileInfo(pdf).size();
        qInfo("250 meters: %d pages, %lld bytes", pages, size);
        QVERIFY2(pages >= 5 && pages <= 10, qPrintable(QString::number(pages)));
        QVERIFY2(size < 120 * 1024, qPrintable(QString::number(size)));
        const QStringList serials = SerialsOf(link, config);
        QCOMPARE(serials.size(), 250);
        const QString text = PdfText(pdf);
        for (const QString &serial : serials)
            QVERIFY2(text.contains(serial), qPrintable(serial));
        // Every page that holds rows of the long tables (a line that begins with a meter's number)
        // has one of their headers above its first row; the tables run over at least four pages.
        static const QRegularExpression meterRow(QStringLiteral("^\\s*\\d+\\s"));
        int pagesWithRows = 0;
        for (int page = 1; page <= pages; ++page) {
            const QStringList lines = PdfText(pdf, page).split(u'\n');
            qsizetype header = -1;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (header < 0 && (lines[i].contains(QStringLiteral("Sk. numeris")) || lines[i].contains(QStringLiteral("Energija 1"))))
                    header = i;
                if (meterRow.match(lines[i]).hasMatch()) {
                    QVERIFY2(header >= 0 && header < i, qPrintable(QStringLiteral("page %1: %2").arg(page).arg(lines[i])));
                    ++pagesWithRows;
                    break;
                }
            }
        }
        QVERIFY2(pagesWithRows >= 4, qPrintable(QString::number(pagesWithRows)));
    }

    // An inventory: a report for each converter that answered, and the fleet's page naming them
    // all (the one that could not be reached too) under a name no converter's report has.
    void inventoryGivesAReportEachAndASummary()
    {
        QTemporaryDir dir;
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--converters"), QStringLiteral("2"),
                           QStringLiteral("--meters"), QStringLiteral("3"), QStringLiteral("--factory-number"),
                           QStringLiteral("30588001")},
                          2));
        const QList<quint16> ports = sim.FleetPorts();
        QTcpServer closed;   // a port nobody listens at: taken, then let go
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 nobody = closed.serverPort();
        closed.close();
        const QString inventory = dir.filePath(QStringLiteral("fleet.csv"));
        QFile file(inventory);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("Rytai,tcp:127.0.0.1:%1,1\nsuvestine,tcp:127.0.0.1:%2,1\nŠiaurė,tcp:127.0.0.1:%3,1\n")
                       .arg(ports[0])
                       .arg(ports[1])
                       .arg(nobody)
                       .toUtf8());
        file.close();
        const QString out = dir.filePath(QStringLiteral("reports"));
        const CtlRun missing = Report({QStringLiteral("--config"), Config(dir), QStringLiteral("--inventory"), inventory});
        QCOMPARE(missing.code, 64);
        const CtlRun run = Report({QStringLiteral("--config"), Config(dir), QStringLiteral("--inventory"), inventory,
                                   QStringLiteral("--out"), out, QStringLiteral("--technician"), QStringLiteral("Ona")});
        // One converter could not be reached: the command says it failed, the others are made.
        QCOMPARE(run.code, 1);
        for (const auto &[name, factory] : {std::pair{QStringLiteral("Rytai"), QStringLiteral("30588001")},
                                            std::pair{QStringLiteral("suvestine"), QStringLiteral("30588002")}}) {
            const QString pdf = QDir(out).filePath(name + QStringLiteral(".pdf"));
            QVERIFY2(LineWith(PdfText(pdf), QStringLiteral("Gamyklinis numeris")).contains(factory), qPrintable(pdf));
        }
        QVERIFY(!QFileInfo::exists(QDir(out).filePath(QStringLiteral("Šiaurė.pdf"))));
        const QString summary = QDir(out).filePath(QStringLiteral("suvestine-2.pdf"));
        VerifyFontsEmbedded(summary);
        const QString text = PdfText(summary);
        QVERIFY(LineWith(text, QStringLiteral("Rytai")).contains(QStringLiteral("Rytai.pdf")));
        QVERIFY(LineWith(text, QStringLiteral("suvestine.pdf")).contains(QStringLiteral("30588002")));
        QVERIFY(LineWith(text, QStringLiteral("Šiaurė")).contains(QStringLiteral("nesudaryta")));
        QVERIFY(LineWith(text, QStringLiteral("Ataskaitų sudaryta")).contains(QStringLiteral("2")));
    }
};

QTEST_GUILESS_MAIN(CtlReportTest)
#include "ctl_report_test.moc"
