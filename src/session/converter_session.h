#pragma once
// ConverterSession: the one way requests reach the converter.
//
// Every request carries a RequestId. The session gives each request a wire tag of its own (a
// counter, never read for meaning), keeps the identity and the caller's handlers in a slot of its
// own, and puts its own handlers into the record it hands to the link. When the request ends the
// link calls the session's handler with the slot; the session frees the slot and calls the
// caller's handler with the identity. A request ends exactly once: reply, no-reply or exception.
//
// The slots live in fixed blocks that are reused: once as many requests as ever were in flight
// at once have been made, a request costs no allocation. An exception response carries no body,
// so the slot travels as the handler's object pointer rather than being looked up by the tag.

#include "link/fast_modbus.h"
#include "link/modbus_stack.h"
#include "session/request_id.h"

#include <QObject>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <type_traits>

// A reply or no-reply handler: called with the request's identity and the link's copy of it.
// Converts from the link's own handler, which is then called without the identity.
struct RequestReplyHandler {
    using Code = void (*)(void *object, const RequestId &id, MODBUS_BODY *reply);
    Code code = nullptr;
    void *object = nullptr;
    TReplyCode plain = nullptr;

    constexpr RequestReplyHandler() = default;
    constexpr RequestReplyHandler(Code c, void *o) : code(c), object(o) {}
    constexpr RequestReplyHandler(const TReplyHandler &h) : object(h.Object), plain(h.Code) {}
    explicit operator bool() const { return code != nullptr || plain != nullptr; }
    void operator()(const RequestId &id, MODBUS_BODY *reply) const
    {
        if (code)
            code(object, id, reply);
        else if (plain)
            plain(object, 0, reply);
    }
};

// An exception handler: the identity, the exception code, the function and the start register.
struct RequestErrorHandler {
    using Code = void (*)(void *object, const RequestId &id, uint32_t exceptionCode, uint32_t functionCode,
                          uint32_t startRegister);
    Code code = nullptr;
    void *object = nullptr;
    TErrorCode plain = nullptr;

    constexpr RequestErrorHandler() = default;
    constexpr RequestErrorHandler(Code c, void *o) : code(c), object(o) {}
    constexpr RequestErrorHandler(const TErrorHandler &h) : object(h.Object), plain(h.Code) {}
    explicit operator bool() const { return code != nullptr || plain != nullptr; }
    void operator()(const RequestId &id, uint32_t exceptionCode, uint32_t functionCode, uint32_t start) const
    {
        if (code)
            code(object, id, exceptionCode, functionCode, start);
        else if (plain)
            plain(object, exceptionCode, functionCode, start);
    }
};

// Empty slots unless named, as with the link's MODBUS_HANDLERS.
struct RequestHandlers {
    RequestReplyHandler OnReply{};
    RequestReplyHandler OnNoReply{};
    RequestErrorHandler OnError{};
};

// Binds a member function into a reply slot. It may take the identity,
// `void T::F(const RequestId &, MODBUS_BODY *)`, or not, `void T::F(uint32_t, MODBUS_BODY *)`.
template <auto Method, class T>
RequestReplyHandler SessionReply(T *object)
{
    if constexpr (std::is_invocable_v<decltype(Method), T *, const RequestId &, MODBUS_BODY *>) {
        return {[](void *o, const RequestId &id, MODBUS_BODY *reply) { (static_cast<T *>(o)->*Method)(id, reply); },
                object};
    } else {
        return {[](void *o, const RequestId &, MODBUS_BODY *reply) { (static_cast<T *>(o)->*Method)(0, reply); },
                object};
    }
}

// Binds a member function into an exception slot: `void T::F(const RequestId &, uint32_t exceptionCode,
// uint32_t functionCode, uint32_t startRegister)`, or the same without the identity.
template <auto Method, class T>
RequestErrorHandler SessionError(T *object)
{
    if constexpr (std::is_invocable_v<decltype(Method), T *, const RequestId &, uint32_t, uint32_t, uint32_t>) {
        return {[](void *o, const RequestId &id, uint32_t e, uint32_t f, uint32_t s) {
                    (static_cast<T *>(o)->*Method)(id, e, f, s);
                },
                object};
    } else {
        return {[](void *o, const RequestId &, uint32_t e, uint32_t f, uint32_t s) {
                    (static_cast<T *>(o)->*Method)(e, f, s);
                },
                object};
    }
}

class ConverterSession : public QObject {
    Q_OBJECT
public:
    // The link must outlive every request handed over, or be destroyed first (then nothing is
    // called any more).
    explicit ConverterSession(TFastModbus *link, QObject *parent = nullptr);
    ~ConverterSession() override;

