// mv3ctl: the converter from the command line, and a whole fleet of converters at once.
//   mv3ctl [--lang lt|en] COMMAND [options]     mv3ctl COMMAND --help
// Exit status: 0 done, 2 done with differences left (diff, apply), 1 could not be done (the reason
// on standard error), 64 a wrong command line.

#include "core/ui_language.h"
#include "core/audit_log.h"
#include "core/mqtt_options.h"
#include "ctl/backup_store.h"
#include "ctl/converter_command.h"
#include "ctl/converter_jobs.h"
#include "ctl/find_command.h"
#include "ctl/linked_job.h"
#include "core/settings.h"
#include "ctl/link_options.h"
#include "ctl/report_job.h"
#include "report/report_document.h"
#include "store/reading_export.h"
#include "store/reading_log.h"
#include "core/converter_registers.h"
#include "core/device_time.h"
#ifdef MV3_WITH_MQTT
#include "publish/mqtt_publisher.h"
#endif
#include "ctl/text_output.h"
#include "core/converter_profile.h"
#include "core/file_access.h"
#include "mbus/mbus_frame.h"
#include "mbus/mbus_text.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QLocale>
#include <cstdio>
#include <functional>
#include <map>
#include <tuple>
#include <memory>

namespace {

constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitDifferences = 2;
constexpr int ExitUsage = 64;

// Every message on standard error carries the "mv3ctl: " prefix; the text is printed as UTF-8.
void Error(const QString &text)
{
    std::fprintf(stderr, "mv3ctl: %s\n", qUtf8Printable(text));
}

struct Command {
    const char *name;
    const char *summary;   // translated in context "mv3ctl"
    // Takes the command's own argument list, whose first item is "mv3ctl NAME", and returns the
    // exit status.
    std::function<int(const QStringList &)> run;
};

// A command's own parser: "--help" for it alone, positional arguments named.
bool Parse(QCommandLineParser &parser, const QStringList &arguments, const QString &description)
{
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    // A parse error is reported, and the caller turns false into ExitUsage.
    if (!parser.parse(arguments)) {
        Error(parser.errorText());
        return false;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // The usage line names the command, not the program's path.
        QString help = parser.helpText();
        const QString program = QCoreApplication::arguments().value(0);
        const qsizetype at = help.indexOf(program);
        // The program path is replaced only when it appears before the first newline, i.e. in the
        // usage line. arguments.value(0) is the "mv3ctl NAME" that main builds.
        if (!program.isEmpty() && at >= 0 && at < help.indexOf(u'\n'))
            help.replace(at, program.size(), arguments.value(0));
        std::fputs(qUtf8Printable(help), stdout);
        // Help ends the process here with status 0, so a caller never sees a parser with help set.
        std::exit(ExitDone);
    }
    return true;
}

// The option that lets a command write to converters while the audit log cannot take the records.
QCommandLineOption UnauditedOption()
{
    return QCommandLineOption(QStringLiteral("unaudited"),
                              QCoreApplication::translate("mv3ctl", "rašyti į keitiklį ir tada, kai įrašymų žurnalas neprieinamas"));
}

// Tried before anything is sent: a write the audit log cannot take is not made unless the option
// allows it (and then it is said).
bool AuditAllowsWrites(const QCommandLineParser &parser, const QCommandLineOption &unaudited)
{
    // An empty text from Check means the audit log can take records.
    const QString why = AuditLog().Check();
    if (why.isEmpty())
        return true;
    if (parser.isSet(unaudited)) {
        // The reason is still printed, with a note that writing goes on without the log.
        Error(QCoreApplication::translate("mv3ctl", "%1 Rašoma be žurnalo (--unaudited).").arg(why));
        return true;
    }
    Error(QCoreApplication::translate("mv3ctl", "%1 Į keitiklį nieko nerašyta; norint rašyti be žurnalo, "
                                                "pridėkite --unaudited.")
              .arg(why));
    return false;
}

std::optional<ConverterProfile> ReadProfileFile(const QString &path)
{
    // A file that cannot be read and JSON that is not a profile are both reported with the native
    // path, and both give an empty optional.
    const FileRead file = ReadOperatorFile(path);
    if (!file.Ok()) {
        Error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.error));
        return std::nullopt;
    }
    ProfileRead read = ProfileFromJson(file.bytes);
    if (!read.profile) {
        Error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), read.error));
        return std::nullopt;
    }
    return read.profile;
}

int RunDiff(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("A.json"), QCoreApplication::translate("mv3ctl", "pirmasis profilis"));
    parser.addPositionalArgument(QStringLiteral("B.json"), QCoreApplication::translate("mv3ctl", "antrasis profilis"));
    if (!Parse(parser, arguments, QCoreApplication::translate("mv3ctl", "Dviejų profilių skirtumai, kaip juos rodo įrašymo ataskaita.")))
        return ExitUsage;
    if (parser.positionalArguments().size() != 2) {
        Error(QCoreApplication::translate("mv3ctl", "reikia dviejų profilių failų"));
        return ExitUsage;
    }
    const QString a = parser.positionalArguments().at(0);
    const QString b = parser.positionalArguments().at(1);
    const std::optional<ConverterProfile> first = ReadProfileFile(a);
    const std::optional<ConverterProfile> second = ReadProfileFile(b);
    // Both files are read before this test, so each unreadable one is reported, not only the
    // first.
    if (!first || !second)
        return ExitFailed;
    const QList<ProfileDifference> differences = CompareProfiles(*first, *second);
    if (differences.isEmpty()) {
        std::printf("%s\n", qUtf8Printable(QCoreApplication::translate("mv3ctl", "Skirtumų nėra.")));
        return ExitDone;
    }
    // Columns are named after the two files' names without their folders. Each difference puts its
    // A value under the first and its B value under the second.
    TextRows rows{{QCoreApplication::translate("mv3ctl", "Reikšmė"), QFileInfo(a).fileName(), QFileInfo(b).fileName()}};
    for (const ProfileDifference &d : differences)
        rows << QStringList{d.what, d.inFile, d.inConverter};
    PrintColumns(stdout, rows);
    // Differences found give exit status 2, not 0, so a script can tell equal profiles from
    // different ones.
    return ExitDifferences;
}

