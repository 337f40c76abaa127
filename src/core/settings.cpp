/*
 * Reads and writes the tool's INI settings file through the TSettings record, and finds where that
 * file lives. Load resets defaults, loads the file and calls Read, which turns each key into a
 * checked value and falls back to a default when a value is out of range. Save and SaveTo reload
 * the file and call Write, which rewrites only the keys whose value differs from what the file's
 * text already means. Unreadable operator text and unchanged files are therefore left as they
 * stand. Each of the narrow Save… methods rewrites one group of keys in FilePath. The free
 * functions choose the default path and tell whether MV3_READ_ONLY or a system file forces
 * read-only use.
 */
#include "core/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdlib>
#include <functional>

#include "core/ini_file.h"

#include <optional>

namespace {

// Section names as the file spells them. Read and Write look keys up under these same names, so a
// rename must change both.
const QString SerialSection = QStringLiteral("SERIAL");
const QString ModbusSection = QStringLiteral("MODBUS");
const QString EthernetSection = QStringLiteral("Ethernet");
const QString WindowSection = QStringLiteral("Langas");
const QString ReportSection = QStringLiteral("Ataskaita");

// One line of the file for a text of several: "\n" for a line break, "\\" for a backslash.
QString OneLine(const QString &text)
{
    QString line;
    for (QChar c : text) {
        if (c == u'\\')
            line += QStringLiteral("\\\\");
        else if (c == u'\n')
            line += QStringLiteral("\\n");
        else if (c == u'\r')
            continue;
        else if (c.unicode() < 0x20 && c != u'\t')
            line += u' ';
        else
            line += c;
    }
    return line;
}

QString FromOneLine(const QString &line)
{
    QString text;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\\' && i + 1 < line.size()) {
            ++i;
            text += line[i] == u'n' ? QChar(u'\n') : line[i];
        } else {
            text += line[i];
        }
    }
    return text;
}

// The file keeps full integers; the record keeps their low 16 bits.
int16_t Low16(int value)
{
    // Wraps rather than clamps: 65537 gives 1, and 40000 gives -25536.
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

SerialParity ParseParity(const QString &text)
{
    // Case and surrounding blanks do not matter. E, EVEN and 2 mean even; O, ODD and 1 mean odd;
    // any other text, empty included, means none.
    const QString t = text.trimmed().toUpper();
    if (t == u"E" || t == u"EVEN" || t == u"2")
        return SerialParity::Even;
    if (t == u"O" || t == u"ODD" || t == u"1")
        return SerialParity::Odd;
    return SerialParity::None;
}

// What Load makes of a written key's text, and whether it could read it at all (a missing key
// reads as its default).
struct KeyReading {
    // The value the record takes from the key, already converted; for COMM it is the zero-based
    // port index.
    int16_t value = 0;
    // False when the key has text that had to be replaced by the fallback. Write then leaves that
    // text in the file while the record still holds the fallback.
    bool readable = true;
};

KeyReading ReadComm(const std::optional<QString> &text)
{
    if (!text)
        return {0, true};                      // the key's default 1: COM1
    const std::optional<int> number = ParseIniInteger(*text);
    if (!number)
        return {0, false};
    const int16_t comm = Low16(*number);
    // The file counts ports from 1 and the record from 0, and a written 0 is also taken as COM1.
    // COMM=3 gives index 2, COMM=0 gives index 0, and COMM=5 is unreadable.
    const int index = comm != 0 ? comm - 1 : 0;
    // Outside COM1..COM4 there is no port to open: COM1.
    if (index < 0 || index > 3)
        return {0, false};
    return {static_cast<int16_t>(index), true};
}

KeyReading ReadAddress(const std::optional<QString> &text)
{
    // A missing key and an unparseable one both give RtuSlaveAddress, but only the unparseable one
    // is marked unreadable. Any integer is accepted and cut to its low 16 bits.
    const std::optional<int> number = text ? ParseIniInteger(*text) : std::optional<int>(RtuSlaveAddress);
    if (!number)
        return {RtuSlaveAddress, false};
    return {Low16(*number), true};
}

KeyReading ReadLinkType(const std::optional<QString> &text)
{
    const std::optional<int> number = text ? ParseIniInteger(*text) : std::optional<int>(mtRTU);
    if (!number)
        return {mtRTU, false};
    // Any number other than mtRTU counts as TCP/IP. Whether that link is RTU over TCP is decided
    // later in Read, from RTUperTCP.
    return {Low16(*number) != mtRTU ? int16_t{mtTCPIP} : int16_t{mtRTU}, true};
}

// Four numbers 0..255 and nothing else: anything the octet rule had to guess at is not.
bool IpReadable(QStringView text)
{
    // Splits at dots and commas and demands exactly four tokens, each 0..255. "10,0,0,1" passes;
    // "10.0.0" fails on the count, and "10.0.0.1.5" fails at the fifth token.
    int tokens = 0;
    qsizetype start = 0;
    for (qsizetype j = 0; j <= text.size(); ++j) {
        if (j < text.size() && text[j] != u'.' && text[j] != u',')
            continue;
        const std::optional<int> value = ParseIniInteger(text.mid(start, j - start));
        if (!value || *value < 0 || *value > 255 || ++tokens > 4)
            return false;
        start = j + 1;
    }
    return tokens == 4;
}

} // namespace

