// Connection control: choosing RTU or TCP/IP, the COM port or the IP address, connecting, and
// showing the operator the state of the link.

#include "app/main_window.h"
#include "widgets/mask_edit.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"

#include <QGroupBox>
#include <QPushButton>

namespace {

// COM item index -> component port number; an index outside the table takes COM1.
TComPortNumber ComPortFor(int comIndex)
{
    static constexpr TComPortNumber table[4] = {pnCOM1, pnCOM2, pnCOM3, pnCOM4};
    return (comIndex >= 0 && comIndex < 4) ? table[comIndex] : pnCOM1;
}

// What a TCP error number means, for the line under the box's main text.
QString TcpErrorExplanation(int code, const QString &address, uint16_t port)
{
    const QString where = QStringLiteral("%1:%2").arg(address).arg(port);
    switch (code) {
    case SocketErrorNumber::Refused:
        return QStringLiteral("Jungtis atmesta: adresu %1 niekas nelaukia ryšio.").arg(where);
    case SocketErrorNumber::TimedOut:
        return QStringLiteral("Adresas %1 neatsako (baigėsi laukimo laikas).").arg(where);
    case SocketErrorNumber::HostUnreachable:
        return QStringLiteral("Mazgas %1 nepasiekiamas.").arg(address);
    case SocketErrorNumber::NetworkUnreachable:
        return QStringLiteral("Tinklas iki %1 nepasiekiamas.").arg(address);
    case SocketErrorNumber::ConnectionReset:
        return QStringLiteral("Ryšį su %1 nutraukė kita pusė.").arg(where);
    case SocketErrorNumber::HostNotFound:
        return QStringLiteral("Mazgas %1 nerastas.").arg(address);
    default:
        return QString();
    }
}

} // namespace

void TForm1::ApplySettings()
{
    Interfeisas_rb->SetItemIndex(Settings.ComIndex);
    EdJutiklioAdresas->SetValue(Settings.Address);
    MobdusTipoRb->SetItemIndex(Settings.LinkType == mtTCPIP ? 1 : 0);
    TMaskEdit *fields[4] = {KompiuterioIP1, KompiuterioIP2, KompiuterioIP3, KompiuterioIP4};
    for (int i = 0; i < 4; ++i)
        fields[i]->SetText(QString::number(Settings.Ip[i]));
    // The IP group and the COM port group share the foot of the right-hand column.
    GrIPNumeris->setVisible(Settings.LinkType == mtTCPIP);
    Interfeisas_rb->setVisible(Settings.LinkType == mtRTU);
}

void TForm1::ReadIpFields()
{
    TMaskEdit *fields[4] = {KompiuterioIP1, KompiuterioIP2, KompiuterioIP3, KompiuterioIP4};
    for (int i = 0; i < 4; ++i)
        Settings.Ip[i] = static_cast<uint8_t>(StrToInt(fields[i]->Text().trimmed()) & 0xFF);
    Settings.IpText = IpToText(Settings.Ip);
}

void TForm1::SetUpLink()
{
    // Also ends a TCP connection attempt still under way, so that it cannot report in later
    // on a link that has been changed.
    MB->Disconnect();
    MB->SetModbusType(Settings.LinkType == mtTCPIP ? mtTCPIP : mtRTU);
    Settings.Address = static_cast<int16_t>(EdJutiklioAdresas->Value());
    ReadIpFields();
    if (Settings.LinkType == mtRTU) {
        MB->SetComPort(ComPortFor(Settings.ComIndex));
        if (!MB->Connect())
            ShowPortError(Settings.ComIndex, QString());
        MB->SetTimeOut(LinkTimeouts::Rtu);
    } else {
        MB->SetTimeOut(LinkTimeouts::Tcp);
        MB->SetTCPPort(Settings.TcpPort);
        MB->SetIP(Settings.IpText);
        ConnectBt->setText(QStringLiteral("Sujungti"));
        ConnectBt->setVisible(true);
    }
}

void TForm1::ShowPortError(int comIndex, const QString &reason)
{
    QString why = reason;
    if (why.isEmpty()) {
        const QString device = (comIndex >= 0 && comIndex < 4) ? Settings.SerialDevices[comIndex] : QString();
        switch (MB->LastOpenFailure()) {
        case OpenFailure::NoSuchDevice:
            why = QStringLiteral("Prievado %1 nėra.").arg(device);
            break;
        case OpenFailure::PermissionDenied:
            why = QStringLiteral("Nėra teisės atidaryti %1.").arg(device);
#ifdef Q_OS_LINUX
            why += QStringLiteral(" Naudotojas turi priklausyti grupei „dialout“"
                                  " (sudo usermod -aG dialout $USER, po to prisijungti iš naujo).");
#endif
            break;
        case OpenFailure::Busy:
            why = QStringLiteral("Prievadą %1 jau naudoja kita programa.").arg(device);
            break;
        case OpenFailure::Other:
        case OpenFailure::None:
            why = MB->LastOpenError();
            break;
        }
    }
    ShowError(QStringLiteral("Blogas portas COM") + QString::number(comIndex + 1), why);
}

void TForm1::Pakeistas_COMM(QObject *)
{
    if (Updating)
        return;
    Settings.ComIndex = static_cast<int16_t>(Interfeisas_rb->ItemIndex());
    // The choice reaches the file before the port is tried, even if it then fails to open.
    SaveSettingsReporting();
    MB->Disconnect();
    MB->SetComPort(ComPortFor(Settings.ComIndex));
    if (!MB->Connect())
        ShowPortError(Settings.ComIndex, QString());
}

void TForm1::PakeistasRysioTipas(QObject *)
{
    if (Updating)
        return;
    Settings.LinkType = MobdusTipoRb->ItemIndex() != 0 ? mtTCPIP : mtRTU;
    GrIPNumeris->setVisible(Settings.LinkType == mtTCPIP);
    Interfeisas_rb->setVisible(Settings.LinkType == mtRTU);
    SetUpLink();
}

void TForm1::ValdytiSujungima(QObject *)
{
    if (MB->Connected()) {
        MB->Disconnect();
        ConnectBt->setText(QStringLiteral("Sujungti"));
        return;
    }
    ReadIpFields();
    SaveSettingsReporting();
    ConnectBt->setVisible(false);
    MB->SetTCPPort(Settings.TcpPort);
    MB->SetIP(Settings.IpText);
    MB->Connect();
}

void TForm1::TCP_IP_Sujungta(uint32_t, uint32_t)
{
    NuskaitytiKonfiguracija();
    ConnectBt->setText(QStringLiteral("Atjungti"));
    ConnectBt->setVisible(true);
}

void TForm1::TCP_IP_Nesujungta(uint32_t, uint32_t, int32_t ErrorCode)
{
    ConnectBt->setText(QStringLiteral("Sujungti"));
    ConnectBt->setVisible(true);
    MB->Disconnect();
    // With the link closed no answer can bring the pages back, and the operator needs the
    // connect button on them.
    ShowPages(true);
    ShowError(QStringLiteral("Negalimas sujungimas su ") + MB->ClientIP + QStringLiteral("  Klaida ")
                  + QString::number(ErrorCode),
              TcpErrorExplanation(ErrorCode, MB->ClientIP, MB->TCPPort()));
}

void TForm1::MBTimeOut(uint32_t, uint32_t)
{
    ShowPages(false);
}

void TForm1::MBReceived(uint32_t, uint32_t)
{
    ShowPages(true);
}