// A date or a moment as a person writes it: four-digit year, hours 00-23, minutes and seconds
// 00-59 (Qt's own parsing takes "-2026-01-01" and "T25:00"). `iso`: a fraction of a second and an
// offset from UTC may follow.
bool PlainMomentText(const QString &text, bool iso)
{
    // Hours 00-23 and minutes and seconds 00-59 are held by the pattern itself, and the year must
    // have exactly four digits.
    static const QRegularExpression plain(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([T ]([01]\\d|2[0-3]):[0-5]\\d(:[0-5]\\d)?)?$"));
    static const QRegularExpression withOffset(QStringLiteral(
        "^\\d{4}-\\d{2}-\\d{2}([T ]([01]\\d|2[0-3]):[0-5]\\d(:[0-5]\\d(\\.\\d{1,3})?)?(Z|[+-]\\d{2}:?\\d{2})?)?$"));
    // The text is trimmed before matching, so leading or trailing blanks do not fail it.
    return (iso ? withOffset : plain).match(text.trimmed()).hasMatch();
}

int RunHistory(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption store(QStringLiteral("store"), QCoreApplication::translate("mv3ctl", "atsarginių kopijų aplankas"),
                                   QStringLiteral("DIR"));
    parser.addOption(store);
    parser.addPositionalArgument(QStringLiteral("NAME"),
                                 QCoreApplication::translate("mv3ctl", "keitiklio pavadinimas sąraše arba gamyklinis numeris"));
    if (!Parse(parser, arguments, QCoreApplication::translate("mv3ctl", "Keitiklio atsarginės kopijos, seniausia pirma.")))
        return ExitUsage;
    // Both the store folder and one name are required; anything else is a usage error (64).
    if (parser.positionalArguments().size() != 1 || !parser.isSet(store)) {
        Error(QCoreApplication::translate("mv3ctl", "reikia --store DIR ir keitiklio pavadinimo"));
        return ExitUsage;
    }
    // A name that has no entries gives an empty list, which is reported and gives exit status 1.
    const QList<BackupEntry> history = BackupStore(parser.value(store)).History(parser.positionalArguments().first());
    if (history.isEmpty()) {
        Error(QCoreApplication::translate("mv3ctl", "šio keitiklio atsarginių kopijų nėra"));
        return ExitFailed;
    }
    // One line per backup: its time, two spaces, then the path with native separators.
    for (const BackupEntry &entry : history)
        std::printf("%s  %s\n", qUtf8Printable(entry.at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                    qUtf8Printable(QDir::toNativeSeparators(entry.path)));
    return ExitDone;
}

int RunAudit(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption since(QStringLiteral("since"), QCoreApplication::translate("mv3ctl", "tik nuo šios datos (YYYY-MM-DD arba ISO laikas)"),
                                   QStringLiteral("DATE"));
    const QCommandLineOption log(QStringLiteral("log"), QCoreApplication::translate("mv3ctl", "kitas žurnalo failas"), QStringLiteral("FILE"));
    const QCommandLineOption verify(QStringLiteral("verify"),
                                    QCoreApplication::translate("mv3ctl", "patikrinti, ar žurnalas nepakeistas: išeities "
                                                                          "kodas 0, kai nepakeistas, 1 su pirmąja "
                                                                          "neatitinkančia eilute"));
    parser.addOption(since);
    parser.addOption(log);
    parser.addOption(verify);
    if (!Parse(parser, arguments,
               QCoreApplication::translate("mv3ctl", "Įrašymų į keitiklius žurnalas: kas, kada, kur ir ar patikrinta.\nŽurnalas: %1")
                   .arg(QDir::toNativeSeparators(AuditLog::DefaultPath()))))
        return ExitUsage;
    if (parser.isSet(verify)) {
        // Verify checks the whole log, so combining it with --since is a usage error.
        if (parser.isSet(since)) {
            Error(QCoreApplication::translate("mv3ctl", "--verify tikrina visą žurnalą: be --since"));
            return ExitUsage;
        }
        const AuditLog audit(parser.isSet(log) ? parser.value(log) : AuditLog::DefaultPath());
        const AuditLog::Verification checked = audit.Verify();
        std::fprintf(stdout, "%s\n", qUtf8Printable(checked.Text(audit.Path())));
        // Status 0 when the log verifies intact, 1 otherwise; the text from Verify says which line
        // first failed to match.
        return checked.Intact() ? ExitDone : ExitFailed;
    }
    std::optional<QDateTime> from;
    if (parser.isSet(since)) {
        const QString text = parser.value(since).trimmed();
        // A space is turned into 'T' for Qt's ISO parsing, so "YYYY-MM-DD HH:MM" is read like
        // "YYYY-MM-DDTHH:MM". PlainMomentText first rejects what Qt would wrongly accept.
        QDateTime at = PlainMomentText(text, true) ? QDateTime::fromString(QString(text).replace(u' ', u'T'), Qt::ISODateWithMs)
                                                   : QDateTime();
        if (!at.isValid()) {
            // A plain date is tried second and starts at midnight of that day in local time.
            const QDate day = PlainMomentText(text, false) ? QDate::fromString(text, Qt::ISODate) : QDate();
            if (day.isValid())
                at = day.startOfDay();
        }
        if (!at.isValid()) {
            // Only an unusable --since is a usage error. A log that cannot be read is a failure
            // (1).
            Error(QCoreApplication::translate("mv3ctl", "netinkama data „%1“: rašykite YYYY-MM-DD").arg(text));
            return ExitUsage;
        }
        from = at;
    }
    const AuditLog audit(parser.isSet(log) ? parser.value(log) : AuditLog::DefaultPath());
    const AuditLog::ReadResult read = audit.Read(from);
    if (!read.error.isEmpty()) {
        Error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(audit.Path()), read.error));
        return ExitFailed;
    }
    TextRows rows{{QCoreApplication::translate("mv3ctl", "Laikas"), QCoreApplication::translate("mv3ctl", "Naudotojas"), QCoreApplication::translate("mv3ctl", "Keitiklis"),
                   QCoreApplication::translate("mv3ctl", "Ryšys"), QCoreApplication::translate("mv3ctl", "Grupė"), QCoreApplication::translate("mv3ctl", "Buvo"), QCoreApplication::translate("mv3ctl", "Įrašyta"),
                   QCoreApplication::translate("mv3ctl", "Rezultatas")}};
    // A record with a zero factory number shows "?" in the converter column.
    for (const AuditRecord &r : read.records)
        rows << QStringList{r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), r.user + u'@' + r.host,
                            r.factory ? QString::number(r.factory) : QStringLiteral("?"), r.link, r.group,
                            r.oldValue, r.newValue, r.outcome};
    PrintColumns(stdout, rows);
    // Unreadable lines are counted on standard error after the table; they do not change the exit
    // status.
    if (read.unreadable > 0)
        Error(QCoreApplication::translate("mv3ctl", "neperskaitytų žurnalo eilučių: %1").arg(read.unreadable));
    return ExitDone;
}

