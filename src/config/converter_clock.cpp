// The converter's clock on the configuration page.

#include "app/main_window.h"
#include "config/converter_registers.h"
#include "config/device_time.h"
#include "link/big_endian.h"

#include <QLabel>

void TForm1::NuskaitytiLaika()
{
    ReadRegisters(RegLaikas, 2, {.OnReply = ReplyHandler<&TForm1::PriimtasLaikas>(this)});
}

void TForm1::PriimtasLaikas(uint32_t, MODBUS_BODY *Reply)
{
    TxLaikas->setText(FormatWallClock(DeviceTimeToDateTime(ReadLongBE(Reply->Data))));
}

void TForm1::NustatytiLaika(QObject *)
{
    // The computer's local wall-clock time as it stands, without any daylight-saving correction.
    const uint32_t now = DateTimeToDeviceTime(CurrentWallClock());
    // High word first, as every 32-bit value of the converter; nothing is read back.
    WriteRegisters(RegLaikas, {static_cast<uint16_t>(now >> 16), static_cast<uint16_t>(now & 0xFFFF)});
}
