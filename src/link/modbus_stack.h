#pragma once
// The request record through which every exchange with the converter travels.
//
// The window fills one MODBUS_STACK, hands it to TFastModbus::Exchange (which copies it: the
// handlers, the fields and the data of the registers it names) and continues in the handler named
// in the record. The body's byte layout is fixed (the converter
// tools that came before relied on it); the handler slots in front of it are plain
// "code pointer + object pointer" pairs so that the record stays trivially copyable.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#pragma pack(push, 1)

struct MODBUS_BODY {
    uint32_t Tag;               // caller's value, handed back unchanged in the handler's copy
    uint8_t Reserved1[9];
    uint8_t SlaveAddress;       // Modbus slave (unit) address
    uint8_t FunctionCode;       // 3 or 16
    uint16_t StartRegister;     // host byte order
    uint8_t RegisterCount;      // registers to read or write
    uint8_t ByteCount;          // data bytes a write carries (2 x RegisterCount)
    uint8_t Reserved2[130];
    uint8_t Data[1000];         // register values in wire order, high byte first
};

// OnReply / OnNoReply: (object, unused 32-bit value, the body of the component's copy).
using TReplyCode = void (*)(void *object, uint32_t unused, MODBUS_BODY *reply);
// OnError: (object, exception code, function code, start register).
using TErrorCode = void (*)(void *object, uint32_t exceptionCode, uint32_t functionCode,
                            uint32_t startRegister);

struct TReplyHandler {
    TReplyCode Code;
    void *Object;
    explicit operator bool() const { return Code != nullptr; }
};

struct TErrorHandler {
    TErrorCode Code;
    void *Object;
    explicit operator bool() const { return Code != nullptr; }
};

// Empty slots unless named: MODBUS_HANDLERS{.OnReply = ...} leaves the other two empty.
struct MODBUS_HANDLERS {
    TReplyHandler OnReply{nullptr, nullptr};
    TReplyHandler OnNoReply{nullptr, nullptr};
    TErrorHandler OnError{nullptr, nullptr};
};

// Handlers first, then the body; handlers receive a pointer to the body of the copy.
struct MODBUS_STACK : MODBUS_HANDLERS, MODBUS_BODY {
};

#pragma pack(pop)

static_assert(std::is_standard_layout_v<MODBUS_BODY>);
static_assert(std::is_trivially_copyable_v<MODBUS_STACK>);
static_assert(offsetof(MODBUS_BODY, Tag) == 0);
static_assert(offsetof(MODBUS_BODY, SlaveAddress) == 13);
static_assert(offsetof(MODBUS_BODY, FunctionCode) == 14);
static_assert(offsetof(MODBUS_BODY, StartRegister) == 15);
static_assert(offsetof(MODBUS_BODY, RegisterCount) == 17);
static_assert(offsetof(MODBUS_BODY, ByteCount) == 18);
static_assert(offsetof(MODBUS_BODY, Data) == 149);
static_assert(sizeof(MODBUS_BODY) == 1149);
static_assert(sizeof(MODBUS_HANDLERS) == 6 * sizeof(void *));
// 24 + 1149 = 1173 bytes with 32-bit pointers.
static_assert(sizeof(MODBUS_STACK) == sizeof(MODBUS_HANDLERS) + sizeof(MODBUS_BODY));

// The body's offset inside the record (the handlers come first); checked by the unit tests.
std::ptrdiff_t BodyOffsetInRecord();

// Binds a member function `void T::F(uint32_t, MODBUS_BODY *)` and its object into a slot.
template <auto Method, class T>
TReplyHandler ReplyHandler(T *object)
{
    return TReplyHandler{[](void *o, uint32_t unused, MODBUS_BODY *reply) {
                             (static_cast<T *>(o)->*Method)(unused, reply);
                         },
                         object};
}

// Binds a member function `void T::F(uint32_t, uint32_t, uint32_t)` and its object into a slot.
template <auto Method, class T>
TErrorHandler ErrorHandler(T *object)
{
    return TErrorHandler{[](void *o, uint32_t a, uint32_t b, uint32_t c) {
                             (static_cast<T *>(o)->*Method)(a, b, c);
                         },
                         object};
}

constexpr TReplyHandler NoReplyHandler{nullptr, nullptr};
constexpr TErrorHandler NoErrorHandler{nullptr, nullptr};

// Slave-address rule: 254 over RTU (mtRTU), else the low byte of the converter address.
uint8_t SlaveAddressFor(int16_t linkType, int16_t converterAddress);