// A moment on the converter's clock: "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS]" or ISO; `end` takes the
// last second of a day or minute given.
std::optional<uint32_t> ConverterMoment(const QString &text, bool end)
{
    const QString t = text.trimmed();
    if (!PlainMomentText(t, false))
        return std::nullopt;
    // Formats are tried in order. With `end`, a moment given to the minute gets 59 seconds added.
    // So "YYYY-MM-DD 10:15" with end becomes 10:15:59 on the converter's clock, and without end
    // 10:15:00.
    for (const auto &[format, span] : {std::pair{QStringLiteral("yyyy-MM-dd HH:mm:ss"), 0}, std::pair{QStringLiteral("yyyy-MM-ddTHH:mm:ss"), 0},
                                       std::pair{QStringLiteral("yyyy-MM-dd HH:mm"), 59}, std::pair{QStringLiteral("yyyy-MM-ddTHH:mm"), 59}}) {
        // Formats with seconds come first, so a text with seconds does not match a minutes-only
        // format.
        const QDateTime at = QDateTime::fromString(t, format);
        if (at.isValid())
            return DateTimeToDeviceTime(WallClock(at.date(), at.time())) + uint32_t(end ? span : 0);
    }
    const QDate day = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    // A day alone runs from its first second to its last: with end, 86399 seconds are added to
    // midnight (23:59:59).
    if (day.isValid())
        return DateTimeToDeviceTime(WallClock(day, QTime(0, 0))) + uint32_t(end ? 86399 : 0);
    // PlainMomentText also accepts a text with seconds and a 'T'. Anything the formats above
    // cannot read still ends here as no moment.
    return std::nullopt;
}

int RunLogExport(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption out(QStringLiteral("out"), QCoreApplication::translate("mv3ctl", "CSV failas (be jo: standartinė išvestis)"),
                                 QStringLiteral("FILE"));
    const QCommandLineOption from(QStringLiteral("from"), QCoreApplication::translate("mv3ctl", "nuo (keitiklio laikas, YYYY-MM-DD [HH:MM])"),
                                  QStringLiteral("TIME"));
    const QCommandLineOption to(QStringLiteral("to"), QCoreApplication::translate("mv3ctl", "iki (imtinai)"), QStringLiteral("TIME"));
    const QCommandLineOption meters(QStringLiteral("meters"),
                                    QCoreApplication::translate("mv3ctl", "skaitiklių eilės numeriai, kaip lentelėje (pvz. 1,3,5-8)"),
                                    QStringLiteral("LIST"));
    const QCommandLineOption factory(QStringLiteral("factory"), QCoreApplication::translate("mv3ctl", "tik šio keitiklio (gamyklinis numeris)"),
                                     QStringLiteral("N"));
    parser.addOptions({out, from, to, meters, factory});
    parser.addPositionalArgument(QStringLiteral("LOG"), QCoreApplication::translate("mv3ctl", "reikšmių žurnalas"));
    if (!Parse(parser, arguments,
               QCoreApplication::translate("mv3ctl", "Reikšmių žurnalo laikotarpis ir skaitikliai į CSV, kaip langas eksportuoja esamas reikšmes.")))
        return ExitUsage;
    if (parser.positionalArguments().size() != 1) {
        Error(QCoreApplication::translate("mv3ctl", "reikia vieno žurnalo failo"));
        return ExitUsage;
    }
    ReadingExportChoice choice;
    // --from takes a moment's first second and --to its last, so the range includes both ends.
    for (const auto &[option, end, target] : {std::tuple{&from, false, &choice.from}, std::tuple{&to, true, &choice.to}}) {
        if (!parser.isSet(*option))
            continue;
        const std::optional<uint32_t> at = ConverterMoment(parser.value(*option), end);
        if (!at) {
            Error(QCoreApplication::translate("mv3ctl", "netinkamas laikas „%1“: rašykite YYYY-MM-DD arba YYYY-MM-DD HH:MM").arg(parser.value(*option)));
            return ExitUsage;
        }
        *target = *at;
    }
    std::optional<uint32_t> onlyFactory;
    if (parser.isSet(factory)) {
        bool ok = false;
        const qulonglong n = parser.value(factory).toULongLong(&ok);
        // The factory number must fit 32 bits, the width of LoggedMeter::converter compared below.
        if (!ok || n > 0xFFFFFFFFull) {
            Error(QCoreApplication::translate("mv3ctl", "netinkamas gamyklinis numeris „%1“").arg(parser.value(factory)));
            return ExitUsage;
        }
        onlyFactory = uint32_t(n);
    }
    QSet<int> rows;
    if (parser.isSet(meters)) {
        for (const QString &part : parser.value(meters).split(u',', Qt::SkipEmptyParts)) {
            const QStringList ends = part.trimmed().split(u'-');
            bool ok1 = false, ok2 = false;
            const int first = ends.value(0).toInt(&ok1);
            // A single number sets ok2 from ok1 so it passes the same test as a range. "5-8" gives
            // first 5 and last 8, and "5" gives 5 to 5.
            const int last = ends.size() == 2 ? ends.value(1).toInt(&ok2) : (ok2 = ok1, first);
            // "5-" and "-3" fail on an empty side, "1-2-3" on three parts, and "8-5" on first >
            // last. Numbers run from 1 to MaxMeters.
            if (ends.size() > 2 || !ok1 || !ok2 || first < 1 || last > MaxMeters || first > last) {
                Error(QCoreApplication::translate("mv3ctl", "netinkamas skaitiklių sąrašas „%1“: numeriai nuo 1 iki %2").arg(parser.value(meters)).arg(MaxMeters));
                return ExitUsage;
            }
            for (int n = first; n <= last; ++n)
                rows.insert(n);
        }
    }
    const QString path = parser.positionalArguments().constFirst();
    ReadingLog log;
    QString error;
    if (!QFileInfo(path).isFile() || !log.Open(path, &error)) {
        Error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path),
                                           error.isEmpty() ? QCoreApplication::translate("mv3ctl", "failo nėra") : error));
        return ExitFailed;
    }
    for (const LoggedMeter &m : log.Meters()) {
        // Meters are numbered from 1 as in the table, so a listed number n selects meterIndex n-1.
        // No --meters and no --factory keep every meter in the log.
        if ((!onlyFactory || m.converter == *onlyFactory) && (rows.isEmpty() || rows.contains(m.meterIndex + 1)))
            choice.meters.append({m.converter, m.meterIndex, m.serial});
    }
    // Stays 0 when no meter is chosen, since the header-only export below is not given it.
    qint64 written = 0;
    // No meter chosen: the header alone (an empty range).
    const auto exportTo = [&](QIODevice *device) {
        // The range from 1 to 0 is empty, so only the header is written. The byte-order mark
        // choice is taken by reference, so the false set for standard output below still applies.
        return choice.meters.isEmpty() ? ExportReadings(log, {{}, 1, 0, choice.byteOrderMark}, device, &error)
                                       : ExportReadings(log, choice, device, &error, &written);
    };
    if (parser.isSet(out)) {
        const QString target = parser.value(out);
        const QString shown = QDir::toNativeSeparators(target);
        // The output path is checked against the log path before anything is opened, and a problem
        // is reported as a failure.
        if (const QString problem = ExportOutputProblem(path, target); !problem.isEmpty()) {
            Error(problem);
            return ExitFailed;
        }
        WholeFileWriter file(target);
        QString why = file.Open();
        if (why.isEmpty()) {
            if (!exportTo(file.Device())) {
                // A failed export cancels the writer, so a partial CSV is not committed. The
                // export's error is then worded as a write failure of the target.
                file.Cancel();
                why = WriteFailureText(target, error);
            } else {
                // Commit can fail too; its reason goes into `why` and is reported like an open
                // failure.
                why = file.Commit();
            }
        }
        if (!why.isEmpty()) {
            Error(QStringLiteral("%1: %2").arg(shown, why));
            return ExitFailed;
        }
    } else {
        // Into standard output a meter at a time, each write checked (a full disk behind a
        // redirection is said, not taken for done).
        struct StdoutDevice : QIODevice {
            QString failed;
            qint64 readData(char *, qint64) override { return -1; }
            // After the first failed write every later write fails at once, so the export stops at
            // the first short write and `failed` keeps the first reason.
            qint64 writeData(const char *data, qint64 size) override
            {
                if (!failed.isEmpty())
                    return -1;
                if (!WriteStream(stdout, QByteArray::fromRawData(data, size), &failed)) {
                    setErrorString(failed);
                    return -1;
                }
                return size;
            }
        } stream;
        stream.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        // No byte-order mark on standard output, where the CSV may be piped into other tools.
        choice.byteOrderMark = false;
        if (!exportTo(&stream)) {
            // The stream's own write failure is preferred over the export's message when both
            // exist.
            Error(stream.failed.isEmpty() ? error : stream.failed);
            return ExitFailed;
        }
    }
    // The row count goes to standard error so that it stays out of CSV on standard output.
    Error(QCoreApplication::translate("mv3ctl", "eilučių: %1").arg(written));
    return ExitDone;
}