QString IpToText(const std::array<uint8_t, 4> &ip)
{
    // Always writes dotted decimal, whatever separator the file used; SaveTo rebuilds IpText
    // through this.
    return QStringLiteral("%1.%2.%3.%4").arg(int{ip[0]}).arg(int{ip[1]}).arg(int{ip[2]}).arg(int{ip[3]});
}

void TSettings::SetDefaults()
{
    // Only these fields are reset here. Load always calls Read next, which assigns every field it
    // handles, ComIndex included.
    ComIndex = 1;
    LinkType = mtRTU;
    IpText = QString::fromLatin1(DefaultIpText);
    ParseIpText();
}

void TSettings::Load(const QString &path)
{
    // A load failure is only recorded in LoadProblems and does not stop Read, so the record is
    // still filled, with fallbacks where keys are missing.
    SetDefaults();
    FilePath = path;
    LoadProblems.clear();

    IniFile ini;
    if (!ini.Load(path))
        LoadProblems << ini.errorString() + QCoreApplication::translate("Settings",
                                                                        " Naudojami numatytieji nustatymai.");
    Read(ini);
}

void TSettings::Read(const IniFile &ini)
{
    // Only the values are kept here. Write calls the same Read… helpers again to learn whether the
    // file's text was readable.
    ComIndex = ReadComm(ini.Value(SerialSection, QStringLiteral("COMM"))).value;
    Address = ReadAddress(ini.Value(SerialSection, QStringLiteral("Adresas"))).value;
    LinkType = ReadLinkType(ini.Value(ModbusSection, QStringLiteral("TIPAS"))).value;
    // IpText keeps the file's own spelling. Ip is derived from it, and Ip is what Write compares
    // and writes back.
    IpText = ini.ReadString(EthernetSection, QStringLiteral("IP"), QString::fromLatin1(DefaultIpText));
    ParseIpText();

    const std::array<QString, 4> defaults = DefaultSerialDevices();
    for (size_t i = 0; i < SerialDevices.size(); ++i) {
        const QString key = QStringLiteral("COM%1").arg(i + 1);
        // Each COMn key names the device for port n. An empty or missing key uses the default
        // device, and SerialDeviceInFile records whether the file supplied the name.
        const QString device = ini.ReadString(SerialSection, key, QString()).trimmed();
        SerialDevices[i] = device.isEmpty() ? defaults[i] : device;
        if (!device.isEmpty() && !UsableDeviceName(device)) {
            // A NUL or a control character would reach the system's open call.
            SerialDevices[i] = defaults[i];
            SerialDeviceInFile[i] = false;
            LoadProblems << QCoreApplication::translate("Settings",
                                                        "[SERIAL] %1: įrenginio pavadinime yra valdymo simbolių ar "
                                                        "sugadintų baitų (arba jis ilgesnis nei 255 ženklai); "
                                                        "naudojamas %2.")
                                .arg(key, defaults[i]);
            continue;
        }
        SerialDeviceInFile[i] = !device.isEmpty();
    }
    const int baud = ini.ReadInteger(SerialSection, QStringLiteral("Greitis"), DefaultBaudRate);
    // An out-of-range baud rate falls back without a LoadProblems entry, unlike a bad device name.
    SerialBaudRate = (baud >= MinBaudRate && baud <= MaxBaudRate) ? baud : DefaultBaudRate;
    SerialLineParity = ParseParity(ini.ReadString(SerialSection, QStringLiteral("Paritetas"), QString()));
    WindowGeometry = QRect();
    // The geometry is x,y,width,height. A wrong count or any part that is not an integer leaves
    // WindowGeometry as a null QRect.
    const QStringList geometry = ini.ReadString(WindowSection, QStringLiteral("Geometrija"), QString()).split(u',');
    if (geometry.size() == 4) {
        int v[4];
        bool ok = true;
        for (int i = 0; i < 4 && ok; ++i)
            v[i] = geometry[i].trimmed().toInt(&ok);
        // A size no screen has is not taken.
        if (ok && v[2] >= 200 && v[3] >= 150 && v[2] <= 20000 && v[3] <= 20000 && std::abs(v[0]) <= 100000
            && std::abs(v[1]) <= 100000)
            WindowGeometry = QRect(v[0], v[1], v[2], v[3]);
    }
    // A name or note longer than any person writes is cut (the file is the operator's).
    ReportTechnician = ini.ReadString(ReportSection, QStringLiteral("Technikas"), QString()).trimmed().left(200);
    // The note is decoded from its one-line form before the 4000-character cut, so the limit
    // counts decoded characters.
    ReportNote = FromOneLine(ini.ReadString(ReportSection, QStringLiteral("Pastaba"), QString())).left(4000);
    const int port = ini.ReadInteger(EthernetSection, QStringLiteral("Portas"), DefaultTcpPort);
    TcpPort = (port >= 1 && port <= 65535) ? static_cast<uint16_t>(port) : DefaultTcpPort;
    // RTUperTCP=1 matters only for a TCP/IP link; for an RTU link it is ignored.
    if (LinkType == mtTCPIP && ini.ReadInteger(ModbusSection, QStringLiteral("RTUperTCP"), 0) == 1)
        LinkType = mtRTUTCP;
    const int timeout = ini.ReadInteger(SerialSection, QStringLiteral("Laukimas"), -1);
    // Any value outside MinReplyTimeoutMs..MaxReplyTimeoutMs becomes -1, the same value Write
    // treats as the default for Laukimas.
    ReplyTimeoutMs = (timeout >= MinReplyTimeoutMs && timeout <= MaxReplyTimeoutMs) ? timeout : -1;
    const int slave = ini.ReadInteger(ModbusSection, QStringLiteral("RTUAdresas"), RtuSlaveAddress);
    RtuSlave = (slave >= 1 && slave <= 255) ? slave : RtuSlaveAddress;
    const QString tls = QStringLiteral("TLS");
    // Only an exact 1 turns TLS on.
    Tls = ini.ReadInteger(tls, QStringLiteral("Naudoti"), 0) == 1;
    TlsFileNames = {ini.ReadString(tls, QStringLiteral("CA"), QString()).trimmed(),
                    ini.ReadString(tls, QStringLiteral("Sertifikatas"), QString()).trimmed(),
                    ini.ReadString(tls, QStringLiteral("Raktas"), QString()).trimmed()};
    // With TLS on and no Portas key, DefaultTlsPort replaces the TCP default. A Portas key that is
    // present, even an unreadable one, keeps the port set above.
    if (Tls && !ini.Value(EthernetSection, QStringLiteral("Portas")))
        TcpPort = DefaultTlsPort;
}

