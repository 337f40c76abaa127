#pragma once
// A backend in front of another that does to writes (function 16) what a converter may do to
// them: refuse them with an exception, answer them and keep nothing, or let them through; and that
// tells the test after each write it let through (to unplug the adapter after the K-th, say).

#include "model/modbus_backend.h"

#include <QHash>
#include <cstdint>
#include <functional>

class WriteFilterBackend : public ModbusBackend {
public:
    explicit WriteFilterBackend(ModbusBackend *inner) : inner_(inner) {}

    // Every write refused with this exception code (0: none).
    void RefuseEveryWrite(uint8_t code) { refuseAll_ = code; }
    // Writes starting at `start` are answered but not kept.
    void ForgetWritesAt(uint16_t start) { forget_.insert(start, true); }
    // Called with the number of writes let through so far, after each.
    std::function<void(int)> afterWrite;
    int Writes() const { return writes_; }

    BackendReply Process(uint8_t unit, const QByteArray &pdu) override
    {
        if (pdu.size() < 6 || uint8_t(pdu.at(0)) != 16)
            return inner_->Process(unit, pdu);
        const uint16_t start = uint16_t(uint8_t(pdu[1]) << 8 | uint8_t(pdu[2]));
        BackendReply reply;
        if (refuseAll_ != 0) {
            reply.pdu = QByteArray::fromRawData("\x90", 1) + QByteArray(1, char(refuseAll_));
            return reply;
        }
        if (forget_.contains(start))
            reply.pdu = pdu.left(5);
        else
            reply = inner_->Process(unit, pdu);
        ++writes_;
        if (afterWrite)
            afterWrite(writes_);
        return reply;
    }

private:
    ModbusBackend *inner_;
    uint8_t refuseAll_ = 0;
    QHash<uint16_t, bool> forget_;
    int writes_ = 0;
};