// "68 0B 0B 68 ...", "680b0b68...", one or several arguments: hex pairs, blanks anywhere between
// pairs. An empty optional (after saying why) for anything else.
std::optional<QByteArray> HexBytes(const QStringList &parts)
{
    QByteArray digits;
    for (const QString &part : parts) {
        for (QChar c : part) {
            // Blanks, colons and commas between digits are skipped, so "68 0B", "68:0b" and "680b"
            // all give the same two bytes.
            if (c.isSpace() || c == u':' || c == u',')
                continue;
            // A character above 0x7F is refused even when its Latin-1 form is a hex digit; the
            // first bad character is named.
            if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7F) {
                Error(QCoreApplication::translate("mv3ctl", "„%1“ nėra šešioliktainis skaitmuo").arg(c));
                return std::nullopt;
            }
            digits += char(c.toLatin1());
        }
    }
    // An odd count such as "680" leaves half a byte and is refused, as is input with no digits at
    // all.
    if (digits.isEmpty() || digits.size() % 2 != 0) {
        Error(QCoreApplication::translate("mv3ctl", "baitai turi būti šešioliktainių skaitmenų poros"));
        return std::nullopt;
    }
    return QByteArray::fromHex(digits);
}

int RunMbusDecode(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption json(QStringLiteral("json"), QCoreApplication::translate("mv3ctl", "JSON vietoj teksto"));
    parser.addOption(json);
    parser.addPositionalArgument(QStringLiteral("HEX"),
                                 QCoreApplication::translate("mv3ctl", "kadro baitai šešioliktainėmis poromis (galima su tarpais); be jų skaitoma iš standartinės įvesties"),
                                 QStringLiteral("[HEX...]"));
    if (!Parse(parser, arguments,
               QCoreApplication::translate("mv3ctl", "M-Bus kadro iššifravimas. Išėjimo kodas 0, kai iššifruotas visas kadras, 2 – kai ne visas.")))
        return ExitUsage;
    QStringList parts = parser.positionalArguments();
    if (parts.isEmpty()) {
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly))
            return ExitFailed;
        // A frame is at most 261 bytes; far more text than that is no frame.
        parts << QString::fromLatin1(input.read(64 * 1024));
    }
    const std::optional<QByteArray> bytes = HexBytes(parts);
    // Bad hex is a usage error (64), not a failure.
    if (!bytes)
        return ExitUsage;
    const mbus::Frame frame = mbus::DecodeFrame(*bytes);
    if (parser.isSet(json))
        std::fputs(mbus::FrameJsonText(frame).constData(), stdout);
    else
        std::printf("%s\n", qUtf8Printable(mbus::FrameText(frame)));
    // A frame that is only partly decoded is still printed, with exit status 2.
    return frame.FullyDecoded() ? ExitDone : ExitDifferences;
}

// A converter command with one switch of its own: the job is made with whether it was given.
// `writes`: the switch makes the command write to the converter (audited).
template <typename Job>
int RunWithSwitch(const QStringList &arguments, const QString &name, const QString &help, const QString &description,
                  bool writes = false)
{
    QCommandLineParser parser;
    const ConverterCommandOptions options;
    parser.addOptions(options.All());
    const QCommandLineOption option(name, help);
    parser.addOption(option);
    const QCommandLineOption unaudited = UnauditedOption();
    // --unaudited is offered only by commands whose switch writes.
    if (writes)
        parser.addOption(unaudited);
    if (!Parse(parser, arguments, description))
        return ExitUsage;
    const bool given = parser.isSet(option);
    // The audit check is made only when the switch is given, so a plain clock read or search runs
    // even while the audit log is unusable.
    if (writes && given && !AuditAllowsWrites(parser, unaudited))
        return ExitFailed;
    // RunConverterCommand calls makeJob for each converter; the captured switch value is the same
    // for every job.
    return RunConverterCommand(parser, options,
                               {.makeJob = [given](const ConverterLinkOptions &link, const QString &jobName) {
                                   return std::make_unique<Job>(link, jobName, given);
                               }});
}

int RunDiagnostics(const QStringList &arguments)
{
    // The JSON switch does not write, so diagnostics offers no --unaudited.
    return RunWithSwitch<DiagnosticsJob>(
        arguments, QStringLiteral("json"), QCoreApplication::translate("mv3ctl", "JSON vietoj teksto"),
        QCoreApplication::translate("mv3ctl", "Keitiklio M-Bus ryšio statistika ir paskutinė jo užfiksuota seka."));
}

int RunClock(const QStringList &arguments)
{
    return RunWithSwitch<ClockJob>(
        arguments, QStringLiteral("set"),
        QCoreApplication::translate("mv3ctl", "nustatyti keitiklio laiką pagal kompiuterio laikrodį"),
        QCoreApplication::translate("mv3ctl", "Keitiklio laikas, palygintas su kompiuterio; su --set nustatomas."), true);
}

int RunRead(const QStringList &arguments)
{
    QCommandLineParser parser;
    const ConverterCommandOptions options;
    parser.addOptions(options.All());
    if (!Parse(parser, arguments,
               QCoreApplication::translate("mv3ctl", "Keitiklio profilis (tas pats JSON, kurį išsaugo programa): "
                                                     "nustatymai, tapatybė ir skaitiklių sąrašas.")))
        return ExitUsage;
    // Read and backup make the same job; without a store, ReadJob prints the profile.
    return RunConverterCommand(parser, options, {.makeJob = [](const ConverterLinkOptions &link, const QString &name) {
                                                     return std::make_unique<ReadJob>(link, name);
                                                 }});
}

