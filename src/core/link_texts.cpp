/*
 * Turns link failures and Modbus exception codes into translatable operator messages, and formats
 * a serial line's settings. Every message goes through QCoreApplication::translate, with the
 * context LinkTexts for link failures and ModbusPdu for exception codes, so translations are
 * looked up per context. Each function is a plain switch with no shared state.
 */
#include "core/link_texts.h"

#include <QCoreApplication>

QString SocketErrorWords(int code)
{
    // A code with no case here falls through to the generic network-error message after the
    // switch. That includes Base plus a Qt socket error, such as Unknown (9999).
    switch (code) {
    case SocketErrorNumber::Refused:
        return QCoreApplication::translate("LinkTexts", "ryšys atmestas");
    case SocketErrorNumber::TimedOut:
        return QCoreApplication::translate("LinkTexts", "adresas neatsako");
    case SocketErrorNumber::HostUnreachable:
        return QCoreApplication::translate("LinkTexts", "mazgas nepasiekiamas");
    case SocketErrorNumber::NetworkUnreachable:
        return QCoreApplication::translate("LinkTexts", "tinklas nepasiekiamas");
    case SocketErrorNumber::ConnectionReset:
        return QCoreApplication::translate("LinkTexts", "ryšį nutraukė kita pusė");
    case SocketErrorNumber::HostNotFound:
        return QCoreApplication::translate("LinkTexts", "mazgas nerastas");
    // Each number in IsTls's range, 12000 to 12006, has its own case naming what the operator can
    // check.
    case SocketErrorNumber::TlsHandshake:
        return QCoreApplication::translate("LinkTexts", "TLS ryšio užmegzti nepavyko (ar keitiklis laukia TLS ryšio šiuo prievadu?)");
    case SocketErrorNumber::TlsUntrusted:
        return QCoreApplication::translate("LinkTexts", "keitiklio sertifikatas nepasirašytas nurodytos CA (neteisinga CA?)");
    case SocketErrorNumber::TlsExpired:
        return QCoreApplication::translate("LinkTexts", "keitiklio sertifikato galiojimas baigėsi arba dar neprasidėjo");
    case SocketErrorNumber::TlsNoClientCertificate:
        return QCoreApplication::translate("LinkTexts", "keitiklis reikalauja kliento sertifikato, o jis nenurodytas");
    case SocketErrorNumber::TlsClientRejected:
        return QCoreApplication::translate("LinkTexts", "keitiklis nepripažįsta mūsų sertifikato (kita CA?)");
    case SocketErrorNumber::TlsClientExpired:
        return QCoreApplication::translate("LinkTexts", "keitiklis atmetė mūsų sertifikatą: jo galiojimas baigėsi");
    case SocketErrorNumber::TlsFiles:
        return QCoreApplication::translate("LinkTexts", "TLS failų (CA, sertifikato ar rakto) nepavyko panaudoti");
    default:
        break;
    }
    return QCoreApplication::translate("LinkTexts", "tinklo klaida");
}

QString OpenFailureWords(OpenFailure failure)
{
    // None and Other share the generic message, as does any value outside the enum, through the
    // return after the switch.
    switch (failure) {
    case OpenFailure::NoSuchDevice:
        return QCoreApplication::translate("LinkTexts", "tokio prievado nėra");
    case OpenFailure::PermissionDenied:
        return QCoreApplication::translate("LinkTexts", "nėra teisės jį atidaryti");
    case OpenFailure::Busy:
        return QCoreApplication::translate("LinkTexts", "jį naudoja kita programa");
    case OpenFailure::Other:
    case OpenFailure::None:
        break;
    }
    return QCoreApplication::translate("LinkTexts", "jo atidaryti nepavyko");
}

QString SerialLineText(int baudRate, SerialParity parity)
{
    // Any parity other than Even or Odd is shown as N.
    const char p = parity == SerialParity::Even ? 'E' : parity == SerialParity::Odd ? 'O' : 'N';
    // Data bits and stop bits are fixed at 8 and 1, e.g. 19200 with Even parity gives "19200 8E1".
    return QStringLiteral("%1 8%2%3").arg(baudRate).arg(QLatin1Char(p)).arg(1);
}

QString ModbusExceptionText(uint32_t code)
{
    // Cases 1 to 6, 8, 10 and 11 put their code in parentheses after the words; any other value
    // reaches the default, which shows the raw code through %1.
    switch (code) {
    case 1:
        return QCoreApplication::translate("ModbusPdu", "neleistina funkcija (1)");
    case 2:
        return QCoreApplication::translate("ModbusPdu", "neleistinas registro adresas (2)");
    case 3:
        return QCoreApplication::translate("ModbusPdu", "neleistina reikšmė (3)");
    case 4:
        return QCoreApplication::translate("ModbusPdu", "įrenginio klaida (4)");
    case 5:
        return QCoreApplication::translate("ModbusPdu", "užklausa priimta, vykdoma (5)");
    case 6:
        return QCoreApplication::translate("ModbusPdu", "įrenginys užimtas (6)");
    case 8:
        return QCoreApplication::translate("ModbusPdu", "atminties pariteto klaida (8)");
    case 10:
        return QCoreApplication::translate("ModbusPdu", "šliuzo kelias nepasiekiamas (10)");
    case 11:
        return QCoreApplication::translate("ModbusPdu", "įrenginys už šliuzo neatsako (11)");
    // 0x100 lies outside the single byte a Modbus exception code occupies, so it cannot be
    // mistaken for one the converter sends.
    case 0x100:
        // Not the converter's: the tool is read-only and sent nothing.
        return QCoreApplication::translate("ModbusPdu", "neišsiųsta: įrankis veikia tik skaitymo režimu");
    default:
        return QCoreApplication::translate("ModbusPdu", "išimtis %1").arg(code);
    }
}
