#include "app/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdlib>

#include "app/ini_file.h"

namespace {

const QString SerialSection = QStringLiteral("SERIAL");
const QString ModbusSection = QStringLiteral("MODBUS");
const QString EthernetSection = QStringLiteral("Ethernet");
const QString WindowSection = QStringLiteral("Langas");

// The file keeps full integers; the record keeps their low 16 bits.
int16_t Low16(int value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

SerialParity ParseParity(const QString &text)
{
    const QString t = text.trimmed().toUpper();
    if (t == u"E" || t == u"EVEN" || t == u"2")
        return SerialParity::Even;
    if (t == u"O" || t == u"ODD" || t == u"1")
        return SerialParity::Odd;
    return SerialParity::None;
}

} // namespace

QString IpToText(const std::array<uint8_t, 4> &ip)
{
    return QStringLiteral("%1.%2.%3.%4").arg(int{ip[0]}).arg(int{ip[1]}).arg(int{ip[2]}).arg(int{ip[3]});
}

void TSettings::SetDefaults()
{
    ComIndex = 1;
    LinkType = mtRTU;
    IpText = QString::fromLatin1(DefaultIpText);
    ParseIpText();
}

void TSettings::Load(const QString &path)
{
    SetDefaults();
    FilePath = path;

    // A file that exists but cannot be read is treated like a missing one: defaults, no report.
    IniFile ini;
    ini.Load(path);

    const int16_t comm = Low16(ini.ReadInteger(SerialSection, QStringLiteral("COMM"), 1));
    const int comIndex = comm != 0 ? comm - 1 : 0;
    // Outside COM1..COM4 there is no port to open: fall back to COM1; the next save corrects the file.
    ComIndex = (comIndex >= 0 && comIndex <= 3) ? static_cast<int16_t>(comIndex) : int16_t{0};

    Address = Low16(ini.ReadInteger(SerialSection, QStringLiteral("Adresas"), RtuSlaveAddress));
    LinkType = Low16(ini.ReadInteger(ModbusSection, QStringLiteral("TIPAS"), mtRTU)) != mtRTU ? mtTCPIP : mtRTU;
    IpText = ini.ReadString(EthernetSection, QStringLiteral("IP"), QString::fromLatin1(DefaultIpText));
    ParseIpText();

    const std::array<QString, 4> defaults = DefaultSerialDevices();
    for (size_t i = 0; i < SerialDevices.size(); ++i) {
        const QString device =
            ini.ReadString(SerialSection, QStringLiteral("COM%1").arg(i + 1), QString()).trimmed();
        SerialDevices[i] = device.isEmpty() ? defaults[i] : device;
        SerialDeviceInFile[i] = !device.isEmpty();
    }
    const int baud = ini.ReadInteger(SerialSection, QStringLiteral("Greitis"), 9600);
    SerialBaudRate = baud > 0 ? baud : 9600;
    SerialLineParity = ParseParity(ini.ReadString(SerialSection, QStringLiteral("Paritetas"), QString()));
    WindowGeometry = QRect();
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
    const int port = ini.ReadInteger(EthernetSection, QStringLiteral("Portas"), 502);
    TcpPort = (port >= 1 && port <= 65535) ? static_cast<uint16_t>(port) : uint16_t{502};
}

void TSettings::ParseIpText()
{
    Ip.fill(0);
    const QStringView text(IpText);
    const qsizetype length = text.size();
    qsizetype start = 0;
    qsizetype j = 0;
    size_t octet = 0;
    for (;;) {
        while (j < length && text[j] != u'.' && text[j] != u',')
            ++j;
        if (octet < Ip.size()) {
            const int value = ParseIniInteger(text.mid(start, j - start)).value_or(0);
            Ip[octet] = static_cast<uint8_t>(value & 0xFF);
            ++octet;
        }
        ++j;
        start = j;
        if (j >= length)
            break;
    }
}

bool TSettings::SaveTo(const QString &path, QString *errorText)
{
    IpText = IpToText(Ip);

    IniFile ini;
    if (!ini.Load(path)) {
        // Writing now would throw away whatever the unreadable file holds.
        if (errorText)
            *errorText = ini.errorString();
        return false;
    }
    const QByteArray before = ini.Bytes();
    ini.WriteInteger(SerialSection, QStringLiteral("COMM"), ComIndex + 1);
    ini.WriteInteger(SerialSection, QStringLiteral("Adresas"), Address);
    ini.WriteInteger(ModbusSection, QStringLiteral("TIPAS"), LinkType == mtRTU ? mtRTU : mtTCPIP);
    ini.WriteString(EthernetSection, QStringLiteral("IP"), IpText);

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
    if (index < 0 || index >= int(SerialDevices.size()))
        return false;
    IniFile ini;
    if (!ini.Load(FilePath)) {
        if (errorText)
            *errorText = ini.errorString();
        return false;
    }
    ini.WriteString(SerialSection, QStringLiteral("COM%1").arg(index + 1), SerialDevices[size_t(index)]);
    if (!ini.Save(FilePath)) {
        if (errorText)
            *errorText = ini.errorString();
        return false;
    }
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
    WindowGeometry = geometry;
    return true;
}

QString SettingsNotWritableText(const QString &path)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    QString why;
    if (!folder.exists() || !folder.isDir())
        why = QStringLiteral("Aplanko %1 nėra.").arg(folder.absoluteFilePath());
    else if (file.exists() && !file.isFile())
        why = QStringLiteral("Vietoje failo yra aplankas ar įrenginys.");
    else if ((file.exists() && !file.isWritable()) || !folder.isWritable())
        why = QStringLiteral("Nėra teisės rašyti į šią vietą.");
    else
        why = QStringLiteral("Rašymas nepavyko (gal pilnas diskas?).");
    return why + QStringLiteral(" Nustatymai galioja tik iki programos uždarymo. Kad jie išliktų, paleiskite programą "
                                "su rašomu failu: <nobr><code>mv3konfig --config KELIAS/konfig.ini</code></nobr>");
}

bool TSettings::Save(QString *errorText)
{
    return SaveTo(FilePath, errorText);
}

QString TSettings::DefaultPath()
{
    const QString besideProgram = ProgramDirectory() + QStringLiteral("konfig.ini");
    if (QFileInfo::exists(besideProgram) || QFileInfo(ProgramDirectory()).isWritable())
        return besideProgram;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return besideProgram;
    return QDir(folder).filePath(QStringLiteral("konfig.ini"));
}

QString TSettings::ProgramDirectory()
{
    const QString directory =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    QString native = QDir::toNativeSeparators(directory);
    if (!native.endsWith(QDir::separator()))
        native += QDir::separator();
    return native;
}
