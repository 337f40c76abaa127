#pragma once
// The options that name one converter on mv3ctl's command line:
//   --tcp HOST[:PORT] | --rtu-tcp HOST[:PORT] | --serial DEVICE   [--unit N] [--slave N]
//   [--baud N] [--parity none|even|odd] [--config FILE] [--timeout MS]
//   [--tls [--ca FILE] [--cert FILE --key FILE]]   (Modbus TCP over TLS, port 802 unless given)
// What is not given comes from the window's settings file (konfig.ini: the unit id as the window
// uses it, the serial line of [SERIAL]), else the window's defaults.

#include "core/settings.h"
#include "ctl/inventory.h"
#include "session/converter_link_settings.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>

class QCommandLineParser;

// One converter's link as the command line and an inventory name it.
using ConverterLinkOptions = ConverterLinkSettings;

struct LinkOptionSet {
    QCommandLineOption tcp, serial, unit, baud, parity, config, timeout, rtuTcp, slave, tls, ca, cert, key;
    LinkOptionSet();
    QList<QCommandLineOption> All() const
    {
        return {tcp, rtuTcp, serial, unit, slave, baud, parity, config, timeout, tls, ca, cert, key};
    }
};

// The settings file named by --config (false when it cannot be read), or the window's own (its
// defaults when there is none).
bool LinkSettings(const QCommandLineParser &parser, const LinkOptionSet &set, TSettings *settings, QString *error);

// The options but the link itself: the unit id, the serial line and the time-out. `needLink`:
// --tcp, --rtu-tcp or --serial must be given (one converter), else neither may be (an inventory names them).
bool ReadLinkOptions(const QCommandLineParser &parser, const LinkOptionSet &set, const TSettings &settings,
                     bool needLink, ConverterLinkOptions *options, QString *error);

// One inventory entry's link over the defaults the command line gave.
ConverterLinkOptions LinkOptionsFor(const InventoryEntry &entry, const ConverterLinkOptions &defaults);
