#pragma once
// Who asked for a request and why. Every request handed to the converter carries one, and gets
// it back with its reply, its no-reply or its exception, so that no subsystem has to read meaning
// out of the wire record's tag (which is the session's own counter).

#include <cstdint>

// One value per subsystem that talks to the converter.
enum class RequestOwner : uint8_t {
    None,              // a request nobody keeps account of
    ReadBack,          // the configuration read-back; run: its generation
    ParameterWrite,    // a settings group written, and the read that checks it
    Clock,             // the converter's clock read or set
    MeterList,         // the meter list read or written
    MeterSearch,       // the converter's search of its M-Bus line
    CurrentValues,     // the values cycle; run: the cycle, item: the meter
    Diagnostics,       // the M-Bus counters and the captured frame
    ProfileTransfer,   // a profile written part by part
    LinkProbe,         // the link's own probe: is the converter there
    Count
};

// The purposes of an owner that makes more than one kind of request with the same handlers.
enum class ParameterWritePurpose : uint16_t {
    Write,          // item: the settings group written
    Check,          // the read after a write; item: the group it checks
    AddressCheck,   // over TCP/IP: the read at the new unit id after an address write
};

struct RequestId {
    RequestOwner owner = RequestOwner::None;
    uint16_t purpose = 0;   // the owner's own enum, see PurposeIs
    uint16_t item = 0;      // a batch's first item (meter, slot), or what the owner counts by
    uint32_t run = 0;       // the owner's run: a read-back's generation, a values cycle

    template <class Purpose>
    constexpr bool PurposeIs(Purpose p) const
    {
        return purpose == uint16_t(p);
    }
    constexpr bool operator==(const RequestId &) const = default;
};

template <class Purpose>
constexpr RequestId MakeRequestId(RequestOwner owner, Purpose purpose, uint16_t item = 0, uint32_t run = 0)
{
    return RequestId{owner, uint16_t(purpose), item, run};
}
