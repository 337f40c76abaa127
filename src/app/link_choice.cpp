// The operator's choice of link: RTU or TCP/IP, the COM port, the IP address, the TCP port and
// unit id, and connecting. The link itself is the converter's; what the operator is told about
// it is ConnectionView's.

#include "app/connection_control.h"
#include "app/main_window.h"
#include "app/page_refresh.h"
#include "core/converter_registers.h"
#include "core/device_time.h"
#include "core/ip_address.h"
#include "widgets/mask_edit.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <utility>

ConverterLinkSettings TForm1::LinkOfSettings() const
{
    ConverterLinkSettings link;
    link.link = Settings.LinkType == mtTCPIP    ? LinkKind::Tcp
                : Settings.LinkType == mtRTUTCP ? LinkKind::RtuTcp
                                                : LinkKind::Serial;
    link.comIndex = std::clamp<int>(Settings.ComIndex, 0, 3);
    link.device = Settings.SerialDevices[size_t(link.comIndex)];
    link.baudRate = Settings.SerialBaudRate;
    link.parity = Settings.SerialLineParity;
    link.host = Settings.IpText;
    link.port = Settings.TcpPort;
    link.unit = EdTcpUnit ? int(EdTcpUnit->Value()) : Settings.Address & 0xFF;
    // [TLS] of the settings file: a Modbus TCP link is then secured, never plain.
    link.tls = Settings.Tls;
    link.tlsFiles = Settings.TlsFileNames;
    link.slave = Settings.RtuSlave;
    // The time-out set in the window, else the link type's own.
    link.replyTimeoutMs = Settings.ReplyTimeoutMs > 0 ? Settings.ReplyTimeoutMs
                          : link.OverSocket()         ? LinkTimeouts::Tcp
                                                      : LinkTimeouts::Rtu;
    return link;
}

void TForm1::ApplySettings()
{
    Interfeisas_rb->SetItemIndex(Settings.ComIndex);
    EdJutiklioAdresas->SetValue(Settings.Address);
    EdTcpUnit->SetValue(std::clamp<int>(Settings.Address, AddressRange.min, AddressRange.max));
    EdTcpPortas->SetValue(Settings.TcpPort);
    EdRtuAdresas->SetValue(Settings.RtuSlave);
    MobdusTipoRb->SetItemIndex(Settings.LinkType == mtTCPIP ? 1 : Settings.LinkType == mtRTUTCP ? 2 : 0);
    TMaskEdit *fields[4] = {KompiuterioIP1, KompiuterioIP2, KompiuterioIP3, KompiuterioIP4};
    for (int i = 0; i < 4; ++i)
        fields[i]->SetText(QString::number(Settings.Ip[i]));
    // A speed the list does not hold (from the file) is shown as it is.
    int speed = CbGreitis->findData(Settings.SerialBaudRate);
    if (speed < 0) {
        CbGreitis->addItem(QString::number(Settings.SerialBaudRate), Settings.SerialBaudRate);
        speed = CbGreitis->count() - 1;
    }
    CbGreitis->setCurrentIndex(speed);
    CbParitetas->setCurrentIndex(std::max(0, CbParitetas->findData(int(Settings.SerialLineParity))));
    EdLaukimas->SetValue(Settings.ReplyTimeoutMs > 0 ? Settings.ReplyTimeoutMs : LinkOfSettings().ReplyTimeoutMs());
    ShowLinkControls();
}

void TForm1::ShowLinkControls()
{
    // The IP group and the COM port group share the foot of the right-hand column.
    const bool socket = Settings.LinkType != mtRTU;
    GrIPNumeris->setVisible(socket);
    Interfeisas_rb->setVisible(!socket);
    BtPortai->setVisible(!socket);
    GrNuoseklusis->setVisible(!socket);
    const bool rtuTcp = Settings.LinkType == mtRTUTCP;
    EdTcpUnit->setVisible(!rtuTcp);
    EdRtuAdresas->setVisible(rtuTcp);
    LbTcpUnit->setText(rtuTcp ? tr("RTU adresas") : tr("Unit ID"));
}

void TForm1::PakeistaLinija()
{
    Settings.SerialBaudRate = CbGreitis->currentData().toInt();
    Settings.SerialLineParity = SerialParity(CbParitetas->currentData().toInt());
    const int timeout = int(EdLaukimas->Value());
    const int own = Settings.LinkType == mtRTU ? LinkTimeouts::Rtu : LinkTimeouts::Tcp;
    // The link type's own time-out stays unset (and follows the type) until another is picked.
    if (Settings.ReplyTimeoutMs > 0 || timeout != own)
        Settings.ReplyTimeoutMs = timeout;
    SaveSettingsReporting();
    if (Settings.LinkType != mtRTU) {
        // Over TCP the time-out applies from the next connection.
        return;
    }
    Keitiklis->SetLink(LinkOfSettings());
    Keitiklis->Open();
    Connection->Update();
}

