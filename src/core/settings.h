#pragma once
// The tool's own link settings and the settings file konfig.ini.

#include <QRect>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <cstdint>

#include "core/link_params.h"

class IniFile;

// Formats four octets as dotted decimal without leading zeros (10, 0, 0, 1 -> "10.0.0.1").
QString IpToText(const std::array<uint8_t, 4> &ip);
// Why a settings file cannot be written, in Lithuanian, and what to do (the --config option).
QString SettingsNotWritableText(const QString &path);
// The octets of an IP text: tokens split at '.' or ',', a token that is not an integer gives 0,
// each keeps its low 8 bits, a fifth and later token is ignored.
std::array<uint8_t, 4> ParseIpOctets(QStringView text);

// Where konfig.ini lives when no --config names it. Beside the program when one already lies
// there, and for an unpacked copy whose folder can be written; an installed program (its folder
// under one of `systemPrefixes`) and an unpacked copy in a read-only folder keep it in the user's
// configuration folder, so that a run as root never leaves a file in /usr/bin that a package
// removal keeps and ordinary users cannot change.
QString ChooseSettingsPath(const QString &programFolder, bool fileBesideProgram, bool programFolderWritable,
                           const QString &userConfigFolder, const QStringList &systemPrefixes);
// Whether `folder` is one of `prefixes` or lies under one (whole path components only).
bool IsUnderSystemPrefix(const QString &folder, const QStringList &prefixes);
// The folders of installed programs on this system: /usr, /opt and the build's install prefix on
// Unix; Program Files on Windows.
QStringList SystemProgramPrefixes();

// Read-only mode that the window cannot switch off: MV3_READ_ONLY=1 in the environment, or
// [Prieiga] TikSkaityti=1 in the system-wide settings file (Linux /etc/mv3konfig/konfig.ini,
// Windows %PROGRAMDATA%\mv3konfig\konfig.ini; MV3_SYSTEM_CONFIG names another). Empty when
// neither says so, else where it comes from, in the operator's words.
QString EnforcedReadOnly();
QString SystemSettingsPath();

// Line speeds the serial transport is asked for; anything else in the file gives 9600.
inline constexpr int MinBaudRate = 50;
inline constexpr int MaxBaudRate = 4000000;
// Reply time-outs the operator may set.
inline constexpr int MinReplyTimeoutMs = 50;
inline constexpr int MaxReplyTimeoutMs = 60000;

class TSettings {
public:
    QString FilePath;                 // the file Load read; Save writes there
    int16_t ComIndex = 1;             // 0..3 = COM1..COM4
    int16_t Address = 0;              // converter Modbus address
    // mtRTU (0) or mtTCPIP (1), as the file keeps it; mtRTUTCP (2) when [MODBUS] RTUperTCP=1 makes
    // a TCP/IP link carry RTU frames (the file still says TIPAS=1, which older tools take).
    int16_t LinkType = mtRTU;
    QString IpText;                   // converter IPv4 address, dotted decimal
    std::array<uint8_t, 4> Ip{};      // the same address as four octets

    // Optional keys, read but never written (so existing files keep working):
    // [SERIAL] COM1..COM4 = the device behind each COM item, Greitis = RTU baud rate,
    // Paritetas = RTU parity (N/E/O, NONE/EVEN/ODD or 0/2/1); [Ethernet] Portas = TCP port.
    std::array<QString, 4> SerialDevices = DefaultSerialDevices();
    std::array<bool, 4> SerialDeviceInFile{};   // COMn= is in the file (else the default above)
    int SerialBaudRate = DefaultBaudRate;
    SerialParity SerialLineParity = SerialParity::None;
    uint16_t TcpPort = DefaultTcpPort;
    // [SERIAL] Laukimas = the reply time-out in ms, 50..60000 (-1: the link type's own);
    // [MODBUS] RTUAdresas = the RTU slave asked over RTU per TCP/IP (254 unless set).
    // Written once they differ from their defaults, or the file names them; as are Greitis,
    // Paritetas and Portas.
    int ReplyTimeoutMs = -1;
    int RtuSlave = RtuSlaveAddress;
    // [TLS] Naudoti=1: a TCP/IP link is Modbus over TLS (port 802 unless [Ethernet] Portas says),
    // CA=, Sertifikatas=, Raktas= the PEM files. Read, never written.
    bool Tls = false;
    TlsFiles TlsFileNames;
    // [Langas] Geometrija=x,y,w,h: where the window was left (written only when it was moved or
    // resized); invalid when the file has none.
    QRect WindowGeometry;

    // What Load could not use, one line each in the operator's words (empty: all was used):
    // a path that is not a regular file of at most 1 MB or cannot be read, a device name with
    // control characters. Values that are simply not numbers take their defaults silently.
    QStringList LoadProblems;

    void SetDefaults();               // COM2, RTU, the default address text and its octets
    // Missing file or key: the key's default. A "COMM" that names none of COM1..COM4 gives COM1.
    void Load(const QString &path);
    void ParseIpText();               // IpText -> Ip
    // Writes "COMM", "Adresas", "TIPAS" and "IP" (IpText rebuilt from Ip first). A key whose text
    // Load could not read keeps that text while the record still holds what Load made of it. False
    // with errorText when the file cannot be written; the file on disk is then unchanged. A file
    // that already holds these values is not rewritten.
    bool SaveTo(const QString &path, QString *errorText = nullptr);
    bool Save(QString *errorText = nullptr);
    // Writes COMn= (n = index + 1) for the device the operator mapped onto that COM item; every
    // other line stays as it was.
    bool SaveSerialDevice(int index, QString *errorText = nullptr);
    bool SaveWindowGeometry(const QRect &geometry, QString *errorText = nullptr);
    // [Ataskaita] Technikas, Pastaba: the commissioning report's technician and note as last given
    // (a note's line breaks kept as \n, a backslash as \\).
    QString ReportTechnician;
    QString ReportNote;
    bool SaveReportSigner(const QString &technician, const QString &note, QString *errorText = nullptr);
    // The reading and writing steps of Load and SaveTo, on a file's contents in memory.
    void Read(const IniFile &ini);
    void Write(IniFile &ini) const;    // IpText as it stands
    static QString ProgramDirectory(); // the executable's directory with a trailing separator
    // ChooseSettingsPath for the running program (the user's folder made when it is chosen).
    static QString DefaultPath();

};
