/*
 * Carries each request through a pooled slot: Exchange takes a slot, gives it a tag, puts the
 * session's static handlers into the record and hands it to the link, or ends it later from the
 * event loop when read-only mode forbids it or the link is gone. When a request ends, Replied,
 * NotReplied or Refused gets the slot pointer, and End frees the slot before calling the caller's
 * handler. Read, Write and WriteBytes fill the one shared record_ and then call Exchange. The
 * Table can outlive the session, and the last ending then deletes it.
 */
#include "session/converter_session.h"

#include "core/big_endian.h"

#include <QTimer>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

// One request's state. `table` lets the static handlers reach the counters without the session.
// `givenUp` keeps the caller's handler from being called.
struct ConverterSession::Slot {
    Table *table = nullptr;
    Slot *nextFree = nullptr;
    uint32_t tag = 0;
    bool inUse = false;
    bool givenUp = false;
    RequestId id;
    RequestHandlers handlers;
};

// Outlives the session while the link still carries requests of it: their ends then only free
// their slots, and the last one frees the table.
struct ConverterSession::Table {
    static constexpr int BlockSize = 64;
    ConverterSession *session = nullptr;
    std::vector<std::unique_ptr<Slot[]>> blocks;
    Slot *free = nullptr;
    int inUse = 0;

    void Grow()
    {
        auto block = std::make_unique<Slot[]>(BlockSize);
        // Walking down from the last slot leaves `free` at block[0], so slots are handed out in
        // address order. Any older free list hangs after block[63].
        for (int i = BlockSize - 1; i >= 0; --i) {
            block[i].table = this;
            block[i].nextFree = free;
            free = &block[i];
        }
        // Only the block pointers move when the vector grows, so slot addresses the link holds
        // stay valid.
        blocks.push_back(std::move(block));
    }

    template <class F>
    void ForEachInUse(F &&f)
    {
        for (auto &block : blocks) {
            for (int i = 0; i < BlockSize; ++i) {
                if (block[i].inUse)
                    f(block[i]);
            }
        }
    }
};

ConverterSession::ConverterSession(TFastModbus *link, QObject *parent)
    : QObject(parent), link_(link), table_(new Table)
{
    table_->session = this;
    table_->Grow();
}

ConverterSession::~ConverterSession()
{
    // A link that may still end requests of ours calls into the table: it stays until they have.
    if (table_->inUse > 0 && link_) {
        table_->session = nullptr;
        return;
    }
    delete table_;
}

ConverterSession::Slot *ConverterSession::TakeSlot()
{
    if (!table_->free)
        table_->Grow();
    Slot *slot = table_->free;
    table_->free = slot->nextFree;
    slot->nextFree = nullptr;
    slot->inUse = true;
    slot->givenUp = false;
    ++table_->inUse;
    return slot;
}

void ConverterSession::ReleaseSlot(Slot *slot)
{
    Table *table = slot->table;
    slot->inUse = false;
    slot->nextFree = table->free;
    table->free = slot;
    --table->inUse;
    // While the session lives it owns the counters. Once it is gone, the ending that brings inUse
    // to 0 deletes the table and every block with it.
    if (ConverterSession *session = table->session) {
        --session->inFlightTotal_;
        --session->inFlight_[size_t(slot->id.owner)];
    } else if (table->inUse == 0) {
        delete table;
    }
}

template <class Call>
void ConverterSession::End(Slot *slot, Call &&call)
{
    // Freed before the handler runs: the handler may hand over new requests (and throw).
    const bool deliver = slot->table->session != nullptr && !slot->givenUp;
    const RequestId id = slot->id;
    const RequestHandlers handlers = slot->handlers;
    ReleaseSlot(slot);
    if (deliver)
        call(id, handlers);
}

void ConverterSession::Replied(void *slot, uint32_t, MODBUS_BODY *reply)
{
    End(static_cast<Slot *>(slot),
        [reply](const RequestId &id, const RequestHandlers &h) { h.OnReply(id, reply); });
}

void ConverterSession::NotReplied(void *slot, uint32_t, MODBUS_BODY *reply)
{
    End(static_cast<Slot *>(slot),
        [reply](const RequestId &id, const RequestHandlers &h) { h.OnNoReply(id, reply); });
}

void ConverterSession::Refused(void *slot, uint32_t exceptionCode, uint32_t functionCode, uint32_t startRegister)
{
    End(static_cast<Slot *>(slot), [&](const RequestId &id, const RequestHandlers &h) {
        h.OnError(id, exceptionCode, functionCode, startRegister);
    });
}