int RunBackup(const QStringList &arguments)
{
    QCommandLineParser parser;
    const ConverterCommandOptions options;
    parser.addOptions(options.All());
    const QCommandLineOption store(QStringLiteral("store"), QCoreApplication::translate("mv3ctl", "atsarginių kopijų aplankas"),
                                   QStringLiteral("DIR"));
    parser.addOption(store);
    if (!Parse(parser, arguments,
               QCoreApplication::translate("mv3ctl", "Keitiklių atsarginės kopijos: nauja kopija tik tada, kai kas nors "
                                                     "pasikeitė, ir kas pasikeitė nuo ankstesnės.")))
        return ExitUsage;
    if (!parser.isSet(store)) {
        Error(QCoreApplication::translate("mv3ctl", "reikia --store DIR"));
        return ExitUsage;
    }
    const QString folder = parser.value(store);
    // mkpath creates the folder with its parents; a folder that exists but is not writable is also
    // refused before any converter is asked.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isWritable()) {
        Error(QCoreApplication::translate("mv3ctl", "į aplanką %1 rašyti negalima").arg(QDir::toNativeSeparators(folder)));
        return ExitFailed;
    }
    // One shared store serves every job, so a fleet's backups all go into one folder.
    auto backups = std::make_shared<BackupStore>(folder);
    return RunConverterCommand(parser, options,
                               {.makeJob = [backups](const ConverterLinkOptions &link, const QString &name) {
                                   return std::make_unique<ReadJob>(link, name, backups);
                               }});
}

int RunApply(const QStringList &arguments)
{
    QCommandLineParser parser;
    const ConverterCommandOptions options;
    parser.addOptions(options.All());
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                    QCoreApplication::translate("mv3ctl", "tik parodyti, kas būtų pakeista; nieko nerašyti"));
    parser.addOption(dryRun);
    const QCommandLineOption sharedIndexes(
        QStringLiteral("allow-shared-indexes"),
        QCoreApplication::translate("mv3ctl", "rašyti ir sąrašą, kuriame keli skaitikliai turi tą patį indeksą"));
    parser.addOption(sharedIndexes);
    const QCommandLineOption all(QStringLiteral("all"),
                                 QCoreApplication::translate("mv3ctl", "rašyti visas profilio dalis, ir tas, kurias keitiklis "
                                                                       "jau laiko taip, kaip faile"));
    parser.addOption(all);
    const QCommandLineOption unaudited = UnauditedOption();
    parser.addOption(unaudited);
    parser.addPositionalArgument(QStringLiteral("PROFILE"), QCoreApplication::translate("mv3ctl", "profilio failas (JSON)"));
    if (!Parse(parser, arguments,
               QCoreApplication::translate("mv3ctl", "Įrašo profilį į keitiklį kaip programos „įrašyti viską“: tik tas "
                                                     "dalis, kurių keitiklis nelaiko taip, kaip faile (su --all visas), "
                                                     "kiekvieną su patikrinimu, adresą paskutinį ir ne per TCP/IP; "
                                                     "išspausdina skirtumų ataskaitą.")))
        return ExitUsage;
    if (parser.positionalArguments().size() != 1) {
        Error(QCoreApplication::translate("mv3ctl", "reikia vieno profilio failo"));
        return ExitUsage;
    }
    const QString path = parser.positionalArguments().first();
    // A profile that cannot be read gives failure (1) before any link is opened.
    const std::optional<ConverterProfile> profile = ReadProfileFile(path);
    if (!profile)
        return ExitFailed;
    // The window asks before it writes such a list; here the option is the answer.
    if (profile->meters && !parser.isSet(sharedIndexes)) {
        std::map<int, QStringList> rowsOfIndex;
        // Meter rows are numbered from 1. For example, if rows 2 and 5 both have index 7, the map
        // holds 7 → "2","5", which is reported as shared.
        for (size_t i = 0; i < profile->meters->size(); ++i)
            rowsOfIndex[(*profile->meters)[i].index] << QString::number(i + 1);
        QStringList shared;
        for (const auto &[index, rows] : rowsOfIndex) {
            if (rows.size() > 1)
                shared << QCoreApplication::translate("mv3ctl", "indeksas %1: eilutės %2").arg(index).arg(rows.join(u','));
        }
        if (!shared.isEmpty()) {
            Error(QCoreApplication::translate("mv3ctl", "%1: keli skaitikliai turi tą patį indeksą (%2); keitiklyje jie dalytųsi "
                                                        "vienu esamų reikšmių bloku. Pataisykite sąrašą arba rašykite su "
                                                        "--allow-shared-indexes")
                      .arg(QDir::toNativeSeparators(path), shared.mid(0, 10).join(QStringLiteral("; "))));
            return ExitFailed;
        }
    }
    const bool dry = parser.isSet(dryRun);
    const bool everything = parser.isSet(all);
    // A dry run writes nothing, so the audit log is not checked for it.
    if (!dry && !AuditAllowsWrites(parser, unaudited))
        return ExitFailed;
    const QString fileName = QFileInfo(path).fileName();
    // The profile is copied into the lambda so that each converter's job gets its own ApplyJob
    // made from the same file.
    const ConverterProfile file = *profile;
    return RunConverterCommand(parser, options,
                               {.makeJob = [file, fileName, dry, everything](const ConverterLinkOptions &link,
                                                                             const QString &name) {
                                   return std::make_unique<ApplyJob>(link, name, file, fileName, dry, everything);
                               }});
}

