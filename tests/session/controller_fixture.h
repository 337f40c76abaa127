#pragma once
// What the controllers' tests share: the simulated converter's model (or a register map the test
// fills) on the in-process line, the link, the session and the converter's data, set up afresh
// for each test function.

#include "model/converter_model.h"
#include "session/converter_data.h"
#include "session/converter_session.h"
#include "support/inprocess_transport.h"
#include "support/register_map_backend.h"
#include "support/request_expectations.h"

#include <QtTest>
#include <memory>

struct ControllerFixture {
    ManualSimClock clock{QDateTime(QDate(2024, 6, 15), QTime(12, 0), Qt::LocalTime)};
    std::unique_ptr<ConverterModel> converter;
    RegisterMapBackend registers;
    std::unique_ptr<InProcessLine> line;
    std::unique_ptr<TFastModbus> mb;
    std::unique_ptr<ConverterSession> session;
    ConverterData data;

    explicit ControllerFixture(const ConverterConfig &config = {})
    {
        converter = std::make_unique<ConverterModel>(config, &clock);
        line = std::make_unique<InProcessLine>(converter.get());
        line->SetImmediateTimeout(true);
        mb = std::make_unique<TFastModbus>();
        mb->SetTransportFactory(InProcessTransport::Factory(line.get()));
        mb->SetTimeOut(100);
        mb->SetComPort(pnCOM1);
        if (!mb->Connect())
            qFatal("the in-process link did not open");
        session = std::make_unique<ConverterSession>(mb.get());
    }

    ~ControllerFixture()
    {
        session.reset();
        mb.reset();
        line.reset();
    }

    // The register map answers instead of the model.
    void UseRegisters() { line->SetBackend(&registers); }

    // True once nothing is queued or in flight any more (within 3 s).
    [[nodiscard]] bool WaitIdle()
    {
        return QTest::qWaitFor([this] { return mb->PendingCount() == 0 && session->InFlight() == 0; }, 3000);
    }

    // A register as the converter holds it (the model, read as a function-3 read would).
    uint16_t ModelRegister(uint16_t reg) { return converter->Register(reg).value_or(0); }
};
