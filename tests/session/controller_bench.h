#pragma once
// A session on the in-process line to a converter in process (the simulated converter's model,
// or a plain register map), for the controllers' tests.

#include "link/fast_modbus.h"
#include "model/converter_model.h"
#include "session/converter_data.h"
#include "session/converter_session.h"
#include "support/inprocess_transport.h"
#include "support/register_map_backend.h"
#include "support/request_expectations.h"
#include "support/write_filter_backend.h"

#include <QtTest>
#include <memory>

struct ControllerBench {
    ManualSimClock clock{QDateTime(QDate(2024, 6, 15), QTime(12, 0), Qt::LocalTime)};
    std::unique_ptr<ConverterModel> converter;
    RegisterMapBackend registers;
    InProcessLine line;
    TFastModbus mb;
    ConverterSession session{&mb};
    ConverterData data;
    // The unit id asked over TCP/IP (the slave rule follows it); RTU asks 254.
    int unit = 1;
    bool tcp = false;

    // The model with `config` on the line (over TCP/IP answering only at its own address), or,
    // without one, the register map.
    explicit ControllerBench(std::optional<ConverterConfig> config = ConverterConfig{}, bool overTcp = false)
        : tcp(overTcp)
    {
        if (config) {
            converter = std::make_unique<ConverterModel>(*config, &clock);
            line.SetBackend(converter.get());
            unit = config->modbusAddress;
        } else {
            line.SetBackend(&registers);
        }
        line.SetImmediateTimeout(true);
        if (tcp && converter)
            line.SetTcpUnit([this] { return int(converter->ModbusAddress()); });
        mb.SetTransportFactory(InProcessTransport::Factory(&line));
        mb.SetTimeOut(100);
        if (tcp) {
            mb.SetModbusType(mtTCPIP);
            mb.SetIP(QStringLiteral("127.0.0.1"));
        } else {
            mb.SetComPort(pnCOM1);
        }
        session.SetSlaveRule([this] { return tcp ? uint8_t(unit) : uint8_t(254); });
    }

    // Writes pass through a filter that may refuse them or keep nothing of them.
    WriteFilterBackend &FilterWrites()
    {
        filter = std::make_unique<WriteFilterBackend>(converter ? static_cast<ModbusBackend *>(converter.get())
                                                                : &registers);
        line.SetBackend(filter.get());
        return *filter;
    }
    std::unique_ptr<WriteFilterBackend> filter;

    // The registers asked for since the log was last cleared, in order.
    QList<uint16_t> Starts() const
    {
        QList<uint16_t> starts;
        for (const LoggedRequest &entry : line.Log())
            starts << entry.request.start;
        return starts;
    }

    bool Open()
    {
        if (!mb.Connect())
            return false;
        QTest::qWait(0);
        return QTest::qWaitFor([this] { return mb.Connected(); }, 3000);
    }

    // The register map answers instead of the model.
    void UseRegisters() { line.SetBackend(&registers); }
    // A register as the converter holds it (the model, read as a function-3 read would).
    uint16_t ModelRegister(uint16_t reg) { return converter->Register(reg).value_or(0); }

    bool WaitIdle(int ms = 5000)
    {
        return QTest::qWaitFor([this] { return mb.PendingCount() == 0 && session.InFlight() == 0; }, ms);
    }
};
