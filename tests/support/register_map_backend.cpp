#include "support/register_map_backend.h"

#include "core/converter_registers.h"

void RegisterMapBackend::SetRegisters(uint16_t start, std::initializer_list<uint16_t> values)
{
    for (uint16_t v : values)
        registers_[start++] = v;
}

BackendReply RegisterMapBackend::Process(uint8_t, const QByteArray &requestPdu)
{
    BackendReply reply;
    if (requestPdu.isEmpty()) {
        reply.silent = true;
        return reply;
    }
    const auto function = static_cast<uint8_t>(requestPdu.at(0));
    if (function == 3 && requestPdu.size() == 5) {
        const uint16_t start = PduWord(requestPdu, 1);
        const uint16_t count = PduWord(requestPdu, 3);
        if (count < 1 || count > 125)
            return {false, ExceptionPdu(function, 3)};
        QByteArray values;
        for (uint32_t reg = start; reg < uint32_t(start) + count; ++reg) {
            if (reg > 0xFFFF || !registers_.contains(static_cast<uint16_t>(reg)))
                return {false, ExceptionPdu(function, 2)};
            AppendPduWord(values, registers_.value(static_cast<uint16_t>(reg)));
        }
        reply.pdu.append(char(3));
        reply.pdu.append(static_cast<char>(values.size()));
        reply.pdu.append(values);
        return reply;
    }
    if (function == 16 && requestPdu.size() >= 6) {
        const uint16_t start = PduWord(requestPdu, 1);
        const uint16_t count = PduWord(requestPdu, 3);
        const int byteCount = static_cast<uint8_t>(requestPdu.at(5));
        if (count < 1 || count > 123 || byteCount != 2 * count || requestPdu.size() != 6 + byteCount)
            return {false, ExceptionPdu(function, 3)};
        for (uint32_t reg = start; reg < uint32_t(start) + count; ++reg) {
            if (reg > 0xFFFF || (!acceptAnyWrite_ && !registers_.contains(static_cast<uint16_t>(reg))))
                return {false, ExceptionPdu(function, 2)};
        }
        for (int i = 0; i < count; ++i)
            registers_[static_cast<uint16_t>(start + i)] = PduWord(requestPdu, 6 + 2 * i);
        reply.pdu = requestPdu.left(5);
        return reply;
    }
    return {false, ExceptionPdu(function, 1)};
}

void FillReadableConverter(RegisterMapBackend &r, uint16_t version)
{
    // Only what the test has not set already.
    const auto fill = [&r](uint16_t start, std::initializer_list<uint16_t> values) {
        for (uint16_t value : values) {
            if (!r.Has(start))
                r.SetRegister(start, value);
            ++start;
        }
    };
    fill(RegLaikas, {0x31C2, 0xADF0});   // 2024-06-15 12:34:56
    fill(RegAdresas, {1, 60, 2});
    fill(RegPerleidimoPeriodas, {3600});
    fill(RegVersija, {version, 0, 1});
    fill(RegGreitis, {3, 0});
    fill(RegFloatIsdestymas, {0});
    fill(uint16_t(FirstMeterListLayout.count), {0});
    fill(uint16_t(SecondMeterListLayout.count), {0});
}
