// The converter's clock on the configuration page.

#include "app/main_window.h"
#include "config/device_time.h"
#include "link/big_endian.h"

#include <QLabel>

void TForm1::NuskaitytiLaika()
{
    BeginRequest(3, 75, 2);
    ModbusStack.OnReply = ReplyHandler<&TForm1::PriimtasLaikas>(this);
    ModbusStack.OnError = NoErrorHandler;
    MB->Exchange(ModbusStack);
}

void TForm1::PriimtasLaikas(uint32_t, MODBUS_BODY *Reply)
{
    TxLaikas->setText(FormatWallClock(DeviceTimeToDateTime(ReadLongBE(Reply->Data))));
}

void TForm1::NustatytiLaika(QObject *)
{
    // The computer's local wall-clock time as it stands, without any daylight-saving correction.
    const uint32_t now = DateTimeToDeviceTime(CurrentWallClock());
    BeginRequest(16, 75, 2);
    ModbusStack.ByteCount = 4;
    WriteLongBE(now, ModbusStack.Data);
    ModbusStack.OnReply = NoReplyHandler;
    ModbusStack.OnNoReply = NoReplyHandler;
    ModbusStack.OnError = NoErrorHandler;
    MB->Exchange(ModbusStack);
}
