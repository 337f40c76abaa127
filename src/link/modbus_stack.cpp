#include "link/modbus_stack.h"

#include "core/link_params.h"

std::ptrdiff_t BodyOffsetInRecord()
{
    static const MODBUS_STACK probe{};
    const auto *record = reinterpret_cast<const unsigned char *>(&probe);
    const auto *body = reinterpret_cast<const unsigned char *>(static_cast<const MODBUS_BODY *>(&probe));
    return body - record;
}

uint8_t SlaveAddressFor(int16_t linkType, int16_t converterAddress)
{
    if (linkType == mtRTU || linkType == mtRTUTCP)
        return RtuSlaveAddress;
    return static_cast<uint8_t>(converterAddress & 0xFF);
}