bool TForm1::ReadIpFields()
{
    // Each field takes only 0..255, so nothing can wrap; an empty field leaves the record as it
    // was (the caller says so where TCP/IP needs the address).
    const std::optional<std::array<uint8_t, 4>> octets = OctetsFromFields(
        {KompiuterioIP1->Text(), KompiuterioIP2->Text(), KompiuterioIP3->Text(), KompiuterioIP4->Text()});
    if (!octets)
        return false;
    Settings.Ip = *octets;
    Settings.IpText = IpToText(Settings.Ip);
    return true;
}

bool TForm1::ReadIpFieldsChecked()
{
    if (ReadIpFields())
        return true;
    ShowError(tr("IP adresas nepilnas"),
              tr("Įveskite visus keturis keitiklio IP adreso skaičius (kiekvienas nuo 0 iki 255), "
                 "tada spauskite „Sujungti“."));
    return false;
}

void TForm1::SpreadIpText(int field, const QStringList &parts)
{
    TMaskEdit *fields[4] = {KompiuterioIP1, KompiuterioIP2, KompiuterioIP3, KompiuterioIP4};
    int at = field;
    for (const QString &part : parts) {
        if (at >= 4)
            break;
        // The first part stays in the field it was typed into; the others fill the fields after.
        if (at > field)
            fields[at]->SetText(part);
        ++at;
    }
    // A '.' typed after an octet (or a pasted address) moves on, as in any address entry.
    const int next = std::min(field + int(parts.size()) - 1, 3);
    if (next > field) {
        fields[next]->setFocus();
        fields[next]->selectAll();
    }
}

void TForm1::TakeLinkIntoSettings(const ConverterLinkSettings &link)
{
    Settings.LinkType = link.link == LinkKind::Tcp ? mtTCPIP : link.link == LinkKind::RtuTcp ? mtRTUTCP : mtRTU;
    if (link.OverSocket()) {
        Settings.IpText = link.host;
        Settings.ParseIpText();
        Settings.TcpPort = link.port;
        Settings.Address = static_cast<int16_t>(std::clamp(link.unit, 0, 255));
        Settings.RtuSlave = link.slave;
    } else {
        Settings.ComIndex = static_cast<int16_t>(std::clamp(link.comIndex, 0, 3));
        Settings.SerialDevices[size_t(Settings.ComIndex)] = link.device;
        Settings.SerialDeviceInFile[size_t(Settings.ComIndex)] = true;
        Settings.SerialBaudRate = link.baudRate;
        Settings.SerialLineParity = link.parity;
        Settings.RtuSlave = link.slave;
    }
    if (link.replyTimeoutMs > 0)
        Settings.ReplyTimeoutMs = link.replyTimeoutMs;
}

void TForm1::SetUpLink()
{
    if (borrowed_) {
        // The fleet's link as it is: opened if its turn had closed it, never set anew (that would
        // close it and forget what was read).
        if (!Keitiklis->IsOpen() && Keitiklis->Status().state != LinkState::Opening)
            Keitiklis->Open();
        const QString fleets = tr("Ryšį nustato keitiklių sąrašas (inventorius); čia jo keisti negalima.");
        for (QWidget *w : std::initializer_list<QWidget *>{MobdusTipoRb, Interfeisas_rb, BtPortai, GrIPNumeris, EdRtuAdresas,
                                                           CbGreitis, CbParitetas, EdLaukimas, BtRastiKeitikli}) {
            if (!w)
                continue;
            w->setEnabled(false);
            w->setToolTip(fleets);
        }
        Connection->Update();
        return;
    }
    // The address as the field holds it (clamped to what it can show). Over TCP/IP the unit id
    // asked is the unit field's, and the settings keep an address only once the converter
    // answered at it.
    if (Settings.LinkType == mtRTU || !AddressRange.Holds(Settings.Address))
        Settings.Address = static_cast<int16_t>(EdJutiklioAdresas->Value());
    if (Settings.LinkType == mtRTU) {
        // The IP fields are not looked at: whatever they hold cannot keep the port shut. The
        // system's ports are looked at (a few milliseconds) only when the file names no device
        // for the COM item in use; the other items get theirs when one is chosen.
        if (!Settings.SerialDeviceInFile[size_t(std::clamp<int>(Settings.ComIndex, 0, 3))])
            SuggestSerialDevices();
    } else {
        ReadIpFields();
    }
    // Also ends a TCP connection attempt still under way, so that it cannot report in later on
    // a link that has been changed; a port that opens is read as start-up reads it.
    Keitiklis->SetLink(LinkOfSettings());
    // The link type's own time-out shows where the operator set none.
    if (Settings.ReplyTimeoutMs < 0) {
        const bool updating = std::exchange(Updating, true);
        EdLaukimas->SetValue(LinkOfSettings().ReplyTimeoutMs());
        Updating = updating;
    }
    if (Settings.LinkType == mtRTU) {
        Keitiklis->Open();
    } else {
        ConnectBt->setText(tr("Sujungti"));
        ConnectBt->setVisible(true);
    }
    Connection->Update();
}

