#pragma once
// A backend in front of another that leaves requests unanswered, as a lossy line loses them:
// every Nth request, and the next one at a register the test names.

#include "model/modbus_backend.h"

#include <QSet>
#include <cstdint>

class LossyBackend : public ModbusBackend {
public:
    explicit LossyBackend(ModbusBackend *inner, int every = 0) : inner_(inner), every_(every) {}

    void SetInner(ModbusBackend *inner) { inner_ = inner; }
    void SilenceNextAt(uint16_t start) { silenceAt_.insert(start); }
    int Lost() const { return lost_; }

    BackendReply Process(uint8_t unit, const QByteArray &requestPdu) override
    {
        const uint16_t start = requestPdu.size() >= 3
            ? uint16_t(uint8_t(requestPdu[1]) << 8 | uint8_t(requestPdu[2]))
            : uint16_t(0);
        ++seen_;
        if (silenceAt_.remove(start) || (every_ > 0 && seen_ % every_ == 0)) {
            ++lost_;
            return BackendReply{true, {}};
        }
        return inner_->Process(unit, requestPdu);
    }

private:
    ModbusBackend *inner_;
    int every_;
    int seen_ = 0;
    int lost_ = 0;
    QSet<uint16_t> silenceAt_;
};
