#pragma once
// What went wrong on a link, in the operator's words: a socket error by its number, a serial port
// that will not open. The window's boxes and status line and
// mv3ctl's messages say the same things.

#include "core/link_params.h"

#include <QString>
#include <cstdint>

// "ryšys atmestas" for SocketErrorNumber::Refused, and so on, in a few words; an error without
// words of its own is said as a network error.
QString SocketErrorWords(int code);
// Why a serial port did not open, in a few words ("tokio prievado nėra").
QString OpenFailureWords(OpenFailure failure);
// "9600 8N1": a serial line's speed, data bits, parity and stop bits.
QString SerialLineText(int baudRate, SerialParity parity);
// What a Modbus exception code means, for the operator ("neleistinas registro adresas (2)").
QString ModbusExceptionText(uint32_t code);