QString SystemSettingsPath()
{
    // MV3_SYSTEM_CONFIG, when set, replaces the platform path outright.
    const QString named = qEnvironmentVariable("MV3_SYSTEM_CONFIG");
    if (!named.isEmpty())
        return named;
#ifdef Q_OS_WIN
    return qEnvironmentVariable("PROGRAMDATA") + QStringLiteral("/mv3konfig/konfig.ini");
#else
    return QStringLiteral("/etc/mv3konfig/konfig.ini");
#endif
}

QString EnforcedReadOnly()
{
    // Any non-empty value other than 0 forces read-only, e.g. 1 or "no". The result is the reason
    // as text; empty means writing is allowed.
    const QString env = qEnvironmentVariable("MV3_READ_ONLY").trimmed();
    if (!env.isEmpty() && env != QLatin1String("0"))
        return QCoreApplication::translate("Settings", "nustatyta aplinkos kintamuoju MV3_READ_ONLY");
    const QString path = SystemSettingsPath();
    // A missing or unloadable system file imposes nothing; only TikSkaityti=1 under [Prieiga]
    // does.
    if (!QFileInfo::exists(path))
        return {};
    IniFile ini;
    if (!ini.Load(path))
        return {};
    if (ini.ReadInteger(QStringLiteral("Prieiga"), QStringLiteral("TikSkaityti"), 0) == 1)
        return QCoreApplication::translate("Settings", "nustatyta sisteminiame nustatymų faile %1").arg(QDir::toNativeSeparators(path));
    return {};
}

