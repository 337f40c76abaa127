#pragma once
// The serial ports present on this computer, for the operator to map onto a COM item.

#include <QList>
#include <QString>
#include <array>

struct SerialPortChoice {
    QString path;          // what the tool opens: the stable /dev/serial/by-id name where there is one
    QString device;        // the device it stands for (/dev/ttyUSB0, COM5)
    QString description;   // adapter description, maker and serial number, as far as known
    bool usb = false;      // a USB adapter (listed before built-in ports)
};

// Every serial port present: USB adapters first, then the built-in ports. On Linux each device
// that has a name under `byIdDirectory` (normally /dev/serial/by-id) is offered under that name,
// which stays the same whichever USB socket the adapter is plugged into.
QString DefaultByIdDirectory();
QList<SerialPortChoice> SerialPortChoices(const QString &byIdDirectory = DefaultByIdDirectory());
// The devices behind COM1..COM4 when the settings name none: on Linux the USB adapters present,
// in the order above, then the built-in ports /dev/ttyS0.. ; elsewhere COM1..COM4.
std::array<QString, 4> SuggestedSerialDevices(const QList<SerialPortChoice> &choices);