    TFastModbus *Link() const { return link_; }

    // Hands `record` to the link as request `id`. The record's handler slots and Tag are the
    // session's afterwards; everything else is the caller's, as prepared.
    void Exchange(MODBUS_STACK &record, const RequestHandlers &handlers, const RequestId &id);
    // A read (function 3) or a write (function 16) to `slave`, prepared in the session's own
    // record. False, and nothing handed over, for a count no request can carry (1..125 registers
    // read, 1..123 written).
    bool Read(const RequestId &id, uint8_t slave, uint16_t start, int count, const RequestHandlers &handlers);
    bool Write(const RequestId &id, uint8_t slave, uint16_t start, std::span<const uint16_t> values,
               const RequestHandlers &handlers);

    // The slave address (RTU) or unit id (TCP) the converter is asked at, taken anew for every
    // request below, so that a change of link or address applies at once. Unset: 254.
    void SetSlaveRule(std::function<uint8_t()> rule) { slaveRule_ = std::move(rule); }
    uint8_t Slave() const { return slaveRule_ ? slaveRule_() : uint8_t(254); }
    // The same requests to the converter at Slave(); WriteBytes sends `count` registers straight
    // from `bytes` (2 * count bytes, wire order).
    bool Read(const RequestId &id, uint16_t start, int count, const RequestHandlers &handlers = {})
    {
        return Read(id, Slave(), start, count, handlers);
    }
    bool Write(const RequestId &id, uint16_t start, std::span<const uint16_t> values,
               const RequestHandlers &handlers = {})
    {
        return Write(id, Slave(), start, values, handlers);
    }
    bool Write(const RequestId &id, uint16_t start, std::initializer_list<uint16_t> values,
               const RequestHandlers &handlers = {})
    {
        return Write(id, Slave(), start, std::span<const uint16_t>(values.begin(), values.size()), handlers);
    }
    bool WriteBytes(const RequestId &id, uint16_t start, const uint8_t *bytes, int count,
                    const RequestHandlers &handlers = {});
    // Read-only: a write of any kind is never handed to the link; it ends refused with
    // ReadOnlyRefusal as its exception code (from the event loop, as any ending).
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool ReadOnly() const { return readOnly_; }
    // Above any code a converter can answer with (one byte).
    static constexpr uint32_t ReadOnlyRefusal = 0x100;
    // Functions that only read (1..4); any other changes something.
    static bool ReadsOnly(uint8_t function) { return function >= 1 && function <= 4; }
    // Requests handed over so far (a poll tells by it whether it asked for anything).
    quint64 HandedOver() const { return handedOver_; }

    // Requests handed over that have not ended yet (those given up included), of one owner or all.
    int InFlight(RequestOwner owner) const;
    int InFlight() const { return inFlightTotal_; }
    // Those of one run of an owner (a read-back's generation, a values cycle).
    int InFlight(RequestOwner owner, uint32_t run) const;
    // The requests of `owner` still on their way end without their handlers being called (the
    // link still carries them). Returns how many.
    int GiveUp(RequestOwner owner);
    int GiveUp(RequestOwner owner, uint32_t run);
    // The wire tag the last request handed over carries (0 before the first).
    uint32_t LastTag() const { return lastTag_; }
    // The identity of the request in flight under a wire tag (the link's events name the tag), or
    // null when none is.
    const RequestId *IdentityOf(uint32_t tag) const;

    static constexpr int MaxReadCount = 125;
    static constexpr int MaxWriteCount = 123;

private:
    struct Slot;
    struct Table;
    Slot *TakeSlot();
    static void ReleaseSlot(Slot *slot);
    template <class Call>
    static void End(Slot *slot, Call &&call);
    static void Replied(void *slot, uint32_t, MODBUS_BODY *reply);
    static void NotReplied(void *slot, uint32_t, MODBUS_BODY *reply);
    static void Refused(void *slot, uint32_t exceptionCode, uint32_t functionCode, uint32_t startRegister);

    QPointer<TFastModbus> link_;
    Table *table_;
    // The slots of the latest tags, by the tag's low bits: most look-ups by tag need no search.
    static constexpr uint32_t RecentSlots = 256;
    std::array<Slot *, RecentSlots> recent_{};
    uint32_t nextTag_ = 1;
    uint32_t lastTag_ = 0;
    int inFlightTotal_ = 0;
    std::array<int, size_t(RequestOwner::Count)> inFlight_{};
    MODBUS_STACK record_{};
    std::function<uint8_t()> slaveRule_;
    quint64 handedOver_ = 0;
    bool readOnly_ = false;
};