std::array<uint8_t, 4> ParseIpOctets(QStringView text)
{
    // Unlike IpReadable, this never refuses. A token that does not parse becomes 0, values keep
    // their low 8 bits, tokens past the fourth are dropped, and missing ones stay 0, so "10.0.300"
    // gives 10.0.44.0.
    std::array<uint8_t, 4> ip{};
    const qsizetype length = text.size();
    qsizetype start = 0;
    qsizetype j = 0;
    size_t octet = 0;
    for (;;) {
        while (j < length && text[j] != u'.' && text[j] != u',')
            ++j;
        if (octet < ip.size()) {
            const int value = ParseIniInteger(text.mid(start, j - start)).value_or(0);
            ip[octet] = static_cast<uint8_t>(value & 0xFF);
            ++octet;
        }
        ++j;
        start = j;
        // The end test comes after stepping past the separator, so a trailing separator ends the
        // loop without reading an extra empty token.
        if (j >= length)
            break;
    }
    return ip;
}

void TSettings::ParseIpText()
{
    Ip = ParseIpOctets(IpText);
}

bool TSettings::SaveTo(const QString &path, QString *errorText)
{
    // Ip decides what is saved: IpText is rebuilt from it, so an edited Ip reaches the file in
    // dotted form.
    IpText = IpToText(Ip);

    IniFile ini;
    if (!ini.Load(path)) {
        // Writing now would throw away whatever the unreadable file holds.
        if (errorText)
            *errorText = ini.errorString();
        return false;
    }
    // Comparing the serialized bytes before and after Write makes saving an unchanged record a
    // no-op. This relies on Write leaving alone any key whose text already reads as the held
    // value.
    const QByteArray before = ini.Bytes();
    Write(ini);

    // Nothing to change: leave the file alone, so a read-only install does not complain at every close.
    if (ini.Bytes() == before)
        return true;
    if (!ini.Save(path)) {
        if (errorText)
            *errorText = ini.errorString();
        return false;
    }
    return true;
}

bool TSettings::SaveSerialDevice(int index, QString *errorText)
{
    // An index outside SerialDevices is refused without an error text, and errorText is left
    // untouched.
    if (index < 0 || index >= int(SerialDevices.size()))
        return false;
    IniFile ini;
    if (!ini.Load(FilePath)) {
        if (errorText)
            *errorText = ini.errorString();
        return false;
    }
    // Only this one key is rewritten. The file is reloaded first, so the other keys keep what the
    // file holds.
    ini.WriteString(SerialSection, QStringLiteral("COM%1").arg(index + 1), SerialDevices[size_t(index)]);
    if (!ini.Save(FilePath)) {
        if (errorText)
            *errorText = ini.errorString();
        return false;
    }
    // The device is marked as coming from the file only after the save succeeded.
    SerialDeviceInFile[size_t(index)] = true;
    return true;
}

