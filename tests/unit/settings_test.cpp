/*
 * Tests TSettings, which reads konfig.ini through IniFile and writes back only the values that
 * changed. Each test writes a file into a temporary folder and calls Load. Load fills the fields
 * and, when the file cannot be used, adds entries to LoadProblems. Save or SaveTo then writes the
 * file, and the test checks the bytes that result with ReadAll or with a fresh IniFile or
 * TSettings. The tests cover IP text parsing, defaults, how out-of-range and unreadable values are
 * handled, keeping the operator's own lines and encoding, refusing damaged files and paths,
 * choosing where the file lives, and the report signer keys.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "core/ini_file.h"
#include "core/link_params.h"
#include "core/settings.h"
#include "unit/support/file_bytes.h"

using Octets = std::array<uint8_t, 4>;
// These declarations let Octets and SerialParity be used as QTest data columns and read with
// QFETCH.
Q_DECLARE_METATYPE(Octets)
Q_DECLARE_METATYPE(SerialParity)

namespace {

// Fixture files are found under the folder named by MV3_FIXTURES, so the test run must set that
// variable.
QString Fixture(const QString &name)
{
    return qEnvironmentVariable("MV3_FIXTURES") + QStringLiteral("/settings/") + name;
}

// The arrays are compared as text so that a failure prints the four numbers.
QString OctetsText(const Octets &ip)
{
    return QStringLiteral("%1,%2,%3,%4").arg(ip[0]).arg(ip[1]).arg(ip[2]).arg(ip[3]);
}

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    void parsesIpText_data();
    void parsesIpText();
    void formatsIp_data();
    void formatsIp();
    void setDefaultsLeavesAddressAndPath();
    void roundTrip_data();
    void roundTrip();
    void missingFileGivesDefaultsAndIsCreated();
    void saveKeepsOperatorLinesAndAddsNoOptionalKeys();
    void readsOptionalKeys_data();
    void readsOptionalKeys();
    void readsParity_data();
    void readsParity();
    void unwritableFileIsReported();
    void readmeExampleSurvivesOpenAndClose();
    void keepsTextItCouldNotRead_data();
    void keepsTextItCouldNotRead();
    void readsTheNewerLinkKeys();
    void refusesHostileDeviceNames_data();
    void refusesHostileDeviceNames();
    void pathThatIsNotASettingsFile();
    void programDirectoryEndsWithSeparator();
    void readsAndKeepsNotepadUnicodeFile();
    void choosesWhereTheFileLives_data();
    void choosesWhereTheFileLives();
    void reportSignerRoundTrip_data();
    void reportSignerRoundTrip();
};

void SettingsTest::parsesIpText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Octets>("ip");

    QTest::newRow("dots") << "10.20.30.40" << Octets{10, 20, 30, 40};
    QTest::newRow("commas") << "10,0,0,1" << Octets{10, 0, 0, 1};
    // Dots or commas separate the tokens. A missing token gives 0 and tokens after the fourth are
    // ignored. Each value keeps its low 8 bits (300 becomes 44, -1 becomes 255), and a token that
    // is not an integer gives 0. Blanks around tokens are allowed, and $ and 0x mark hex.
    QTest::newRow("three tokens") << "1.2.3" << Octets{1, 2, 3, 0};
    QTest::newRow("empty token") << "1..3.4" << Octets{1, 0, 3, 4};
    QTest::newRow("fifth token ignored") << "1.2.3.4.5" << Octets{1, 2, 3, 4};
    QTest::newRow("empty text") << "" << Octets{0, 0, 0, 0};
    QTest::newRow("low 8 bits") << "300.1.2.3" << Octets{44, 1, 2, 3};
    QTest::newRow("negative keeps low 8 bits") << "-1.0.0.1" << Octets{255, 0, 0, 1};
    QTest::newRow("not integers") << "a.b.1.2x" << Octets{0, 0, 1, 0};
    QTest::newRow("blanks around tokens") << " 10 . 20.30.40 " << Octets{10, 20, 30, 40};
    QTest::newRow("hex tokens") << "$C0.0xA8.0.1" << Octets{192, 168, 0, 1};
    QTest::newRow("trailing separator") << "1.2.3." << Octets{1, 2, 3, 0};
}

void SettingsTest::parsesIpText()
{
    QFETCH(QString, text);
    QFETCH(Octets, ip);

    TSettings settings;
    // Every octet is preset to 9, so an octet the parser failed to write would still show 9.
    settings.Ip = {9, 9, 9, 9};
    settings.IpText = text;
    settings.ParseIpText();
    QCOMPARE(OctetsText(settings.Ip), OctetsText(ip));
    // Parsing leaves the text exactly as it was given.
    QCOMPARE(settings.IpText, text);
}

void SettingsTest::formatsIp_data()
{
    QTest::addColumn<Octets>("ip");
    QTest::addColumn<QString>("text");

    QTest::newRow("zeros inside") << Octets{10, 0, 0, 1} << "10.0.0.1";
    QTest::newRow("all zero") << Octets{0, 0, 0, 0} << "0.0.0.0";
    QTest::newRow("all 255") << Octets{255, 255, 255, 255} << "255.255.255.255";
    QTest::newRow("default") << Octets{192, 168, 0, 100} << DefaultIpText;
}

void SettingsTest::formatsIp()
{
    QFETCH(Octets, ip);
    QFETCH(QString, text);
    QCOMPARE(IpToText(ip), text);
}

// SetDefaults resets the port, the link type and the IP, but keeps Address and FilePath; ComIndex
// 1 is COM2.
void SettingsTest::setDefaultsLeavesAddressAndPath()
{
    TSettings settings;
    settings.FilePath = QStringLiteral("kelias.ini");
    settings.Address = 77;
    settings.ComIndex = 3;
    settings.LinkType = 1;
    settings.IpText = QStringLiteral("10.0.0.1");
    settings.SetDefaults();

    QCOMPARE(settings.ComIndex, int16_t{1});
    QCOMPARE(settings.LinkType, int16_t{0});
    QCOMPARE(settings.IpText, QString::fromLatin1(DefaultIpText));
    QCOMPARE(OctetsText(settings.Ip), QStringLiteral("192,168,0,100"));
    QCOMPARE(settings.Address, int16_t{77});
    QCOMPARE(settings.FilePath, QStringLiteral("kelias.ini"));
}

void SettingsTest::roundTrip_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("comIndex");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("linkType");
    QTest::addColumn<QString>("writtenComm");
    QTest::addColumn<QString>("writtenTipas");

    // The columns are: the index COMM loads as, and the text a save writes back for COMM and
    // TIPAS.
    const QByteArray tail = "Adresas=5\n[MODBUS]\nTIPAS=0\n";
    // COMM 0 and COMM 1 both load as index 0, and both save as "1".
    QTest::newRow("COMM 0 is COM1") << "[SERIAL]\nCOMM=0\n" + tail << 0 << 5 << 0 << "1" << "0";
    QTest::newRow("COMM 1 is COM1") << "[SERIAL]\nCOMM=1\n" + tail << 0 << 5 << 0 << "1" << "0";
    QTest::newRow("COMM 4 is COM4") << "[SERIAL]\nCOMM=4\n" + tail << 3 << 5 << 0 << "4" << "0";
    // A value that names no port gives COM1, and the operator's text stays in the file.
    QTest::newRow("COMM 9 falls back to COM1") << "[SERIAL]\nCOMM=9\n" + tail << 0 << 5 << 0 << "9" << "0";
    QTest::newRow("COMM -3 falls back to COM1") << "[SERIAL]\nCOMM=-3\n" + tail << 0 << 5 << 0 << "-3" << "0";
    // 65538 is 0x10002; its low 16 bits are 2, so it loads as COM2 (index 1) and saves as "2".
    QTest::newRow("COMM low 16 bits") << "[SERIAL]\nCOMM=65538\n" + tail << 1 << 5 << 0 << "2" << "0";
    QTest::newRow("COMM not an integer") << "[SERIAL]\nCOMM=COM3\n" + tail << 0 << 5 << 0 << "COM3" << "0";
    // Section and key names match regardless of case, and $3 reads as 3, so COMM loads as index 2.
    QTest::newRow("names in other case") << QByteArray("[serial]\ncomm=$3\nADRESAS=9\n[modbus]\ntipas=1\n")
                                         << 2 << 9 << 1 << "3" << "1";
    // TIPAS 7 loads as TCP/IP and saves as 1. TIPAS 65536 has low 16 bits of 0, so it loads as
    // RTU.
    QTest::newRow("TIPAS 7 is TCP/IP") << QByteArray("[SERIAL]\nCOMM=2\nAdresas=5\n[MODBUS]\nTIPAS=7\n")
                                       << 1 << 5 << 1 << "2" << "1";
    QTest::newRow("TIPAS 65536 is RTU") << QByteArray("[SERIAL]\nCOMM=2\nAdresas=5\n[MODBUS]\nTIPAS=65536\n")
                                        << 1 << 5 << 0 << "2" << "0";
    QTest::newRow("Adresas 300 unchanged") << QByteArray("[SERIAL]\nCOMM=2\nAdresas=300\n[MODBUS]\nTIPAS=0\n")
                                           << 1 << 300 << 0 << "2" << "0";
    QTest::newRow("Adresas 0 unchanged") << QByteArray("[SERIAL]\nCOMM=2\nAdresas=0\n[MODBUS]\nTIPAS=0\n")
                                         << 1 << 0 << 0 << "2" << "0";
}

void SettingsTest::roundTrip()
{
    QFETCH(QByteArray, file);
    QFETCH(int, comIndex);
    QFETCH(int, address);
    QFETCH(int, linkType);
    QFETCH(QString, writtenComm);
    QFETCH(QString, writtenTipas);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("konfig.ini"));
    // The Ethernet section is added to every row, so the IP is checked on each round trip as well.
    QVERIFY(WriteAll(path, file + "[Ethernet]\nIP=10.1.2.3\n"));

    TSettings settings;
    settings.Load(path);
    QCOMPARE(settings.FilePath, path);
    QCOMPARE(settings.ComIndex, int16_t(comIndex));
    QCOMPARE(settings.Address, int16_t(address));
    QCOMPARE(settings.LinkType, int16_t(linkType));
    QCOMPARE(settings.IpText, QStringLiteral("10.1.2.3"));
    QCOMPARE(OctetsText(settings.Ip), QStringLiteral("10,1,2,3"));

    QString error;
    // QVERIFY2 prints the message from Save if it fails.
    QVERIFY2(settings.Save(&error), qPrintable(error));
    IniFile written;
    QVERIFY(written.Load(path));
    QCOMPARE(written.ReadString("SERIAL", "COMM", "?"), writtenComm);
    QCOMPARE(written.ReadString("SERIAL", "Adresas", "?"), QString::number(address));
    QCOMPARE(written.ReadString("MODBUS", "TIPAS", "?"), writtenTipas);
    QCOMPARE(written.ReadString("Ethernet", "IP", "?"), QStringLiteral("10.1.2.3"));

    // What was written loads back to the same record.
    TSettings again;
    again.Load(path);
    QCOMPARE(again.ComIndex, settings.ComIndex);
    QCOMPARE(again.Address, settings.Address);
    QCOMPARE(again.LinkType, settings.LinkType);
}

// When the file is missing, Load uses each key's own default rather than what SetDefaults set. A
// save then creates the file with only the four core keys.
void SettingsTest::missingFileGivesDefaultsAndIsCreated()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("konfig.ini"));

    TSettings settings;
    settings.SetDefaults();
    settings.Load(path);
    QCOMPARE(settings.ComIndex, int16_t{0});   // the key's default 1, not SetDefaults' COM2
    QCOMPARE(settings.Address, int16_t{254});
    QCOMPARE(settings.LinkType, int16_t{0});
    QCOMPARE(settings.IpText, QString::fromLatin1(DefaultIpText));
    QCOMPARE(OctetsText(settings.Ip), QStringLiteral("192,168,0,100"));
    QCOMPARE(settings.SerialDevices, DefaultSerialDevices());
    QCOMPARE(settings.SerialBaudRate, 9600);
    QCOMPARE(settings.SerialLineParity, SerialParity::None);
    QCOMPARE(settings.TcpPort, uint16_t{502});

    QString error;
    QVERIFY2(settings.Save(&error), qPrintable(error));
    // The expected bytes are built with the platform's line ending, because a newly created file
    // uses it.
    const QByteArray eol = PlatformEnding();
    QCOMPARE(ReadAll(path), "[SERIAL]" + eol + "COMM=1" + eol + "Adresas=254" + eol + "[MODBUS]" + eol
                                + "TIPAS=0" + eol + "[Ethernet]" + eol + "IP=192.168.0.100" + eol);
}

// Comments, unknown keys and the optional keys stay as they were; only the four values change.
void SettingsTest::saveKeepsOperatorLinesAndAddsNoOptionalKeys()
{
    // The file uses CRLF line ends, and the expected result differs only in the COMM, Adresas,
    // TIPAS and IP lines, so the line ends are kept.
    const QByteArray before = "; mano pastabos\r\n"
                              "[SERIAL]\r\n"
                              "COM1 = /dev/ttyUSB0\r\n"
                              "COMM=2\r\n"
                              "Greitis=19200\r\n"
                              "Adresas=5\r\n"
                              "Paritetas=E\r\n"
                              "\r\n"
                              "[Kita]\r\n"
                              "raktas=1\r\n"
                              "[MODBUS]\r\n"
                              "TIPAS=0\r\n"
                              "[Ethernet]\r\n"
                              "Portas=1502\r\n"
                              "IP=10.0.0.1\r\n";
    const QByteArray after = "; mano pastabos\r\n"
                             "[SERIAL]\r\n"
                             "COM1 = /dev/ttyUSB0\r\n"
                             "COMM=3\r\n"
                             "Greitis=19200\r\n"
                             "Adresas=17\r\n"
                             "Paritetas=E\r\n"
                             "\r\n"
                             "[Kita]\r\n"
                             "raktas=1\r\n"
                             "[MODBUS]\r\n"
                             "TIPAS=1\r\n"
                             "[Ethernet]\r\n"
                             "Portas=1502\r\n"
                             "IP=172.16.0.9\r\n";

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("konfig.ini"));
    QVERIFY(WriteAll(path, before));

    TSettings settings;
    settings.Load(path);
    // Blanks around the equals sign still give a usable device name.
    QCOMPARE(settings.SerialDevices[0], QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(settings.SerialBaudRate, 19200);
    QCOMPARE(settings.SerialLineParity, SerialParity::Even);
    QCOMPARE(settings.TcpPort, uint16_t{1502});

    // Index 2 is written as COMM=3.
    settings.ComIndex = 2;
    settings.Address = 17;
    settings.LinkType = 1;
    settings.Ip = {172, 16, 0, 9};   // IpText is stale on purpose: SaveTo rebuilds it
    QString error;
    QVERIFY2(settings.SaveTo(path, &error), qPrintable(error));
    QCOMPARE(settings.IpText, QStringLiteral("172.16.0.9"));
    QCOMPARE(ReadAll(path), after);

    // Saving the same values again leaves the file alone (a read-only install stays quiet).
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    QVERIFY2(settings.SaveTo(path, &error), qPrintable(error));
    QCOMPARE(QFileInfo(path).lastModified().toUTC(), old);

    // A file without the optional keys does not get the device names; the fields of the window
    // (TCP port, line speed and parity) only when they are not the defaults.
    const QString bare = dir.filePath(QStringLiteral("bare.ini"));
    QVERIFY(settings.SaveTo(bare, &error));
    const QByteArray written = ReadAll(bare);
    QVERIFY(!written.contains("COM1"));
    for (const char *line : {"Portas=1502", "Greitis=19200", "Paritetas=E"})
        QVERIFY2(written.contains(line), line);
    for (const char *key : {"Laukimas", "RTUAdresas", "RTUperTCP"})
        QVERIFY2(!written.contains(key), key);
    // Putting the three window fields back to their defaults means a save of a new file leaves
    // their keys out.
    settings.TcpPort = DefaultTcpPort;
    settings.SerialBaudRate = DefaultBaudRate;
    settings.SerialLineParity = SerialParity::None;
    const QString defaults = dir.filePath(QStringLiteral("defaults.ini"));
    QVERIFY(settings.SaveTo(defaults, &error));
    for (const char *key : {"Portas", "Greitis", "Paritetas"})
        QVERIFY2(!ReadAll(defaults).contains(key), key);
}

void SettingsTest::readsOptionalKeys_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("com1");
    QTest::addColumn<QString>("com3");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("port");

    const std::array<QString, 4> defaults = DefaultSerialDevices();
    // Device names are trimmed, and key and section names match regardless of case. An empty name
    // gives the default. Greitis must be above 0, and Portas must be between 1 and 65535 (0 and
    // 65536 are refused). Values that are not integers give 9600 and 502.
    QTest::newRow("valid") << QByteArray("[serial]\ncom1= /dev/ttyUSB0 \nCOM3=COM7\ngreitis=2400\n"
                                         "[ETHERNET]\nportas=65535\n")
                           << "/dev/ttyUSB0" << "COM7" << 2400 << 65535;
    QTest::newRow("empty and out of range") << QByteArray("[SERIAL]\nCOM1=  \nGreitis=0\n[Ethernet]\nPortas=0\n")
                                            << defaults[0] << defaults[2] << 9600 << 502;
    QTest::newRow("negative and too big") << QByteArray("[SERIAL]\nGreitis=-9600\n[Ethernet]\nPortas=65536\n")
                                          << defaults[0] << defaults[2] << 9600 << 502;
    QTest::newRow("not integers") << QByteArray("[SERIAL]\nGreitis=greitai\n[Ethernet]\nPortas=http\n")
                                  << defaults[0] << defaults[2] << 9600 << 502;
}

void SettingsTest::readsOptionalKeys()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, com1);
    QFETCH(QString, com3);
    QFETCH(int, baud);
    QFETCH(int, port);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("konfig.ini"));
    QVERIFY(WriteAll(path, file));

    TSettings settings;
    settings.Load(path);
    QCOMPARE(settings.SerialDevices[0], com1);
    // No row sets COM2, so it always keeps its default.
    QCOMPARE(settings.SerialDevices[1], DefaultSerialDevices()[1]);
    QCOMPARE(settings.SerialDevices[2], com3);
    QCOMPARE(settings.SerialBaudRate, baud);
    QCOMPARE(int(settings.TcpPort), port);
}

void SettingsTest::readsParity_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<SerialParity>("parity");

    // Letters and words match regardless of case and surrounding blanks. The code 1 means odd and
    // 2 means even. Empty text, unknown words and 3 all give None.
    const std::pair<const char *, SerialParity> cases[] = {
        {"N", SerialParity::None},  {"none", SerialParity::None}, {"0", SerialParity::None},
        {"e", SerialParity::Even},  {" EVEN ", SerialParity::Even}, {"2", SerialParity::Even},
        {"O", SerialParity::Odd},   {"Odd", SerialParity::Odd},   {"1", SerialParity::Odd},
        {"", SerialParity::None},   {"lyginis", SerialParity::None}, {"3", SerialParity::None},
    };
    // Each row name wraps the text in quotes, so the empty case still gets its own row name.
    for (const auto &[text, parity] : cases)
        QTest::newRow(qPrintable(QStringLiteral("'%1'").arg(QLatin1String(text)))) << text << parity;
}

void SettingsTest::readsParity()
{
    QFETCH(QString, text);
    QFETCH(SerialParity, parity);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("konfig.ini"));
    QVERIFY(WriteAll(path, "[SERIAL]\nParitetas=" + text.toUtf8() + "\n"));

    TSettings settings;
    settings.Load(path);
    QCOMPARE(settings.SerialLineParity, parity);
}

void SettingsTest::unwritableFileIsReported()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Permission bits do not stop root, so the file's parent is made a regular file instead.
    const QString blocker = dir.filePath(QStringLiteral("not_a_directory"));
    QVERIFY(WriteAll(blocker, "keep"));

    TSettings settings;
    // The path's parent folder is a file, so no write can succeed, whoever runs the test.
    settings.Load(blocker + QStringLiteral("/konfig.ini"));
    QString error;
    QVERIFY(!settings.Save(&error));
    QVERIFY2(error.contains(QStringLiteral("konfig.ini")), qPrintable(error));
    // Hidden entries are listed too, so any file left behind by the failed save would show here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("not_a_directory")});
    QCOMPARE(ReadAll(blocker), QByteArray("keep"));

    // A path that exists but cannot be read is not overwritten either.
    const QString directory = dir.filePath(QStringLiteral("konfig_dir.ini"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("konfig_dir.ini")));
    error.clear();
    // A directory that has the settings file's name is refused, and it is still a directory
    // afterwards.
    QVERIFY(!settings.SaveTo(directory, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(QFileInfo(directory).isDir());
}

void SettingsTest::programDirectoryEndsWithSeparator()
{
    // The path ends with the native separator, so a file name can be appended to it directly; it
    // names the application's own folder.
    const QString directory = TSettings::ProgramDirectory();
    QVERIFY(directory.endsWith(QDir::separator()));
    QCOMPARE(QDir::cleanPath(QDir::fromNativeSeparators(directory)),
             QDir::cleanPath(QCoreApplication::applicationDirPath()));
}

// A konfig.ini that Windows Notepad saved as "Unicode" (UTF-16 LE with a byte order mark): its
// values are read, and a save changes only the changed value, in the file's own encoding. One
// that is damaged is refused at load and never written.
void SettingsTest::readsAndKeepsNotepadUnicodeFile()
{
    const QByteArray notepad = ReadAll(Fixture(QStringLiteral("notepad_unicode.ini")));
    // The file must start with the FF FE byte order mark followed by ';' in UTF-16 LE, or the rest
    // of the test means nothing.
    QVERIFY(notepad.startsWith("\xFF\xFE;\0"));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("konfig.ini"));
    QVERIFY(WriteAll(path, notepad));

    TSettings settings;
    settings.Load(path);
    QVERIFY2(settings.LoadProblems.isEmpty(), qPrintable(settings.LoadProblems.join(u'\n')));
    QCOMPARE(settings.ComIndex, int16_t{2});
    QCOMPARE(settings.Address, int16_t{17});
    QCOMPARE(settings.LinkType, int16_t{mtTCPIP});
    QCOMPARE(OctetsText(settings.Ip), QStringLiteral("10,20,30,40"));
    QCOMPARE(settings.SerialDevices[2], QStringLiteral("COM7"));

    QString error;
    QVERIFY2(settings.Save(&error), qPrintable(error));
    // A save with nothing changed writes back exactly the bytes that were read.
    QCOMPARE(ReadAll(path), notepad);
    settings.ComIndex = 0;
    QVERIFY2(settings.Save(&error), qPrintable(error));
    QByteArray expected = notepad;
    // Each ASCII character is followed by a zero byte, which is its UTF-16 LE form, so expected
    // lines can be built and found inside the raw file.
    const auto utf16le = [](const QByteArray &ascii) {
        QByteArray out;
        for (const char c : ascii)
            out.append(c).append('\0');
        return out;
    };
    // COMM=3 appears only once, so the replace changes just that value; index 0 is saved as
    // COMM=1.
    QCOMPARE(expected.count(utf16le("COMM=3")), 1);
    expected.replace(utf16le("COMM=3"), utf16le("COMM=1"));
    QCOMPARE(ReadAll(path), expected);
    TSettings again;
    again.Load(path);
    QCOMPARE(again.ComIndex, int16_t{0});
    QCOMPARE(again.Address, int16_t{17});

    // Cut in the middle of a character: refused with a message, and no save writes into it.
    const QByteArray damaged = notepad.left(notepad.size() - 1);
    QVERIFY(WriteAll(path, damaged));
    TSettings refused;
    refused.Load(path);
    QCOMPARE(refused.LoadProblems.size(), 1);
    QVERIFY2(refused.LoadProblems.first().contains(QStringLiteral("UTF-16")), qPrintable(refused.LoadProblems.first()));
    // 254 is the default address, which shows that nothing was taken from the damaged file.
    QCOMPARE(refused.Address, int16_t{254});
    // All three ways of saving refuse, and the bytes on disk stay the damaged ones.
    QVERIFY(!refused.Save(&error));
    QVERIFY(!refused.SaveSerialDevice(0, &error));
    QVERIFY(!refused.SaveWindowGeometry(QRect(10, 10, 800, 600), &error));
    QCOMPARE(ReadAll(path), damaged);
}

void SettingsTest::choosesWhereTheFileLives_data()
{
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<bool>("fileBeside");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("userFolder");
    QTest::addColumn<QString>("chosen");
    const QString user = QStringLiteral("/home/tech/.config/mv3konfig");
    const QString userFile = user + QStringLiteral("/konfig.ini");
    // Installed: root may write /usr/bin, yet nothing is left there for dpkg -r to keep.
    QTest::newRow("/usr/bin, run as root") << "/usr/bin" << false << true << user << userFile;
    QTest::newRow("/usr/bin, a user") << "/usr/bin/" << false << false << user << userFile;
    QTest::newRow("/usr/local/bin, run as root") << "/usr/local/bin" << false << true << user << userFile;
    QTest::newRow("under /opt") << "/opt/mv3konfig/bin" << false << true << user << userFile;
    QTest::newRow("the install prefix's bin") << "/home/tech/.local/bin" << false << true << user << userFile;
    QTest::newRow("under Program Files") << "C:/Program Files/mv3konfig" << false << true
                                         << "C:/Users/tech/AppData/Local/mv3konfig"
                                         << QDir::toNativeSeparators("C:/Users/tech/AppData/Local/mv3konfig/konfig.ini");
    // ...but a konfig.ini that lies beside it is used.
    QTest::newRow("/usr/bin holding konfig.ini") << "/usr/bin" << true << false << user << "/usr/bin/konfig.ini";
    // An unpacked copy keeps it beside itself while it may write there.
    QTest::newRow("unpacked, writable") << "/home/tech/mv3konfig" << false << true << user
                                        << "/home/tech/mv3konfig/konfig.ini";
    QTest::newRow("unpacked on a drive") << "D:/Tools/mv3konfig/" << false << true << user
                                         << QDir::toNativeSeparators("D:/Tools/mv3konfig/konfig.ini");
    QTest::newRow("unpacked, read-only") << "/media/stick/mv3konfig" << false << false << user << userFile;
    QTest::newRow("unpacked, read-only, holding konfig.ini") << "/media/stick/mv3konfig" << true << false << user
                                                             << "/media/stick/mv3konfig/konfig.ini";
    // Prefixes match whole path parts only, so /usrlocal is not under /usr and /optional is not
    // under /opt.
    QTest::newRow("a name that only begins like /usr") << "/usrlocal/bin" << false << true << user
                                                       << "/usrlocal/bin/konfig.ini";
    QTest::newRow("/optional is not /opt") << "/optional/mv3" << false << true << user << "/optional/mv3/konfig.ini";
    // No user folder to be had: beside the program, the only place left.
    QTest::newRow("no user folder") << "/usr/bin" << false << true << QString() << "/usr/bin/konfig.ini";
}

void SettingsTest::choosesWhereTheFileLives()
{
    QFETCH(QString, programFolder);
    QFETCH(bool, fileBeside);
    QFETCH(bool, writable);
    QFETCH(QString, userFolder);
    QFETCH(QString, chosen);
    const QStringList prefixes{QStringLiteral("/usr"), QStringLiteral("/opt"), QStringLiteral("/home/tech/.local/bin"),
                               QStringLiteral("C:/Program Files"), QStringLiteral("/")};
    // The chosen path comes back in native separators, so the expected path is converted the same
    // way.
    QCOMPARE(ChooseSettingsPath(programFolder, fileBeside, writable, userFolder, prefixes), QDir::toNativeSeparators(chosen));
}

// The report's technician and note: written on one line each and read back as given, whatever
// they hold (line breaks, backslashes, a literal "\n", a backslash at the end), the operator's
// other lines kept.
void SettingsTest::reportSignerRoundTrip_data()
{
    QTest::addColumn<QString>("technician");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("noteBack");
    // Line breaks and backslashes come back unchanged, CRLF becomes a plain line break, a control
    // character other than tab becomes a space, and empty text stays empty.
    QTest::newRow("plain") << QStringLiteral("Ona Žukauskienė") << QStringLiteral("Punktas 4") << QStringLiteral("Punktas 4");
    QTest::newRow("two lines") << QStringLiteral("A") << QStringLiteral("pirma\nantra") << QStringLiteral("pirma\nantra");
    QTest::newRow("backslashes") << QStringLiteral("A") << QStringLiteral("C:\\dir\\n\\") << QStringLiteral("C:\\dir\\n\\");
    QTest::newRow("windows line ends") << QStringLiteral("A") << QStringLiteral("a\r\nb") << QStringLiteral("a\nb");
    // The literal is split in two so that the b is not read as another hex digit of \x01.
    QTest::newRow("control characters") << QStringLiteral("A") << QStringLiteral("a\x01" "b\tc") << QStringLiteral("a b\tc");
    QTest::newRow("empty") << QString() << QString() << QString();
}

void SettingsTest::reportSignerRoundTrip()
{
    QFETCH(QString, technician);
    QFETCH(QString, note);
    QFETCH(QString, noteBack);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("konfig.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("; operatoriaus pastaba\n[SERIAL]\nCOMM=2\n");
    file.close();
    TSettings settings;
    settings.Load(path);
    QString error;
    // Two leading blanks are added to the technician, and the read-back value must equal the name
    // without them, so they are trimmed.
    QVERIFY2(settings.SaveReportSigner(QStringLiteral("  ") + technician, note, &error), qPrintable(error));
    TSettings again;
    again.Load(path);
    QCOMPARE(again.ReportTechnician, technician);
    QCOMPARE(again.ReportNote, noteBack);
    // The operator's COMM=2 still loads as index 1.
    QCOMPARE(again.ComIndex, int16_t(1));
    QVERIFY(ReadAll(path).startsWith("; operatoriaus pastaba\n[SERIAL]\nCOMM=2\n"));
    // Six line ends: the three operator lines plus three more, so a note with line breaks still
    // takes only one line.
    QCOMPARE(ReadAll(path).count('\n'), 6);
}

// The GUI-less main still creates a QCoreApplication, which ProgramDirectory's applicationDirPath
// relies on.
QTEST_GUILESS_MAIN(SettingsTest)
#include "settings_test.moc"

// The README's own example, inline comments and all: an open and a close change nothing.
void SettingsTest::readmeExampleSurvivesOpenAndClose()
{
    const QByteArray example = ReadAll(Fixture(QStringLiteral("readme_example.ini")));
    // The later check needs this inline comment to be in the fixture.
    QVERIFY(example.contains("; the converter's IPv4 address"));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("konfig.ini"));
    QVERIFY(WriteAll(path, example));

    TSettings settings;
    settings.Load(path);
    QCOMPARE(settings.ComIndex, int16_t{0});
    QCOMPARE(settings.Address, int16_t{1});
    QCOMPARE(settings.LinkType, int16_t{0});
    QCOMPARE(settings.IpText, QStringLiteral("192.168.0.100"));
    QCOMPARE(OctetsText(settings.Ip), QStringLiteral("192,168,0,100"));
    QCOMPARE(settings.SerialDevices[0], QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(settings.SerialBaudRate, 9600);
    QCOMPARE(settings.TcpPort, uint16_t{502});
    QVERIFY(settings.LoadProblems.isEmpty());

    QString error;
    QVERIFY2(settings.Save(&error), qPrintable(error));
    // Opening and saving with nothing changed gives the same bytes, comments included.
    QCOMPARE(ReadAll(path), example);

    // A changed value goes in front of its comment.
    settings.Ip = {10, 0, 0, 7};
    QVERIFY2(settings.Save(&error), qPrintable(error));
    // Only the value is replaced; the two blanks and the comment after it are kept.
    QVERIFY(ReadAll(path).contains("\nIP=10.0.0.7  ; the converter's IPv4 address\n"));
}

void SettingsTest::keepsTextItCouldNotRead_data()
{
    QTest::addColumn<QByteArray>("line");     // in the file, under its section
    QTest::addColumn<QString>("change");      // what the operator changes before the save
    QTest::addColumn<QByteArray>("written");

    // An unreadable value is written back as it stood, inline comment included. Once the operator
    // sets the field, the new value takes its place and the comment stays.
    QTest::newRow("address not a number") << QByteArray("[SERIAL]\nAdresas=abc ; ask the site\n") << ""
                                          << QByteArray("[SERIAL]\nAdresas=abc ; ask the site\n");
    QTest::newRow("address not a number, then set") << QByteArray("[SERIAL]\nAdresas=abc ; ask the site\n")
                                                    << "address" << QByteArray("[SERIAL]\nAdresas=7 ; ask the site\n");
    QTest::newRow("link type not a number") << QByteArray("[MODBUS]\nTIPAS=tcp\n") << ""
                                            << QByteArray("[MODBUS]\nTIPAS=tcp\n");
    // The text is kept even though the parser would read 10.0.7 as 10.0.7.0.
    QTest::newRow("three octets") << QByteArray("[Ethernet]\nIP=10.0.7\n") << ""
                                  << QByteArray("[Ethernet]\nIP=10.0.7\n");
    QTest::newRow("octet above 255") << QByteArray("[Ethernet]\nIP=10.0.0.300\n") << ""
                                     << QByteArray("[Ethernet]\nIP=10.0.0.300\n");
    QTest::newRow("not an address, then set") << QByteArray("[Ethernet]\nIP=converter\n") << "ip"
                                              << QByteArray("[Ethernet]\nIP=10.1.1.1\n");
    // The TCP port the operator typed in the window is kept too; an unreadable one stays as text.
    QTest::newRow("port not a number") << QByteArray("[Ethernet]\nPortas=modbus\n") << ""
                                       << QByteArray("[Ethernet]\nPortas=modbus\n");
    QTest::newRow("port above 65535") << QByteArray("[Ethernet]\nPortas=70000\n") << ""
                                      << QByteArray("[Ethernet]\nPortas=70000\n");
    QTest::newRow("port not a number, then set") << QByteArray("[Ethernet]\nPortas=modbus\n") << "port"
                                                 << QByteArray("[Ethernet]\nPortas=1502\n");
    QTest::newRow("port set") << QByteArray("[Ethernet]\nPortas=502\n") << "port"
                              << QByteArray("[Ethernet]\nPortas=1502\n");
    // A key that the file lacked is added after the section's last line.
    QTest::newRow("port set where the file had none") << QByteArray("[Ethernet]\nIP=10.0.0.5\n") << "port"
                                                      << QByteArray("[Ethernet]\nIP=10.0.0.5\nPortas=1502\n");
    // The serial line and the reply time-out set in the window; the operator's spelling stays
    // while it reads as the value held.
    QTest::newRow("speed unreadable") << QByteArray("[SERIAL]\nGreitis=greitai\n") << ""
                                      << QByteArray("[SERIAL]\nGreitis=greitai\n");
    // Only the start of the file is checked, so the parity line the save adds after Greitis does
    // not affect this row.
    QTest::newRow("speed set") << QByteArray("[SERIAL]\nGreitis=greitai\n") << "line"
                               << QByteArray("[SERIAL]\nGreitis=19200\n");
    QTest::newRow("parity spelled out") << QByteArray("[SERIAL]\nParitetas=even ; site\n") << ""
                                        << QByteArray("[SERIAL]\nParitetas=even ; site\n");
    QTest::newRow("time-out set") << QByteArray("[SERIAL]\nLaukimas=5\n") << "timeout"
                                  << QByteArray("[SERIAL]\nLaukimas=1500\n");
    QTest::newRow("time-out out of range kept") << QByteArray("[SERIAL]\nLaukimas=5\n") << ""
                                                << QByteArray("[SERIAL]\nLaukimas=5\n");
    // RTU per TCP/IP: a TCP/IP link to an older tool, the frames' kind in a key of its own.
    QTest::newRow("RTU over TCP") << QByteArray("[MODBUS]\nTIPAS=0\n") << "rtutcp"
                                  << QByteArray("[MODBUS]\nTIPAS=1\nRTUAdresas=3\nRTUperTCP=1\n");
    QTest::newRow("back to TCP") << QByteArray("[MODBUS]\nTIPAS=1\nRTUperTCP=1\n") << "tcp"
                                 << QByteArray("[MODBUS]\nTIPAS=1\nRTUperTCP=0\n");
    // Choosing RTU writes TIPAS=0 and leaves the RTUperTCP line as it was.
    QTest::newRow("RTU leaves the key") << QByteArray("[MODBUS]\nTIPAS=1\nRTUperTCP=1\n") << "rtu"
                                        << QByteArray("[MODBUS]\nTIPAS=0\nRTUperTCP=1\n");
}

void SettingsTest::keepsTextItCouldNotRead()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, change);
    QFETCH(QByteArray, written);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("konfig.ini"));
    // A section after the line under test checks that the rest of the file survives the save.
    const QByteArray rest = "[OTHER]\nx=1\n";
    QVERIFY(WriteAll(path, line + rest));

    TSettings settings;
    settings.Load(path);
    // Each change names a field the operator could set. The comma operator sets two fields in one
    // branch.
    if (change == "address")
        settings.Address = 7;
    else if (change == "ip")
        settings.Ip = {10, 1, 1, 1};
    else if (change == "port")
        settings.TcpPort = 1502;
    else if (change == "line")
        settings.SerialBaudRate = 19200, settings.SerialLineParity = SerialParity::Odd;
    else if (change == "timeout")
        settings.ReplyTimeoutMs = 1500;
    else if (change == "rtutcp")
        settings.LinkType = mtRTUTCP, settings.RtuSlave = 3;
    else if (change == "tcp")
        settings.LinkType = mtTCPIP;
    else if (change == "rtu")
        settings.LinkType = mtRTU;
    QString error;
    QVERIFY2(settings.Save(&error), qPrintable(error));
    // Missing keys are added after the line; the line itself is as expected.
    QVERIFY2(ReadAll(path).startsWith(written), ReadAll(path).constData());
    QVERIFY(ReadAll(path).contains(rest));
}

// RTU per TCP/IP only under TIPAS=1; a time-out or slave out of range reads as the default.
void SettingsTest::readsTheNewerLinkKeys()
{
    // RTUperTCP=1 counts only under TIPAS=1, and 2 is not read as yes. A time-out of 250 or 60000
    // is accepted, while 49 and 60001 give -1. A slave of 7 is accepted, while 0 and 256 give 254.
    const struct {
        const char *file;
        int linkType, timeout, slave;
    } cases[] = {
        {"[MODBUS]\nTIPAS=1\nRTUperTCP=1\nRTUAdresas=7\n[SERIAL]\nLaukimas=250\n", mtRTUTCP, 250, 7},
        {"[MODBUS]\nTIPAS=0\nRTUperTCP=1\n", mtRTU, -1, 254},
        {"[MODBUS]\nTIPAS=1\nRTUperTCP=2\nRTUAdresas=0\n[SERIAL]\nLaukimas=49\n", mtTCPIP, -1, 254},
        {"[MODBUS]\nTIPAS=1\nRTUAdresas=256\n[SERIAL]\nLaukimas=60001\n", mtTCPIP, -1, 254},
        {"[SERIAL]\nLaukimas=60000\n", mtRTU, 60000, 254},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("konfig.ini"));
    for (const auto &c : cases) {
        QVERIFY(WriteAll(path, c.file));
        TSettings settings;
        settings.Load(path);
        QCOMPARE(int(settings.LinkType), c.linkType);
        QCOMPARE(settings.ReplyTimeoutMs, c.timeout);
        QCOMPARE(settings.RtuSlave, c.slave);
    }
}

void SettingsTest::refusesHostileDeviceNames_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("refused");

    // The explicit size keeps the bytes after the NUL, and the literal is split so that \0 and 0
    // stay separate characters.
    QTest::newRow("NUL inside") << QByteArray("/dev/ttyUSB\0" "0", 13) << true;
    QTest::newRow("control character") << QByteArray("/dev/tty\x01S0") << true;
    QTest::newRow("escape sequence") << QByteArray("\x1b[2J/dev/ttyS0") << true;
    QTest::newRow("not UTF-8") << QByteArray("/dev/tty\xff\xfe") << true;
    // "/dev/" plus 295 x's makes 300 characters.
    QTest::newRow("300 characters") << "/dev/" + QByteArray(295, 'x') << true;
    QTest::newRow("ordinary") << QByteArray("/dev/ttyUSB0") << false;
    QTest::newRow("Windows name") << QByteArray("\\\\.\\COM12") << false;
}

void SettingsTest::refusesHostileDeviceNames()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, refused);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("konfig.ini"));
    const QByteArray file = "[SERIAL]\nCOMM=2\nCOM2=" + value + "\n";
    QVERIFY(WriteAll(path, file));

    TSettings settings;
    settings.Load(path);
    // A refused device name does not stop COMM from loading.
    QCOMPARE(settings.ComIndex, int16_t{1});
    // A refused name is replaced by the default for COM2, and the message that reports it starts
    // with "[SERIAL] COM2:".
    QCOMPARE(settings.SerialDevices[1] == DefaultSerialDevices()[1], refused);
    QCOMPARE(settings.LoadProblems.size(), refused ? 1 : 0);
    if (refused)
        QVERIFY2(settings.LoadProblems.first().startsWith(QStringLiteral("[SERIAL] COM2:")),
                 qPrintable(settings.LoadProblems.first()));
    // Every device name held after Load, read or default, passes UsableDeviceName.
    for (const QString &device : settings.SerialDevices)
        QVERIFY(UsableDeviceName(device));

    // The operator's line is not the tool's to change.
    QString error;
    QVERIFY2(settings.Save(&error), qPrintable(error));
    // Even a refused value stays in the file exactly as it was written.
    QVERIFY(ReadAll(path).startsWith(file));

    // The fixture a broken editor left behind: a NUL in the middle of COM1.
    TSettings fixture;
    fixture.Load(Fixture(QStringLiteral("nul_in_device.ini")));
    QCOMPARE(fixture.SerialDevices[0], DefaultSerialDevices()[0]);
    QCOMPARE(fixture.LoadProblems.size(), 1);
}

void SettingsTest::pathThatIsNotASettingsFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString directory = dir.filePath(QStringLiteral("konfig.ini"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("konfig.ini")));
    const QString big = dir.filePath(QStringLiteral("big.ini"));
    // With MaxBytes line ends after the two lines, the file is larger than IniFile::MaxBytes.
    const QByteArray bigBytes = "[SERIAL]\nCOMM=3\n" + QByteArray(IniFile::MaxBytes, '\n');
    QVERIFY(WriteAll(big, bigBytes));

    // A directory and a file that is too large are both refused: defaults are used, one problem
    // names the path in native separators, and Save fails.
    for (const QString &path : {directory, big}) {
        TSettings settings;
        settings.Load(path);
        QCOMPARE(settings.ComIndex, int16_t{0});   // the defaults, not the big file's COM3
        QCOMPARE(settings.Address, int16_t{254});
        QCOMPARE(settings.LoadProblems.size(), 1);
        QVERIFY2(settings.LoadProblems.first().contains(QDir::toNativeSeparators(path)),
                 qPrintable(settings.LoadProblems.first()));
        QString error;
        QVERIFY(!settings.Save(&error));
        QVERIFY(!error.isEmpty());
    }
    QVERIFY(QFileInfo(directory).isDir());
    QCOMPARE(ReadAll(big), bigBytes);
}
