#include "link/transport.h"

#include "link/rtu_tcp_transport.h"
#include "link/serial_transport.h"
#include "link/tcp_transport.h"

#include <QTimer>

void ModbusTransport::Later(std::function<void()> action, int delayMs)
{
    QTimer::singleShot(delayMs, this, [this, generation = generation_, action = std::move(action)] {
        if (generation == generation_)
            action();
    });
}

void ModbusTransport::FinishLater(const TransportResult &result, int delayMs)
{
    Later([this, result] { ReportEnd(result); }, delayMs);
}

void ModbusTransport::FailLater(const QString &detail)
{
    FinishLater({TransportResult::Failed, {}, detail});
}

std::unique_ptr<ModbusTransport> MakeLinkTransport(const LinkParams &params)
{
    if (params.type == mtRTU)
        return std::make_unique<RtuSerialTransport>(params);
    if (params.type == mtRTUTCP)
        return std::make_unique<RtuTcpTransport>(params);
    return std::make_unique<TcpSocketTransport>(params);
}
