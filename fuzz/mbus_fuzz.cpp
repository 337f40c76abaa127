// Any bytes as a captured M-Bus frame: decoded, then written as text and as JSON. The same bytes
// also go in as the C, A, CI and data of a long frame with a right length and checksum, so that
// the fuzzer reaches the records and not only the frame checks. Nothing may be read past the
// input (the sanitizer watches the exactly sized copy), every record and problem lies within the
// frame, records follow each other without gaps or overlaps, every chain stays within its bound,
// and a frame said to be fully decoded has no problem.

#include "fuzz_check.h"
#include "mbus/mbus_frame.h"
#include "mbus/mbus_text.h"

#include <QJsonDocument>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace {

using namespace mbus;

void Check(const uint8_t *data, size_t size, bool render)
{
    // An exact copy on the heap: one byte past it is a sanitizer report.
    const std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    const Frame f = DecodeFrame(std::span<const uint8_t>(copy.get(), size));

    FUZZ_CHECK(size_t(f.inputSize) == size);
    FUZZ_CHECK(size_t(f.bytes.size()) == std::min(size, size_t(MaxKeptBytes)));
    FUZZ_CHECK(f.FullyDecoded() == (f.kind != FrameKind::Invalid && f.problems.empty()));
    if (f.kind == FrameKind::Invalid)
        FUZZ_CHECK(!f.problems.empty() && f.records.empty());
    if (f.kind == FrameKind::Long || f.kind == FrameKind::Control) {
        FUZZ_CHECK(size_t(f.lField) + 6 == size && f.lField >= 3);
        FUZZ_CHECK(f.dataOffset == 7 && f.dataEnd == 4 + f.lField);
        FUZZ_CHECK(f.checksumOk && f.stopOk);
    }

    int next = -1;   // where the next record must start once records have begun
    for (const Record &r : f.records) {
        FUZZ_CHECK(r.length >= 1);
        FUZZ_CHECK(r.offset >= f.dataOffset && r.offset + r.length <= f.dataEnd);
        FUZZ_CHECK(next < 0 || r.offset == next);
        next = r.offset + r.length;
        FUZZ_CHECK(r.difeCount <= MaxExtensions && r.vifeCount <= MaxExtensions);
        FUZZ_CHECK(r.extensionCount <= r.vifeCount);
        FUZZ_CHECK(r.dataLength >= 0);
        FUZZ_CHECK(r.dataLength == 0
                   || (r.dataOffset > r.offset && r.dataOffset + r.dataLength <= r.offset + r.length));
        FUZZ_CHECK(r.unitTextLength == 0
                   || (r.unitTextOffset > r.offset && r.unitTextOffset + r.unitTextLength <= r.offset + r.length));
        if (r.problem)
            FUZZ_CHECK(!f.FullyDecoded());
    }
    // A decoded variable data structure accounts for every data byte.
    if (f.FullyDecoded() && f.payload == PayloadKind::Records && !f.records.empty())
        FUZZ_CHECK(next == f.dataEnd);
    for (const Problem &p : f.problems) {
        FUZZ_CHECK(p.offset >= 0 && p.length >= 0);
        FUZZ_CHECK(size_t(p.offset) + size_t(p.length) <= std::max(size, size_t(1)));
        FUZZ_CHECK(!ProblemText(p).isEmpty());
    }

    if (!render)
        return;
    const QString text = FrameText(f);
    FUZZ_CHECK(!text.isEmpty());
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(FrameJsonText(f), &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError && json.isObject());
    FUZZ_CHECK(json.object().value(QStringLiteral("decoded")).toBool() == f.FullyDecoded());

    // The hex the text shows reads back as the same bytes.
    const std::optional<QByteArray> again =
        ParseHexBytes(HexText(std::span<const uint8_t>(copy.get(), std::min(size, size_t(MaxKeptBytes)))));
    FUZZ_CHECK(again && *again == f.bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Writing the words and the JSON costs a hundred times the decoding: it is done for one input
    // length in eight, so that the fuzzer gets through its ten million inputs in an hour or two.
    const bool wrapped = size >= 3 && size <= 255;
    const bool render = size % 8 == 0;
    Check(data, size, render && !wrapped);
    // The same bytes as C, A, CI and data of a well-formed long (or control) frame.
    if (wrapped) {
        uint8_t frame[255 + 6];
        frame[0] = frame[3] = 0x68;
        frame[1] = frame[2] = uint8_t(size);
        std::memcpy(frame + 4, data, size);
        uint8_t sum = 0;
        for (size_t i = 0; i < size; ++i)
            sum = uint8_t(sum + data[i]);
        frame[4 + size] = sum;
        frame[5 + size] = 0x16;
        Check(frame, size + 6, render);
    }
    return 0;
}