int RunValues(const QStringList &arguments)
{
    QCommandLineParser parser;
    const ConverterCommandOptions options;
    parser.addOptions(options.All());
    const QCommandLineOption json(QStringLiteral("json"), QCoreApplication::translate("mv3ctl", "JSON eilutės vietoj CSV"));
    const QCommandLineOption every(QStringLiteral("every"),
                                   QCoreApplication::translate("mv3ctl", "skaityti kas tiek sekundžių ir rašyti tik naujus rodmenis"),
                                   QStringLiteral("SECONDS"));
    const QCommandLineOption during(QStringLiteral("for"),
                                    QCoreApplication::translate("mv3ctl", "kiek laiko stebėti, pvz. 90, 15m, 2h (numatyta: kol sustabdoma)"),
                                    QStringLiteral("DURATION"));
    const QCommandLineOption logFile(QStringLiteral("log"),
                                     QCoreApplication::translate("mv3ctl", "kiekvieną naują rodmenį įrašyti ir į reikšmių žurnalą (SQLite)"),
                                     QStringLiteral("FILE"));
    const MqttCommandLine mqtt;
    const QCommandLineOption rulesFile(
        QStringLiteral("rules"),
        QCoreApplication::translate("mv3ctl", "stebėjimo taisyklių failas (su --every; numatytasis – programos lango)"),
        QStringLiteral("FILE"));
    parser.addOptions({json, every, during, logFile, rulesFile});
    mqtt.AddTo(parser);
    if (!Parse(parser, arguments,
               QCoreApplication::translate("mv3ctl", "Skaitiklių esamos reikšmės, kaip programa jas eksportuoja (CSV) "
                                                     "arba JSON eilutėmis.")))
        return ExitUsage;
    ValuesJob::Options values;
    values.json = parser.isSet(json);
    bool ok = true;
    if (parser.isSet(every)) {
        values.everySeconds = parser.value(every).toInt(&ok);
        // --every must be from 1 second to one day (86400) inclusive.
        if (!ok || values.everySeconds < 1 || values.everySeconds > 86400) {
            Error(QCoreApplication::translate("mv3ctl", "--every turi būti 1–86400 sekundžių"));
            return ExitUsage;
        }
    }
    if (parser.isSet(during)) {
        const QString text = parser.value(during).trimmed().toLower();
        int unit = 1;
        QString number = text;
        // "2h" gives 2 × 3600 and "15m" gives 15 × 60. A trailing 's' or no suffix means seconds,
        // so "90" and "90s" are both 90.
        if (text.endsWith(u'h'))
            unit = 3600, number.chop(1);
        else if (text.endsWith(u'm'))
            unit = 60, number.chop(1);
        else if (text.endsWith(u's'))
            number.chop(1);
        const int amount = number.toInt(&ok);
        // The product is taken as 64-bit before the one-year limit (366 days). Once checked it
        // fits an int. --for without --every is refused here as well.
        if (!ok || amount < 1 || qint64(amount) * unit > 366 * 86400 || !parser.isSet(every)) {
            Error(QCoreApplication::translate("mv3ctl", "--for eina su --every ir yra trukmė, pvz. 90, 15m, 2h"));
            return ExitUsage;
        }
        values.forSeconds = amount * unit;
    }
    // The watch rules: those the window keeps unless a file is named; a default file that cannot be
    // taken is told and the watch goes on without it.
    WatchRuleSet rules;
    // Rules are only evaluated while watching, so --rules without --every is a usage error.
    if (parser.isSet(rulesFile) && !parser.isSet(every)) {
        Error(QCoreApplication::translate("mv3ctl", "--rules eina su --every"));
        return ExitUsage;
    }
    if (parser.isSet(every)) {
        const QString path = parser.isSet(rulesFile) ? parser.value(rulesFile) : DefaultWatchRulesPath();
        QString error;
        QStringList skipped;
        // The window's file may well not be there yet; a file named on the command line must be.
        if (parser.isSet(rulesFile) && !QFileInfo::exists(path)) {
            Error(QCoreApplication::translate("mv3ctl", "%1: stebėjimo taisyklių failo nėra").arg(QDir::toNativeSeparators(path)));
            return ExitFailed;
        }
        // A named rules file that fails to load is a failure. A default file that fails is
        // reported, and watching goes on with whatever `rules` holds.
        if (!LoadWatchRules(path, &rules, &error, &skipped)) {
            Error(error);
            if (parser.isSet(rulesFile))
                return ExitFailed;
        }
        // Each skipped rule is named on standard error; the rest are used.
        for (const QString &why : skipped)
            Error(QCoreApplication::translate("mv3ctl", "praleista stebėjimo taisyklė: %1").arg(why));
        // The jobs keep a pointer to this local set; it outlives them because RunConverterCommand
        // returns before this function does.
        values.rules = &rules;
    }
    ReadingLog log;
    if (parser.isSet(logFile)) {
        QString error;
        if (!log.Open(parser.value(logFile), &error)) {
            Error(error);
            return ExitFailed;
        }
        // As with the rules, the log lives on this stack frame and is shared by every converter's
        // job.
        values.log = &log;
    }
    // A password file others can read is refused before any converter is asked.
    MqttOptions broker;
    // Broker options are taken, and a badly set password file refused, before any link is opened.
    if (const QString error = mqtt.Take(parser, &broker); !error.isEmpty()) {
        Error(error);
        return ExitUsage;
    }
#ifdef MV3_WITH_MQTT
    std::unique_ptr<MqttPublisher> publisher;
    if (mqtt.Given(parser)) {
        publisher = std::make_unique<MqttPublisher>(broker);
        // A broker that cannot be reached is said as it happens, and once it is reached again;
        // meanwhile the readings go on (the latest of each topic waits for the broker).
        const QString brokerText = publisher->BrokerText();
        QObject::connect(publisher.get(), &MqttPublisher::ProblemChanged, publisher.get(),
                         [brokerText, told = false](const QString &problem) mutable {
                             if (!problem.isEmpty())
                                 Error(QCoreApplication::translate("mv3ctl", "MQTT brokeris %1: %2").arg(brokerText, problem));
                             else if (told)
                                 Error(QCoreApplication::translate("mv3ctl", "MQTT brokeris %1 vėl pasiekiamas").arg(brokerText));
                             // `told` becomes true after the first problem is reported. A recovery
                             // message is printed only when a problem was reported before, so a
                             // broker reached at the first try says nothing.
                             told = told || !problem.isEmpty();
                         });
        QString error;
        // A publisher that cannot start ends the command as a failure before any converter is
        // read.
        if (!publisher->Start(&error)) {
            Error(error);
            return ExitFailed;
        }
        values.publisher = publisher.get();
    }
#else
    // In a build without MQTT, asking for a broker is a usage error, not silently ignored.
    if (mqtt.Given(parser)) {
        Error(QCoreApplication::translate("mv3ctl", "ši programa sukurta be MQTT (libmosquitto)"));
        return ExitUsage;
    }
#endif
    // One converter: the rows go out as they come (to standard output, or --out FILE at the end);
    // a fleet watching: each converter's rows into its own file under --out DIR as they come.
    const bool fleet = parser.isSet(options.inventory);
    // Rows stream to standard output only for a single converter with no --out. With --out,
    // ValuesJob gets no stream.
    const bool one = !fleet && !parser.isSet(options.out);
    // Per-converter files are used only when a fleet is watched; a one-cycle fleet run leaves
    // folder empty.
    const QString folder = fleet && values.everySeconds > 0 ? parser.value(options.out) : QString();
    const QString suffix = values.json ? QStringLiteral(".jsonl") : QStringLiteral(".csv");
    const int status = RunConverterCommand(parser, options,
                               {.makeJob = [values, one, folder, suffix](const ConverterLinkOptions &link,
                                                                         const QString &name) {
                                   ValuesJob::Options own = values;
                                   own.stream = one ? stdout : nullptr;
                                   if (!folder.isEmpty())
                                       own.streamFile = QDir(folder).filePath(BackupStore::SafeName(name) + suffix);
                                   return std::make_unique<ValuesJob>(link, name, own);
                               }});
#ifdef MV3_WITH_MQTT
    if (publisher) {
        // The publisher is stopped before its undelivered count is read.
        publisher->Stop();
        // Readings asked to be published and not taken by the broker are no success.
        if (publisher->Undelivered() > 0) {
            const QString why = publisher->Problem().isEmpty() ? QCoreApplication::translate("mv3ctl", "brokeris neatsakė")
                                                               : publisher->Problem();
            Error(QCoreApplication::translate("mv3ctl", "MQTT brokeriui %1 neperduota pranešimų: %2 (%3)")
                      .arg(publisher->BrokerText())
                      .arg(publisher->Undelivered())
                      .arg(why));
            // Undelivered messages turn status 0 or 2 into 1; a command that already failed keeps
            // its own status.
            if (status == ExitDone || status == ExitDifferences)
                return ExitFailed;
        }
    }
#endif
    return status;
}