void ConverterSession::Exchange(MODBUS_STACK &record, const RequestHandlers &handlers, const RequestId &id)
{
    Slot *slot = TakeSlot();
    // An owner at or beyond Count is replaced by a default identity rather than used as an index
    // into inFlight_.
    slot->id = id.owner < RequestOwner::Count ? id : RequestId{};
    slot->handlers = handlers;
    // Never 0, so that a record nobody tagged is never taken for one of ours.
    slot->tag = nextTag_;
    // After UINT32_MAX the counter goes back to 1, skipping 0.
    nextTag_ = nextTag_ == UINT32_MAX ? 1 : nextTag_ + 1;
    lastTag_ = slot->tag;
    // Tags 1 and 257 share entry 1. A hint that was overwritten only sends IdentityOf to its full
    // search.
    recent_[slot->tag % RecentSlots] = slot;
    ++inFlightTotal_;
    ++inFlight_[size_t(slot->id.owner)];
    ++handedOver_;

    // All three slots are ours whatever the caller named: every ending frees the slot.
    record.OnReply = TReplyHandler{&ConverterSession::Replied, slot};
    record.OnNoReply = TReplyHandler{&ConverterSession::NotReplied, slot};
    record.OnError = TErrorHandler{&ConverterSession::Refused, slot};
    record.Tag = slot->tag;
    if (readOnly_ && !ReadsOnly(record.FunctionCode)) {
        // The one gate every write passes: refused here, it never leaves the tool.
        const uint32_t function = record.FunctionCode;
        const uint32_t start = record.StartRegister;
        // The refusal comes after Exchange has returned, with ReadOnlyRefusal as the exception
        // code, so callers see it like any other ending.
        QTimer::singleShot(0, this, [slot, function, start] { Refused(slot, ReadOnlyRefusal, function, start); });
        return;
    }
    if (link_) {
        link_->Exchange(record);
        return;
    }
    // No link any more: it ends unanswered, as a closed link ends it, from the event loop.
    MODBUS_BODY body = record;
    // The lambda carries its own copy of the body, since the caller's record may be filled again
    // before it runs.
    QTimer::singleShot(0, this, [slot, body]() mutable { NotReplied(slot, 0, &body); });
}

bool ConverterSession::Read(const RequestId &id, uint8_t slave, uint16_t start, int count,
                            const RequestHandlers &handlers)
{
    if (count < 1 || count > MaxReadCount)
        return false;
    record_.SlaveAddress = slave;
    record_.FunctionCode = 3;
    record_.StartRegister = start;
    // The count fits in a byte because it is at most 125.
    record_.RegisterCount = uint8_t(count);
    record_.ByteCount = 0;
    Exchange(record_, handlers, id);
    return true;
}

bool ConverterSession::Write(const RequestId &id, uint8_t slave, uint16_t start, std::span<const uint16_t> values,
                             const RequestHandlers &handlers)
{
    if (values.empty() || values.size() > size_t(MaxWriteCount))
        return false;
    record_.SlaveAddress = slave;
    record_.FunctionCode = 16;
    record_.StartRegister = start;
    record_.RegisterCount = uint8_t(values.size());
    record_.ByteCount = uint8_t(2 * values.size());
    for (size_t i = 0; i < values.size(); ++i)
        WriteWordBE(values[i], record_.Data + 2 * i);
    Exchange(record_, handlers, id);
    return true;
}

bool ConverterSession::WriteBytes(const RequestId &id, uint16_t start, const uint8_t *bytes, int count,
                                  const RequestHandlers &handlers)
{
    if (count < 1 || count > MaxWriteCount)
        return false;
    record_.SlaveAddress = Slave();
    record_.FunctionCode = 16;
    record_.StartRegister = start;
    record_.RegisterCount = uint8_t(count);
    record_.ByteCount = uint8_t(2 * count);
    // The bytes are copied as given, already in wire order, with no byte swap.
    std::memcpy(record_.Data, bytes, size_t(2 * count));
    Exchange(record_, handlers, id);
    return true;
}

const RequestId *ConverterSession::IdentityOf(uint32_t tag) const
{
    if (tag == 0)
        return nullptr;
    const Slot *hint = recent_[tag % RecentSlots];
    // The hint may point at a slot that was freed or reused, so the slot must be in use and carry
    // this very tag.
    if (hint && hint->inUse && hint->tag == tag)
        return &hint->id;
    const RequestId *found = nullptr;
    // Otherwise every block is scanned. If no slot in use carries the tag, the result is null.
    table_->ForEachInUse([&](Slot &slot) {
        if (slot.tag == tag)
            found = &slot.id;
    });
    return found;
}

int ConverterSession::InFlight(RequestOwner owner) const
{
    return owner < RequestOwner::Count ? inFlight_[size_t(owner)] : 0;
}

int ConverterSession::InFlight(RequestOwner owner, uint32_t run) const
{
    int count = 0;
    // No count is kept per run, so each call scans every slot in use.
    table_->ForEachInUse([&](Slot &slot) {
        if (slot.id.owner == owner && slot.id.run == run)
            ++count;
    });
    return count;
}

int ConverterSession::GiveUp(RequestOwner owner)
{
    int given = 0;
    table_->ForEachInUse([&](Slot &slot) {
        // Slots are only marked, and they stay counted by InFlight until the link ends them. A
        // slot already given up is not counted again.
        if (slot.id.owner == owner && !slot.givenUp) {
            slot.givenUp = true;
            ++given;
        }
    });
    return given;
}

int ConverterSession::GiveUp(RequestOwner owner, uint32_t run)
{
    int given = 0;
    table_->ForEachInUse([&](Slot &slot) {
        if (slot.id.owner == owner && slot.id.run == run && !slot.givenUp) {
            slot.givenUp = true;
            ++given;
        }
    });
    return given;
}
