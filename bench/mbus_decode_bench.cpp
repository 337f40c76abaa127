// Cost of decoding one M-Bus frame of the largest size (255 bytes: L = 249) packed with records
// of every common kind, and of writing it out as text and as JSON. Each figure is the median,
// over many rounds, of the time per call averaged within a round; the minimum and maximum round
// are printed beside it. The decoding must stay under 50 µs.

#include "mbus/mbus_frame.h"
#include "mbus/mbus_text.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// A long RSP_UD with a long header and records until the frame is 255 bytes long: integers of
// every width, BCD, reals, dates, DIFE and VIFE chains, FD and FB codes, plain text, LVAR, and a
// manufacturer-specific tail that fills it up.
QByteArray BigFrame()
{
    static const char *const records[] = {
        "0406D2040000",          "0C1378563412",         "8B6004371802",       "DA023B1301",
        "0165FF",                "025AF401",             "025E9001",           "0361D20400",
        "052E00004841",          "0606FEFFFFFFFFFF",     "0713FFFFFFFFFFFFFF7F", "046D32371F15",
        "426C1F3C",              "066D3822CC0F3618",     "0493BCFD3A64000000", "C4C192051301000000",
        "01FD082A",              "02FD170400",           "02FD48E608",         "04FB0039300000",
        "027C037261620A00",      "0DFD11056F6C6C6568",   "0D13D23412",         "04AB2264000000",
        "02AB5A0300",            "0E03785634129000",     "0A5A2A01",           "8401FB0910270000",
        "0422E8030000",          "02FD1C8025",           "8410FB0D64000000",     "C40106E8030000",
    };
    QByteArray data = Hex("35157693AE4C140C2A000000");   // long header
    for (const char *record : records)
        data += Hex(record);
    const int room = 249 - 3 - int(data.size());   // L counts C, A, CI and the data
    if (room > 0) {
        data += char(0x0F);
        data += QByteArray(room - 1, char(0x5A));
    }
    data.truncate(249 - 3);
    QByteArray body;
    body.append(char(0x08)).append(char(0x14)).append(char(0x72)).append(data);
    uint8_t sum = 0;
    for (char b : body)
        sum = uint8_t(sum + uint8_t(b));
    QByteArray frame;
    frame.append(char(0x68)).append(char(body.size())).append(char(body.size())).append(char(0x68));
    return frame.append(body).append(char(sum)).append(char(0x16));
}

struct Figures {
    double median, min, max;
};

Figures Measure(int rounds, int callsPerRound, const std::function<void()> &call)
{
    std::vector<double> perCall;
    perCall.reserve(size_t(rounds));
    QElapsedTimer timer;
    for (int r = 0; r < rounds; ++r) {
        timer.start();
        for (int i = 0; i < callsPerRound; ++i)
            call();
        perCall.push_back(double(timer.nsecsElapsed()) / 1000.0 / callsPerRound);
    }
    std::sort(perCall.begin(), perCall.end());
    return {perCall[perCall.size() / 2], perCall.front(), perCall.back()};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray frame = BigFrame();
    const mbus::Frame decoded = mbus::DecodeFrame(frame);
    int records = 0;
    for (const mbus::Record &r : decoded.records)
        records += r.kind == mbus::RecordKind::Data ? 1 : 0;
    std::printf("frame: %lld bytes, %d data records, fully decoded: %s\n", static_cast<long long>(frame.size()),
                records, decoded.FullyDecoded() ? "yes" : "no");
    if (frame.size() != 255 || !decoded.FullyDecoded()) {
        std::printf("%s\n", qPrintable(mbus::FrameText(decoded)));
        return 1;
    }

    volatile size_t sink = 0;
    const Figures decode = Measure(301, 200, [&] { sink = sink + mbus::DecodeFrame(frame).records.size(); });
    const Figures text = Measure(101, 20, [&] { sink = sink + size_t(mbus::FrameText(decoded).size()); });
    const Figures json = Measure(101, 20, [&] { sink = sink + size_t(mbus::FrameJsonText(decoded).size()); });
    std::printf("decode a 255-byte frame:  median %.2f us (min %.2f, max %.2f) per call, 301 rounds of 200\n",
                decode.median, decode.min, decode.max);
    std::printf("write it as text:         median %.2f us (min %.2f, max %.2f) per call, 101 rounds of 20\n",
                text.median, text.min, text.max);
    std::printf("write it as JSON:         median %.2f us (min %.2f, max %.2f) per call, 101 rounds of 20\n",
                json.median, json.min, json.max);
    const bool ok = decode.median < 50.0;
    std::printf("decoding %s the 50 us target\n", ok ? "meets" : "MISSES");
    return ok ? 0 : 1;
}