int RunSearch(const QStringList &arguments)
{
    return RunWithSwitch<SearchJob>(
        arguments, QStringLiteral("adopt"),
        QCoreApplication::translate("mv3ctl", "keitiklis perima surastus skaitiklius kaip savo sąrašą"),
        QCoreApplication::translate("mv3ctl", "Keitiklis ieško skaitiklių savo M-Bus linijoje; išspausdinami surasti "
                                              "(CSV)."),
        true);
}

int RunReport(const QStringList &arguments)
{
    QCommandLineParser parser;
    const ConverterCommandOptions options;
    parser.addOptions(options.All());
    const QCommandLineOption technician(QStringLiteral("technician"),
                                        QCoreApplication::translate("mv3ctl", "techniko vardas ir pavardė (numatyta: paskutinį kartą lange nurodyti)"),
                                        QStringLiteral("NAME"));
    const QCommandLineOption note(QStringLiteral("note"), QCoreApplication::translate("mv3ctl", "pastaba ataskaitoje"),
                                  QStringLiteral("TEXT"));
    const QCommandLineOption profile(QStringLiteral("profile"),
                                     QCoreApplication::translate("mv3ctl", "profilis, su kuriuo palyginti nustatymus"),
                                     QStringLiteral("FILE"));
    const QCommandLineOption rulesFile(QStringLiteral("rules"),
                                       QCoreApplication::translate("mv3ctl", "stebėjimo taisyklių failas (numatytasis – programos lango)"),
                                       QStringLiteral("FILE"));
    parser.addOptions({technician, note, profile, rulesFile});
    if (!Parse(parser, arguments,
               QCoreApplication::translate("mv3ctl", "Keitiklio paleidimo ataskaita (PDF): kas nustatyta, perskaityta ir "
                                                     "patikrinta. Su --inventory – po ataskaitą kiekvienam keitikliui ir "
                                                     "suvestinė aplanke --out.")))
        return ExitUsage;
    // --out is required: a PDF file for one converter, a folder with an inventory.
    if (!parser.isSet(options.out)) {
        Error(QCoreApplication::translate("mv3ctl", "reikia --out: PDF failo (vienas keitiklis) arba aplanko (sąrašas)"));
        return ExitUsage;
    }
    auto report = std::make_shared<ReportJob::Setup>();
    // What is not given is what the window was last given.
    TSettings settings;
    QString error;
    if (!LinkSettings(parser, options.link, &settings, &error)) {
        Error(error);
        return ExitUsage;
    }
    // A technician or note not given falls back to the values held in the settings from the
    // window.
    report->technician = parser.isSet(technician) ? parser.value(technician).trimmed() : settings.ReportTechnician;
    report->note = parser.isSet(note) ? parser.value(note) : settings.ReportNote;
    // trimmed() removes the trailing space when the application version is empty.
    report->program = QStringLiteral("mv3ctl %1").arg(QCoreApplication::applicationVersion()).trimmed();
    if (parser.isSet(profile)) {
        report->profile = ReadProfileFile(parser.value(profile));
        if (!report->profile)
            return ExitFailed;
        report->profileName = QFileInfo(parser.value(profile)).fileName();
    }
    const QString rulesPath = parser.isSet(rulesFile) ? parser.value(rulesFile) : DefaultWatchRulesPath();
    if (parser.isSet(rulesFile) && !QFileInfo::exists(rulesPath)) {
        Error(QCoreApplication::translate("mv3ctl", "%1: stebėjimo taisyklių failo nėra").arg(QDir::toNativeSeparators(rulesPath)));
        return ExitFailed;
    }
    // A default rules file that fails to load is not fatal: its problem stays in
    // report->rulesProblem for the report to show.
    if (!LoadWatchRules(rulesPath, &report->rules, &report->rulesProblem)) {
        if (parser.isSet(rulesFile)) {
            Error(report->rulesProblem);
            return ExitFailed;
        }
    }
    // Each converter's ReportJob renders through ReportPdf via this function in the shared setup.
    report->render = [](const ReportDocument &document, QString *why) { return ReportPdf(document, why); };
    ConverterCommandWork work{.makeJob = [report](const ConverterLinkOptions &link, const QString &name) {
        return std::make_unique<ReportJob>(link, name, report);
    }};
    // The fleet's own page: every converter of the inventory with its report's file.
    work.fleetEnded = [report](const QList<FleetResult> &results, const QString &folder) -> QString {
        QList<FleetReportRow> rows;
        for (const FleetResult &r : results)
            rows << FleetReportRow{r.entry.name, r.entry.LinkText(), r.outcome.factoryNumber, r.outcome.firmware,
                                   r.outcome.text, QFileInfo(r.outputPath).fileName()};
        const ReportDocument summary =
            FleetReportSummary(rows, CurrentWallClock(), report->technician, report->note, report->program);
        QString why;
        const QByteArray bytes = ReportPdf(summary, &why);
        // An empty PDF means rendering failed, and `why` is returned as the fleet's problem.
        if (bytes.isEmpty())
            return why;
        // Never over a converter's own report (an inventory may name one "suvestine").
        QSet<QString> taken;
        for (const FleetResult &r : results)
            taken << QFileInfo(r.outputPath).fileName().toLower();
        const QString stem = QCoreApplication::translate("mv3ctl", "suvestine");
        QString name = stem + QStringLiteral(".pdf");
        // Names are compared in lower case. If "suvestine.pdf" is already a converter's report,
        // "suvestine-2.pdf", then "-3" and so on are tried until one is free.
        for (int n = 2; taken.contains(name.toLower()); ++n)
            name = QStringLiteral("%1-%2.pdf").arg(stem).arg(n);
        const QString path = QDir(folder).filePath(name);
        // WriteOperatorFile's non-empty result is returned as the fleet problem, prefixed with the
        // native path.
        if (const QString failed = WriteOperatorFile(path, bytes); !failed.isEmpty())
            return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), failed);
        return {};
    };
    return RunConverterCommand(parser, options, work);
}