bool TSettings::SaveWindowGeometry(const QRect &geometry, QString *errorText)
{
    IniFile ini;
    if (!ini.Load(FilePath)) {
        if (errorText)
            *errorText = ini.errorString();
        return false;
    }
    ini.WriteString(WindowSection, QStringLiteral("Geometrija"),
                    QStringLiteral("%1,%2,%3,%4").arg(geometry.x()).arg(geometry.y()).arg(geometry.width()).arg(geometry.height()));
    if (!ini.Save(FilePath)) {
        if (errorText)
            *errorText = ini.errorString();
        return false;
    }
    // The record follows the file: on failure WindowGeometry keeps its previous value.
    WindowGeometry = geometry;
    return true;
}

bool TSettings::SaveReportSigner(const QString &technician, const QString &note, QString *errorText)
{
    // Comparing with the record first avoids a disk write when nothing changed. The stored
    // technician is trimmed, so a value that differs only by surrounding blanks still leads to a
    // write.
    if (technician == ReportTechnician && note == ReportNote)
        return true;
    IniFile ini;
    if (!ini.Load(FilePath)) {
        if (errorText)
            *errorText = ini.errorString();
        return false;
    }
    // OneLine keeps a multi-line note on one INI line, and Read decodes it with FromOneLine.
    ini.WriteString(ReportSection, QStringLiteral("Technikas"), OneLine(technician.trimmed()));
    ini.WriteString(ReportSection, QStringLiteral("Pastaba"), OneLine(note));
    if (!ini.Save(FilePath)) {
        if (errorText)
            *errorText = ini.errorString();
        return false;
    }
    ReportTechnician = technician.trimmed();
    ReportNote = note;
    return true;
}

QString SettingsNotWritableText(const QString &path)
{
    // Picks the likeliest reason a save failed by checking, in order: a missing folder, something
    // other than a file at the path, missing write rights, and otherwise a full disk. The result
    // holds HTML (an escaped folder name and nobr and code tags), so it is meant for a label that
    // renders rich text.
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    QString why;
    if (!folder.exists() || !folder.isDir())
        why = QCoreApplication::translate("Settings", "Aplanko %1 nėra.").arg(folder.absoluteFilePath().toHtmlEscaped());
    else if (file.exists() && !file.isFile())
        why = QCoreApplication::translate("Settings", "Vietoje failo yra aplankas ar įrenginys.");
    else if ((file.exists() && !file.isWritable()) || !folder.isWritable())
        why = QCoreApplication::translate("Settings", "Nėra teisės rašyti į šią vietą.");
    else
        why = QCoreApplication::translate("Settings", "Rašymas nepavyko (gal pilnas diskas?).");
    return why + QCoreApplication::translate("Settings",
                                             " Nustatymai galioja tik iki programos uždarymo. Kad jie išliktų, paleiskite programą "
                                             "su rašomu failu: <nobr><code>mv3konfig --config KELIAS/konfig.ini</code></nobr>");
}