void TForm1::Pakeistas_COMM(QObject *)
{
    if (Updating)
        return;
    Settings.ComIndex = static_cast<int16_t>(Interfeisas_rb->ItemIndex());
    SuggestSerialDevices();
    // The choice reaches the file before the port is tried, even if it then fails to open.
    SaveSettingsReporting();
    // The time-out in force stays as it is.
    ConverterLinkSettings link = LinkOfSettings();
    link.replyTimeoutMs = Keitiklis->Link().replyTimeoutMs;
    Keitiklis->SetLink(link);
    Keitiklis->Open();
}

void TForm1::PakeistasRysioTipas(QObject *)
{
    if (Updating)
        return;
    const int item = MobdusTipoRb->ItemIndex();
    Settings.LinkType = item == 1 ? mtTCPIP : item == 2 ? mtRTUTCP : mtRTU;
    ShowLinkControls();
    SetUpLink();
}

void TForm1::ValdytiSujungima(QObject *)
{
    // "Atjungti" also ends the attempts to make a broken connection again, and brings the pages
    // back whatever the converter did.
    const LinkState state = Keitiklis->Status().state;
    if (Keitiklis->IsOpen() || state == LinkState::Opening || state == LinkState::Reconnecting) {
        Keitiklis->Close();
        ConnectBt->setText(tr("Sujungti"));
        ConnectBt->setVisible(true);
        return;
    }
    if (!ReadIpFieldsChecked())
        return;
    ConnectBt->setVisible(false);
    Settings.TcpPort = static_cast<uint16_t>(EdTcpPortas->Value());
    Keitiklis->SetLink(LinkOfSettings());
    Keitiklis->Open();
    // The file and the link's line are brought up to date while the connection is being made (or
    // at once if it failed already): the connection does not wait for them. The unit id goes into
    // the file only once the converter answers at it.
    if (!Refresh->Defer(PageWork::SaveSettings, true))
        SaveSettingsReporting();
    if (!Refresh->Defer(PageWork::LinkView, true))
        Connection->Update();
}

void TForm1::TCP_IP_Sujungta(bool again)
{
    if (again)
        ShowStatus(tr("Ryšys vėl užmegztas %1; skaitoma konfigūracija").arg(TimeOfDayNow()), Severity::Good);
    // Showing the button again lays its group out: after the read-back's replies, not before
    // the first of them is taken.
    if (!Refresh->Defer(PageWork::ConnectButton))
        ShowConnectButton();
}

void TForm1::ShowConnectButton()
{
    // Whatever came since (a broken link, a new attempt under way) has set the button itself.
    if (Keitiklis->Status().state == LinkState::Opening || !Keitiklis->IsOpen())
        return;
    ConnectBt->setText(tr("Atjungti"));
    ConnectBt->setVisible(true);
}

void TForm1::TCP_IP_Nesujungta(int32_t)
{
    // With the link closed no answer can bring the pages back, and the operator needs the
    // connect button on them.
    Connection->ShowPages(true);
    ConnectBt->setVisible(true);
    const LinkStatus &status = Keitiklis->Status();
    if (status.state == LinkState::Reconnecting) {
        // A connection that was made and broke is made again by itself, quietly: the status line
        // tells, "Atjungti" stops it.
        ConnectBt->setText(tr("Atjungti"));
        if (status.attempts == 1 && status.retryInMs > 0)
            SetWriteStatus(tr("Ryšys su %1 nutrūko %2; jungiamasi iš naujo").arg(Keitiklis->Link().host, TimeOfDayNow()),
                           true);
        return;
    }
    ConnectBt->setText(tr("Sujungti"));
    Connection->ShowTcpError(status.errorCode);
}

void TForm1::MBTimeOut()
{
    Connection->ShowPages(false);
}

void TForm1::MBReceived()
{
    Connection->ShowPages(true);
}

bool TForm1::NoLinkShown() const
{
    return Connection->NoLinkShown();
}
