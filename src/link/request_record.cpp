// Preparing the window's request record.

#include "app/main_window.h"

void TForm1::BeginRequest(uint8_t function, uint16_t start, uint8_t count)
{
    // Taken anew for every request, so a change of link type or address applies at once.
    ModbusStack.SlaveAddress = SlaveAddressFor(Settings.LinkType, Settings.Address);
    ModbusStack.FunctionCode = function;
    ModbusStack.OnNoReply = NoReplyHandler;
    ModbusStack.StartRegister = start;
    ModbusStack.RegisterCount = count;
}