void TSettings::Write(IniFile &ini) const
{
    // A value the operator wrote that the tool could not read stays as it stands, as long as
    // the record still holds what Load made of it: the file never gets the tool's guess.
    const auto keeps = [](const std::optional<QString> &text, KeyReading reading, int16_t value) {
        return text && !reading.readable && reading.value == value;
    };
    const std::optional<QString> comm = ini.Value(SerialSection, QStringLiteral("COMM"));
    if (!keeps(comm, ReadComm(comm), ComIndex))
        ini.WriteInteger(SerialSection, QStringLiteral("COMM"), ComIndex + 1);
    const std::optional<QString> address = ini.Value(SerialSection, QStringLiteral("Adresas"));
    if (!keeps(address, ReadAddress(address), Address))
        ini.WriteInteger(SerialSection, QStringLiteral("Adresas"), Address);
    // RTU per TCP/IP is a TCP/IP link to an older tool.
    const int16_t linkType = LinkType == mtRTU ? int16_t{mtRTU} : int16_t{mtTCPIP};
    const std::optional<QString> tipas = ini.Value(ModbusSection, QStringLiteral("TIPAS"));
    if (!keeps(tipas, ReadLinkType(tipas), linkType))
        ini.WriteInteger(ModbusSection, QStringLiteral("TIPAS"), linkType);
    const std::optional<QString> ip = ini.Value(EthernetSection, QStringLiteral("IP"));
    // The IP follows the same rule: unreadable text stays only while its lenient parse still
    // equals Ip. Otherwise the dotted IpText is written.
    if (!(ip && !IpReadable(*ip) && ParseIpOctets(*ip) == Ip))
        ini.WriteString(EthernetSection, QStringLiteral("IP"), IpText);
    // The TCP port: written once it is not the default, or the file names one; a value the tool
    // could not read stays while the port is still what Load made of it.
    const std::optional<QString> port = ini.Value(EthernetSection, QStringLiteral("Portas"));
    const std::optional<int> filePort = port ? ParseIniInteger(*port) : std::nullopt;
    const bool portReadable = filePort && *filePort >= 1 && *filePort <= 65535;
    const bool portKept = port && !portReadable && TcpPort == DefaultTcpPort;
    // With no Portas key, only a non-default port is written. An unreadable key stays while
    // TcpPort is the default. A readable key is rewritten only when it differs from TcpPort.
    if (port ? (!portKept && (!portReadable || *filePort != TcpPort)) : TcpPort != DefaultTcpPort)
        ini.WriteInteger(EthernetSection, QStringLiteral("Portas"), TcpPort);

    // The newer keys: written once the value is not the default or the file names the key; text
    // the tool could not read stays while the value is still what Load made of it (the default).
    const auto writeOptional = [&ini](const QString &section, const QString &key, const QString &text,
                                      const QString &defaultText, const std::function<QString(const QString &)> &reading) {
        // The reading function turns the file's text into the held form the way Read would. If
        // that matches, the operator's spelling stays: Paritetas=even reads as "E" and is kept
        // while parity is even.
        const std::optional<QString> written = ini.Value(section, key);
        if (!written) {
            if (text != defaultText)
                ini.WriteString(section, key, text);
            return;
        }
        // As written it reads as the value held: the operator's own spelling stays.
        if (reading(*written) != text)
            ini.WriteString(section, key, text);
    };
    // Builds a reader with the same range check as Read, so an out-of-range written value reads as
    // the fallback and stays in the file while the record holds that fallback.
    const auto integerReading = [](int low, int high, int fallback) {
        return [=](const QString &t) {
            const std::optional<int> v = ParseIniInteger(t);
            return QString::number(v && *v >= low && *v <= high ? *v : fallback);
        };
    };
    writeOptional(SerialSection, QStringLiteral("Greitis"), QString::number(SerialBaudRate), QString::number(DefaultBaudRate),
                  integerReading(MinBaudRate, MaxBaudRate, DefaultBaudRate));
    const auto parityText = [](SerialParity p) {
        return p == SerialParity::Even ? QStringLiteral("E") : p == SerialParity::Odd ? QStringLiteral("O") : QStringLiteral("N");
    };
    writeOptional(SerialSection, QStringLiteral("Paritetas"), parityText(SerialLineParity), parityText(SerialParity::None),
                  [parityText](const QString &t) { return parityText(ParseParity(t)); });
    writeOptional(SerialSection, QStringLiteral("Laukimas"), QString::number(ReplyTimeoutMs), QStringLiteral("-1"),
                  integerReading(MinReplyTimeoutMs, MaxReplyTimeoutMs, -1));
    writeOptional(ModbusSection, QStringLiteral("RTUAdresas"), QString::number(RtuSlave), QString::number(RtuSlaveAddress),
                  integerReading(1, 255, RtuSlaveAddress));
    // RTUperTCP is written only for TCP/IP links; for an RTU link the key is left as the file has
    // it.
    if (LinkType != mtRTU) {
        const QString overTcp = LinkType == mtRTUTCP ? QStringLiteral("1") : QStringLiteral("0");
        writeOptional(ModbusSection, QStringLiteral("RTUperTCP"), overTcp, QStringLiteral("0"),
                      [](const QString &t) { return ParseIniInteger(t).value_or(0) == 1 ? QStringLiteral("1") : QStringLiteral("0"); });
    }
}

