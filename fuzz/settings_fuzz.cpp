// The settings file as the tool reads and writes it, from any bytes: what Load makes of them
// is always usable, a file it takes comes back byte for byte in its own encoding (UTF-8 or
// UTF-16), writing the four keys changes nothing else and reads back as written, and a second
// write changes nothing.

#include "core/ini_file.h"
#include "core/settings.h"
#include "fuzz_check.h"
#include "core/link_params.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace {

// The lines of the file other than the four keys the tool writes, in order, without endings.
QList<QByteArray> OtherLines(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QList<QByteArray> lines;
    for (QByteArray line : bytes.split('\n')) {
        // A last line that ends in a bare CR gets a line ending after it.
        while (line.endsWith('\r'))
            line.chop(1);
        const QByteArray name = line.left(line.indexOf('=')).trimmed().toLower();
        if (line.contains('=') && (name == "comm" || name == "adresas" || name == "tipas" || name == "ip"))
            continue;
        if (line.trimmed().isEmpty())
            continue;
        lines << line;
    }
    return lines;
}

// Every other line is still there, in its order; at most a missing section header was added.
bool KeepsOtherLines(const QByteArray &before, const QByteArray &after)
{
    const QList<QByteArray> kept = OtherLines(before);
    qsizetype i = 0;
    for (const QByteArray &line : OtherLines(after)) {
        if (i < kept.size() && line == kept[i]) {
            ++i;
            continue;
        }
        if (line != "[SERIAL]" && line != "[MODBUS]" && line != "[Ethernet]")
            return false;
    }
    return i == kept.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(IniFile::MaxBytes))
        return 0;
    const QByteArray contents(reinterpret_cast<const char *>(data), qsizetype(size));
    IniFile ini;
    if (!ini.SetFileBytes(contents)) {
        // Refused whole: nothing of it is kept to be written back.
        FUZZ_CHECK(ini.Bytes().isEmpty() && !ini.errorString().isEmpty());
        return 0;
    }
    FUZZ_CHECK(ini.FileBytes() == contents);

    TSettings settings;
    settings.SetDefaults();
    settings.Read(ini);
    FUZZ_CHECK(settings.ComIndex >= 0 && settings.ComIndex <= 3);
    FUZZ_CHECK(settings.LinkType == mtRTU || settings.LinkType == mtTCPIP);
    for (const QString &device : settings.SerialDevices)
        FUZZ_CHECK(UsableDeviceName(device));
    FUZZ_CHECK(settings.SerialBaudRate >= MinBaudRate && settings.SerialBaudRate <= MaxBaudRate);
    FUZZ_CHECK(settings.TcpPort >= 1);

    // What the window does at a save: the text rebuilt from the octets, then the four keys.
    settings.IpText = IpToText(settings.Ip);
    IniFile written = ini;
    settings.Write(written);
    FUZZ_CHECK(written.Bytes().size() <= ini.Bytes().size() + 256);
    FUZZ_CHECK(KeepsOtherLines(ini.Bytes(), written.Bytes()));

    TSettings again;
    again.SetDefaults();
    again.Read(written);
    FUZZ_CHECK(again.ComIndex == settings.ComIndex);
    FUZZ_CHECK(again.Address == settings.Address);
    FUZZ_CHECK(again.LinkType == settings.LinkType);
    FUZZ_CHECK(again.Ip == settings.Ip);
    FUZZ_CHECK(again.SerialDevices == settings.SerialDevices);

    IniFile twice = written;
    again.IpText = IpToText(again.Ip);
    again.Write(twice);
    FUZZ_CHECK(twice.Bytes() == written.Bytes());

    // What a save puts on disk loads again as the same text, in the same encoding.
    IniFile reloaded;
    FUZZ_CHECK(reloaded.SetFileBytes(written.FileBytes()));
    FUZZ_CHECK(reloaded.Bytes() == written.Bytes());
    FUZZ_CHECK(reloaded.Encoding() == ini.Encoding());
    return 0;
}
