// "Rasti keitiklį…" from the window: the scan dialog on the window's link, and the link it found
// taken into the window.

#include "app/connection_control.h"
#include "app/find_dialog.h"
#include "app/main_window.h"
#include "core/ip_address.h"
#include "widgets/spin_field.h"

#include <QPushButton>

QDialog *TForm1::FindConverterDialog()
{
    ReadIpFields();
    Settings.TcpPort = static_cast<uint16_t>(EdTcpPortas->Value());
    FindDialog::Setup setup;
    setup.link = LinkOfSettings();
    setup.where = QStringLiteral("COM%1 → %2").arg(setup.link.comIndex + 1).arg(setup.link.device);
    setup.factory = transportFactory_;
    // The port is the scan's while it runs; the window's link comes back as it was.
    const bool wasOpen = Keitiklis->IsOpen();
    setup.releaseLink = [this] { Keitiklis->Close(); };
    setup.restoreLink = [this, wasOpen, link = Keitiklis->Link()] {
        Keitiklis->SetLink(link);
        if (wasOpen)
            Keitiklis->Open();
        Connection->Update();
    };
    setup.use = [this](const ConverterLinkSettings &link) { Guarded([&] { UseFoundLink(link); }); };
    return new FindDialog(setup, this);
}

void TForm1::UseFoundLink(const ConverterLinkSettings &link)
{
    switch (link.link) {
    case LinkKind::Serial:
        Settings.LinkType = mtRTU;
        Settings.SerialBaudRate = link.baudRate;
        Settings.SerialLineParity = link.parity;
        Settings.RtuSlave = link.slave & 0xFF;
        break;
    case LinkKind::Tcp:
    case LinkKind::RtuTcp:
        Settings.LinkType = link.link == LinkKind::Tcp ? mtTCPIP : mtRTUTCP;
        Settings.IpText = link.host;
        Settings.ParseIpText();
        Settings.TcpPort = link.port;
        if (link.Tcp())
            Settings.Address = int16_t(link.unit & 0xFF);
        else
            Settings.RtuSlave = link.slave & 0xFF;
        break;
    }
    Updating = true;
    ApplySettings();
    Updating = false;
    SetUpLink();
    if (link.OverSocket()) {
        ConnectBt->setVisible(false);
        Keitiklis->SetLink(LinkOfSettings());
        Keitiklis->Open();
    }
    // Kept once the converter is read on it, not before: a link that then fails leaves the file
    // as it was.
    auto *once = new QObject(this);
    connect(Keitiklis, &Converter::ReadBackFinished, once, [this, once](bool) {
        once->deleteLater();
        SaveSettingsReporting();
    });
    connect(Keitiklis, &Converter::StatusChanged, once, [this, once] {
        if (Keitiklis->Status().state == LinkState::Closed)
            once->deleteLater();
    });
    Connection->Update();
}