bool TSettings::Save(QString *errorText)
{
    return SaveTo(FilePath, errorText);
}

namespace {

const QString SettingsFileName = QStringLiteral("konfig.ini");

QString CleanFolder(const QString &folder)
{
    // Accepts either separator style. cleanPath resolves . and .. and drops a trailing slash, so
    // folders and prefixes can be compared as plain strings.
    return QDir::cleanPath(QDir::fromNativeSeparators(folder));
}

QString FileIn(const QString &folder)
{
    QString clean = CleanFolder(folder);
    // cleanPath leaves "/" for the root, which already ends in a slash; any other folder gets one
    // added before the file name.
    if (!clean.endsWith(u'/'))
        clean += u'/';
    return QDir::toNativeSeparators(clean + SettingsFileName);
}

} // namespace

bool IsUnderSystemPrefix(const QString &folder, const QStringList &prefixes)
{
#ifdef Q_OS_WIN
    // Windows paths compare without case, so a folder under "c:/program files" matches the
    // ProgramFiles prefix.
    constexpr Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
#endif
    const QString path = CleanFolder(folder);
    for (const QString &prefix : prefixes) {
        const QString clean = CleanFolder(prefix);
        // The root would make every program an installed one.
        if (clean.isEmpty() || clean == u"/" || clean == u".")
            continue;
        // A prefix matches the folder itself or any folder below it, but not a sibling with a
        // longer name: /opt matches /opt/x but not /optional.
        if (path.compare(clean, sensitivity) == 0 || path.startsWith(clean + u'/', sensitivity))
            return true;
    }
    return false;
}

QString ChooseSettingsPath(const QString &programFolder, bool fileBesideProgram, bool programFolderWritable,
                           const QString &userConfigFolder, const QStringList &systemPrefixes)
{
    // A konfig.ini put beside the program on purpose (as an unpacked copy has always kept it)
    // stays in use.
    if (fileBesideProgram)
        return FileIn(programFolder);
    const bool installed = IsUnderSystemPrefix(programFolder, systemPrefixes);
    // Otherwise the program folder is used when the program is not installed and can write there,
    // or when no user folder is known. An installed or read-only program keeps its file in the
    // user's configuration folder.
    if ((!installed && programFolderWritable) || userConfigFolder.isEmpty())
        return FileIn(programFolder);
    return FileIn(userConfigFolder);
}

QStringList SystemProgramPrefixes()
{
    QStringList prefixes;
#ifdef Q_OS_WIN
    for (const char *name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
        const QString folder = qEnvironmentVariable(name);
        if (!folder.isEmpty())
            prefixes << folder;
    }
    // Without those environment variables, the usual install folders on drive C are used.
    if (prefixes.isEmpty())
        prefixes << QStringLiteral("C:/Program Files") << QStringLiteral("C:/Program Files (x86)");
#else
    prefixes << QStringLiteral("/usr") << QStringLiteral("/opt") << QStringLiteral("/bin") << QStringLiteral("/sbin")
             << QStringLiteral("/snap");
#endif
#ifdef MV3_INSTALL_BINDIR
    // A build-time install folder, when defined, also counts as a system prefix.
    prefixes << QStringLiteral(MV3_INSTALL_BINDIR);
#endif
    return prefixes;
}

QString TSettings::DefaultPath()
{
    const QString programFolder = ProgramDirectory();
    // AppConfigLocation may be empty; ChooseSettingsPath then keeps the program folder.
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QString path =
        ChooseSettingsPath(programFolder, QFileInfo::exists(programFolder + SettingsFileName),
                           QFileInfo(programFolder).isWritable(), userFolder, SystemProgramPrefixes());
    // A folder that cannot be made is told when the settings are saved.
    if (!userFolder.isEmpty() && path == FileIn(userFolder))
        QDir().mkpath(userFolder);
    return path;
}

QString TSettings::ProgramDirectory()
{
    // Before a QCoreApplication exists there is no application path, so the current directory is
    // used. The result always ends in the native separator.
    const QString directory =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    QString native = QDir::toNativeSeparators(directory);
    if (!native.endsWith(QDir::separator()))
        native += QDir::separator();
    return native;
}