QList<Command> Commands()
{
    // Summaries are marked for translation here and translated when printed; the order here is the
    // order in the usage text.
    return {
        {"read", QT_TRANSLATE_NOOP("mv3ctl", "keitiklio profilis (JSON)"), RunRead},
        {"apply", QT_TRANSLATE_NOOP("mv3ctl", "profilio įrašymas į keitiklį"), RunApply},
        {"values", QT_TRANSLATE_NOOP("mv3ctl", "skaitiklių esamos reikšmės"), RunValues},
        {"search", QT_TRANSLATE_NOOP("mv3ctl", "skaitiklių paieška; --adopt juos perima"), RunSearch},
        {"backup", QT_TRANSLATE_NOOP("mv3ctl", "atsarginės kopijos į saugyklą"), RunBackup},
        {"diff", QT_TRANSLATE_NOOP("mv3ctl", "dviejų profilių skirtumai"), RunDiff},
        {"history", QT_TRANSLATE_NOOP("mv3ctl", "keitiklio atsarginių kopijų sąrašas"), RunHistory},
        {"audit", QT_TRANSLATE_NOOP("mv3ctl", "įrašymų į keitiklius žurnalas"), RunAudit},
        {"mbus-decode", QT_TRANSLATE_NOOP("mv3ctl", "M-Bus kadro iššifravimas"), RunMbusDecode},
        {"log-export", QT_TRANSLATE_NOOP("mv3ctl", "reikšmių žurnalo dalis į CSV"), RunLogExport},
        {"clock", QT_TRANSLATE_NOOP("mv3ctl", "keitiklio laikas; --set jį nustato"), RunClock},
        {"diagnostics", QT_TRANSLATE_NOOP("mv3ctl", "keitiklio M-Bus ryšio statistika"), RunDiagnostics},
        {"find", QT_TRANSLATE_NOOP("mv3ctl", "keitiklio paieška: kokiu ryšiu jis pasiekiamas (tik skaitymai)"), RunFind},
        {"report", QT_TRANSLATE_NOOP("mv3ctl", "keitiklio paleidimo ataskaita (PDF)"), RunReport},
    };
}

void PrintUsage(FILE *to)
{
    // --read-only appears in the usage line because main accepts it only before the command.
    std::fprintf(to, "%s\n\n%s\n", qUtf8Printable(QCoreApplication::translate("mv3ctl", "Naudojimas: mv3ctl [--lang lt|en] [--read-only] KOMANDA [parinktys]")),
                 qUtf8Printable(QCoreApplication::translate("mv3ctl", "Komandos:")));
    for (const Command &command : Commands())
        std::fprintf(to, "  %-12s %s\n", command.name, qUtf8Printable(QCoreApplication::translate("mv3ctl", command.summary)));
    std::fprintf(to, "\n%s\n", qUtf8Printable(QCoreApplication::translate("mv3ctl", "Kiekvienos komandos parinktys: mv3ctl KOMANDA --help")));
}

// The link's own notes on standard error (a connection refused, say) repeat what the command
// reports in its own words: only warnings and worse are let through.
void QuietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Debug and info messages are dropped; warnings, criticals and fatals go to standard error
    // with the program prefix.
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    // The offscreen platform of the report asks for a runtime folder it does not need.
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    std::fprintf(stderr, "mv3ctl: %s\n", qUtf8Printable(message));
}

// The command named on the command line (after --lang and its value), "" for none.
QString CommandName(int argc, char *argv[])
{
    // Returns the first argument that is neither --lang, its value, nor --lang=...; no arguments
    // give an empty string.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--lang") {
            ++i;
            continue;
        }
        if (a.startsWith("--lang="))
            continue;
        return QString::fromLocal8Bit(a);
    }
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    // Installed first, so messages from language selection and application start-up are already
    // filtered.
    qInstallMessageHandler(QuietMessages);
    const UiLanguageChoice choice =
        ChooseUiLanguage(LanguageOptionValue(argc, argv), QLocale::system().uiLanguages());
    // A --lang value that cannot be used is a usage error, reported before any Qt application
    // exists.
    if (!choice.language) {
        std::fprintf(stderr, "mv3ctl: %s\n", qUtf8Printable(choice.error));
        return ExitUsage;
    }
    // The report draws its pages with fonts, which need Qt Gui: on a platform of its own without
    // a screen, so that it runs where no desktop is (a server, a script over SSH).
    const bool drawing = CommandName(argc, argv) == QLatin1String("report");
#ifndef Q_OS_WIN
    // The offscreen platform must be set before QGuiApplication is constructed; on Windows the
    // environment is left as it is.
    if (drawing)
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // Only the report command gets a QGuiApplication, since it needs fonts; every other command
    // runs on QCoreApplication.
    std::unique_ptr<QCoreApplication> application =
        drawing ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mv3ctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MV3_VERSION));
    const InstalledUiLanguage language(*choice.language);
    // The interface language stays as chosen. QLocale's default is set to C so that numbers
    // formatted through it do not follow the system locale.
    QLocale::setDefault(QLocale::c());

    // The command and its own arguments, without --lang (taken above).
    QStringList arguments = QCoreApplication::arguments();
    QStringList rest{arguments.value(0)};
    bool readOnly = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // Before the command: no command may write (each write refused and audited so).
        if (rest.size() == 1 && arguments.at(i) == QLatin1String("--read-only")) {
            readOnly = true;
            continue;
        }
        if (arguments.at(i) == QLatin1String("--lang")) {
            ++i;
            continue;
        }
        if (arguments.at(i).startsWith(QLatin1String("--lang=")))
            continue;
        rest << arguments.at(i);
    }
    if (rest.size() < 2 || rest.at(1) == QLatin1String("--help") || rest.at(1) == QLatin1String("-h") ||
        rest.at(1) == QLatin1String("help")) {
        // No command prints usage to standard error with status 64. An explicit help request
        // prints it to standard output with status 0.
        PrintUsage(rest.size() < 2 ? stderr : stdout);
        return rest.size() < 2 ? ExitUsage : ExitDone;
    }
    if (rest.at(1) == QLatin1String("--version")) {
        std::printf("mv3ctl %s\n", MV3_VERSION);
        return ExitDone;
    }
    // The environment or the system-wide settings may make it read-only; nothing here undoes it.
    SetCtlReadOnly(readOnly || !EnforcedReadOnly().isEmpty());
    const QString name = rest.at(1);
    for (const Command &command : Commands()) {
        if (name == QLatin1String(command.name)) {
            // The command's first argument is "mv3ctl NAME", which Parse shows in place of the
            // program path in its help.
            QStringList own{QStringLiteral("mv3ctl ") + name};
            own << rest.mid(2);
            const int status = command.run(own);
            // Whatever a command printed and did not check itself: output that did not all go out
            // (standard output into a full disk) is no success.
            QString why;
            // The empty write and the stream's error flag catch output that did not all go out,
            // such as standard output into a full disk.
            if (!WriteStream(stdout, QByteArray(), &why) || std::ferror(stdout)) {
                if (status == ExitDone || status == ExitDifferences)
                    Error(why.isEmpty() ? QCoreApplication::translate("mv3ctl", "standartinės išvesties nepavyko įrašyti") : why);
                // Only a success (0 or 2) becomes 1; a command that already failed keeps its own
                // status.
                return status == ExitDone || status == ExitDifferences ? ExitFailed : status;
            }
            return status;
        }
    }
    Error(QCoreApplication::translate("mv3ctl", "nežinoma komanda „%1“").arg(name));
    // An unknown command prints usage to standard error after the error line, and the status is
    // 64.
    PrintUsage(stderr);
    return ExitUsage;
}
