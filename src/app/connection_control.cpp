// Connection control: choosing RTU or TCP/IP, the COM port or the IP address, connecting, and
// showing the operator the state of the link (the lamp, the status line, the window title, the
// no-link notice with the link controls beside it).

#include "app/main_window.h"
#include "widgets/text_tone.h"
#include "core/device_time.h"
#include "core/ip_address.h"
#include "monitor/traffic_log.h"
#include "session/configuration_controller.h"
#include "widgets/elided_label.h"
#include "widgets/plain_tooltip.h"
#include "widgets/indicator_lamp.h"
#include "widgets/mask_edit.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

// How often a COM port whose device has gone (an unplugged adapter) is tried again.
constexpr int ReopenIntervalMs = 3000;
// Pauses before a broken TCP connection is made again: doubled after every failed attempt.
constexpr int TcpReconnectFirstMs = 1000;
constexpr int TcpReconnectMaxMs = 30000;

int TcpReconnectDelayMs(int failedAttempts)
{
    int delay = TcpReconnectFirstMs;
    for (int i = 0; i < failedAttempts && delay < TcpReconnectMaxMs; ++i)
        delay *= 2;
    return std::min(delay, TcpReconnectMaxMs);
}

// COM item index -> component port number; an index outside the table takes COM1.
TComPortNumber ComPortFor(int comIndex)
{
    static constexpr TComPortNumber table[4] = {pnCOM1, pnCOM2, pnCOM3, pnCOM4};
    return (comIndex >= 0 && comIndex < 4) ? table[comIndex] : pnCOM1;
}

#ifdef Q_OS_LINUX
// The group that may open a serial device: usually "dialout", but not on every system.
QString SerialPortGroup(const QString &device)
{
    const QString group = QFileInfo(device).group();
    return group.isEmpty() || group == u"root" ? QStringLiteral("dialout") : group;
}
#endif

// A command the operator may copy from a box: kept on one line.
QString Command(const QString &command)
{
    return QStringLiteral("<nobr><code>%1</code></nobr>").arg(command.toHtmlEscaped());
}

// What a TCP error number means and what to do, for the line under the box's main text.
QString TcpErrorExplanation(int code, const QString &address, uint16_t port)
{
    const QString where = QStringLiteral("%1:%2").arg(address).arg(port);
    switch (code) {
    case SocketErrorNumber::Refused:
        return QCoreApplication::translate("ConnectionControl",
                                           "Jungtis atmesta: adresu %1 niekas nelaukia ryšio. Patikrinkite IP adresą ir ar "
                                           "keitiklio Modbus TCP prievadas yra %2.")
            .arg(where)
            .arg(port);
    case SocketErrorNumber::TimedOut:
        return QCoreApplication::translate("ConnectionControl",
                                           "Adresas %1 neatsako (baigėsi laukimo laikas). Patikrinkite, ar keitiklis įjungtas, "
                                           "prijungtas prie tinklo ir ar IP adresas teisingas.")
            .arg(where);
    case SocketErrorNumber::HostUnreachable:
        return QCoreApplication::translate("ConnectionControl",
                                           "Mazgas %1 nepasiekiamas. Patikrinkite tinklo kabelį ir IP adresą.").arg(address);
    case SocketErrorNumber::NetworkUnreachable:
        return QCoreApplication::translate("ConnectionControl",
                                           "Tinklas iki %1 nepasiekiamas. Patikrinkite kompiuterio tinklo nustatymus.").arg(address);
    case SocketErrorNumber::ConnectionReset:
        return QCoreApplication::translate("ConnectionControl",
                                           "Ryšį su %1 nutraukė kita pusė. Spauskite „Sujungti“, kad prisijungtumėte iš naujo.")
            .arg(where);
    case SocketErrorNumber::HostNotFound:
        return QCoreApplication::translate("ConnectionControl",
                                           "Mazgas %1 nerastas. Įveskite keitiklio IP adresą skaičiais.").arg(address);
    default:
        return QCoreApplication::translate("ConnectionControl",
                                           "Patikrinkite IP adresą ir tinklo ryšį, tada spauskite „Sujungti“.");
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
    BtPortai->setVisible(Settings.LinkType == mtRTU);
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

void TForm1::SetUpLink()
{
    // Also ends a TCP connection attempt still under way, so that it cannot report in later
    // on a link that has been changed.
    MB->Disconnect();
    ReopenTimer->stop();
    StopTcpReconnect();
    MB->SetModbusType(Settings.LinkType == mtTCPIP ? mtTCPIP : mtRTU);
    Settings.Address = static_cast<int16_t>(EdJutiklioAdresas->Value());
    if (Settings.LinkType == mtRTU) {
        // The IP fields are not looked at: whatever they hold cannot keep the port shut. The
        // system's ports are looked at (a few milliseconds) only when the file names no device
        // for the COM item in use; the other items get theirs when one is chosen.
        if (!Settings.SerialDeviceInFile[size_t(std::clamp<int>(Settings.ComIndex, 0, 3))])
            SuggestSerialDevices();
        MB->SetComPort(ComPortFor(Settings.ComIndex));
        OpenComPort(false);
        MB->SetTimeOut(LinkTimeouts::Rtu);
    } else {
        ReadIpFields();
        MB->SetTimeOut(LinkTimeouts::Tcp);
        MB->SetTCPPort(Settings.TcpPort);
        MB->SetIP(Settings.IpText);
        ConnectBt->setText(tr("Sujungti"));
        ConnectBt->setVisible(true);
    }
    LinkChanged();
}

bool TForm1::OpenComPort(bool quiet)
{
    const bool opened = MB->Connect();
    const int comIndex = Settings.ComIndex;
    const QString device = (comIndex >= 0 && comIndex < 4) ? Settings.SerialDevices[comIndex] : QString();
    if (opened) {
        ReopenTimer->stop();
        portProblem_.clear();
        portLost_ = false;
        return true;
    }
    // A device that is not there may be an adapter not yet plugged in, one refused may be let in
    // (the user added to the port's group), one in use may be let go by the other program: try
    // again, quietly, until it opens or the operator picks another port or link.
    reopenDevice_ = device;
    ReopenTimer->start(ReopenIntervalMs);
    if (!quiet)
        ShowPortError(comIndex, QString());
    else
        portProblem_ = PortProblemText(comIndex, QString());
    UpdateLinkView();
    return false;
}

void TForm1::ReopenPort()
{
    if (Settings.LinkType != mtRTU || MB->Connected()) {
        ReopenTimer->stop();
        return;
    }
    const OpenFailure before = MB->LastOpenFailure();
    const bool wasLost = portLost_;
    if (!OpenComPort(true))
        return;
    // A box about this port, still open, has nothing more to say.
    CloseMessagesAbout(QStringLiteral("lost:") + reopenDevice_);
    CloseMessagesAbout(QStringLiteral("open:") + reopenDevice_ + QLatin1Char(':'));
    LinkChanged();
    if (wasLost || before == OpenFailure::NoSuchDevice)
        SetWriteStatus(tr("Adapteris vėl prijungtas %1; skaitoma konfigūracija").arg(TimeOfDayNow()));
    else
        SetWriteStatus(tr("Prievadas %1 atidarytas %2; skaitoma konfigūracija").arg(reopenDevice_, TimeOfDayNow()));
    NuskaitytiKonfiguracija();
}

QString TForm1::PortProblemText(int comIndex, const QString &reason) const
{
    const QString device = (comIndex >= 0 && comIndex < 4) ? Settings.SerialDevices[comIndex] : QString();
    if (!reason.isEmpty())
        return tr("%1 atjungtas; bandoma atidaryti kas %2 s").arg(device).arg(ReopenIntervalMs / 1000);
    switch (MB->LastOpenFailure()) {
    case OpenFailure::NoSuchDevice:
        return tr("%1 nėra; bandoma atidaryti kas %2 s").arg(device).arg(ReopenIntervalMs / 1000);
    case OpenFailure::PermissionDenied:
#ifdef Q_OS_LINUX
        return tr("nėra teisės atidaryti %1: įtraukite naudotoją į grupę „%2“ ir prisijunkite iš naujo; "
                  "bandoma kas %3 s")
            .arg(device, SerialPortGroup(device))
            .arg(ReopenIntervalMs / 1000);
#else
        return tr("nėra teisės atidaryti %1: uždarykite kitas jį naudojančias programas; bandoma kas %2 s")
            .arg(device)
            .arg(ReopenIntervalMs / 1000);
#endif
    case OpenFailure::Busy:
        return tr("%1 naudoja kita programa: uždarykite ją; bandoma kas %2 s").arg(device).arg(ReopenIntervalMs / 1000);
    case OpenFailure::Other:
    case OpenFailure::None:
        break;
    }
    return tr("%1 neatsidaro; bandoma kas %2 s").arg(device).arg(ReopenIntervalMs / 1000);
}

void TForm1::ShowPortError(int comIndex, const QString &reason)
{
    const QString device = (comIndex >= 0 && comIndex < 4) ? Settings.SerialDevices[comIndex] : QString();
    portProblem_ = PortProblemText(comIndex, reason);
    QString why;
    QString cause;
    if (!reason.isEmpty()) {
        cause = QStringLiteral("lost:") + device;
        // The system's words (English) go to the log; the operator reads what happened and what to do.
        qInfo("mv3konfig: %s lost: %s", qUtf8Printable(device), qUtf8Printable(reason));
        why = tr("Prievadas %1 dingo: adapteris greičiausiai ištrauktas. Prijunkite jį vėl; programa bando "
                 "atidaryti prievadą kas %2 s ir tada vėl nuskaitys konfigūraciją.")
                  .arg(device.toHtmlEscaped())
                  .arg(ReopenIntervalMs / 1000);
    } else {
        const OpenFailure failure = MB->LastOpenFailure();
        cause = QStringLiteral("open:%1:%2").arg(device).arg(int(failure));
        switch (failure) {
        case OpenFailure::NoSuchDevice:
            why = tr("Prievado %1 nėra. Prijunkite USB–RS485 adapterį (programa bando atidaryti prievadą "
                     "kas %2 s) arba pasirinkite kitą COM prievadą; mygtukas „…“ šalia prievadų parodo "
                     "esamus ir leidžia priskirti vieną iš jų.")
                      .arg(device.toHtmlEscaped())
                      .arg(ReopenIntervalMs / 1000);
            break;
        case OpenFailure::PermissionDenied: {
#ifdef Q_OS_LINUX
            const QString needed = SerialPortGroup(device);
            why = tr("Nėra teisės atidaryti %1. Įtraukite naudotoją į grupę „%2“: %3, tada atsijunkite ir "
                     "vėl prisijunkite prie kompiuterio.")
                      .arg(device.toHtmlEscaped(), needed.toHtmlEscaped(),
                           Command(QStringLiteral("sudo usermod -aG %1 $USER").arg(needed)));
#else
            why = tr("Nėra teisės atidaryti %1. Uždarykite kitas programas, kurios galėtų jį naudoti, "
                     "arba pasirinkite kitą COM prievadą.")
                      .arg(device.toHtmlEscaped());
#endif
            break;
        }
        case OpenFailure::Busy:
            why = tr("Prievadą %1 jau naudoja kita programa. Uždarykite ją arba pasirinkite kitą COM "
                     "prievadą.")
                      .arg(device.toHtmlEscaped());
            break;
        case OpenFailure::Other:
        case OpenFailure::None:
            why = tr("Prievado %1 atidaryti nepavyko (%2). Patikrinkite adapterį arba pasirinkite kitą COM "
                     "prievadą.")
                      .arg(device.toHtmlEscaped(), MB->LastOpenError().toHtmlEscaped());
            break;
        }
    }
    UpdateLinkView();
    ShowErrorOnce(cause, tr("Blogas portas COM%1").arg(comIndex + 1), why, true);
}

void TForm1::PortLost(const QString &reason)
{
    portLost_ = true;
    ShowPages(true);
    LinkChanged();
    if (Settings.LinkType == mtRTU) {
        reopenDevice_ = Settings.SerialDevices[std::clamp<int>(Settings.ComIndex, 0, 3)];
        ReopenTimer->start(ReopenIntervalMs);
    }
    ShowPortError(Settings.ComIndex, reason);
}

void TForm1::Pakeistas_COMM(QObject *)
{
    if (Updating)
        return;
    Settings.ComIndex = static_cast<int16_t>(Interfeisas_rb->ItemIndex());
    SuggestSerialDevices();
    // The choice reaches the file before the port is tried, even if it then fails to open.
    SaveSettingsReporting();
    MB->Disconnect();
    ReopenTimer->stop();
    MB->SetComPort(ComPortFor(Settings.ComIndex));
    const bool opened = OpenComPort(false);
    LinkChanged();
    // A port that works is read as start-up reads it: the page shows this converter's values.
    if (opened)
        NuskaitytiKonfiguracija();
}

void TForm1::PakeistasRysioTipas(QObject *)
{
    if (Updating)
        return;
    Settings.LinkType = MobdusTipoRb->ItemIndex() != 0 ? mtTCPIP : mtRTU;
    GrIPNumeris->setVisible(Settings.LinkType == mtTCPIP);
    Interfeisas_rb->setVisible(Settings.LinkType == mtRTU);
    BtPortai->setVisible(Settings.LinkType == mtRTU);
    SetUpLink();
    if (Settings.LinkType == mtRTU && MB->Connected())
        NuskaitytiKonfiguracija();
}

void TForm1::ValdytiSujungima(QObject *)
{
    // "Atjungti" also ends the attempts to make a broken connection again.
    if (MB->Connected() || tcpWanted_) {
        StopTcpReconnect();
        MB->Disconnect();
        ConnectBt->setText(tr("Sujungti"));
        LinkChanged();
        return;
    }
    if (!ReadIpFieldsChecked())
        return;
    ConnectBt->setVisible(false);
    MB->SetTCPPort(Settings.TcpPort);
    MB->SetIP(Settings.IpText);
    MB->Connect();
    // The file and the link's line are brought up to date while the connection is being made
    // (or at once if it failed already): the connection does not wait for them.
    if (!DeferPageWork(PageWork::SaveSettings, true))
        SaveSettingsReporting();
    if (!DeferPageWork(PageWork::LinkView, true))
        UpdateLinkView();
}

void TForm1::TCP_IP_Sujungta(uint32_t, uint32_t)
{
    const bool again = tcpReconnectAttempts_ > 0;
    tcpWanted_ = true;
    tcpReconnectAttempts_ = 0;
    // LinkChanged(), with the page shown once the read-back's requests are out (and so after
    // its replies): nothing here holds the first of them up.
    ResetLinkState();
    NuskaitytiKonfiguracija();
    ShowGroupReadStates();
    UpdateLinkView();
    if (again)
        SetWriteStatus(tr("Ryšys vėl užmegztas %1; skaitoma konfigūracija").arg(TimeOfDayNow()));
    // Showing the button again lays its group out: after the read-back's replies, not before
    // the first of them is taken.
    if (!DeferPageWork(PageWork::ConnectButton))
        ShowConnectButton();
}

void TForm1::ShowConnectButton()
{
    // Whatever came since (a broken link, a new attempt under way) has set the button itself.
    if (MB->Connecting() || !MB->Connected())
        return;
    ConnectBt->setText(tr("Atjungti"));
    ConnectBt->setVisible(true);
}

void TForm1::TCP_IP_Nesujungta(uint32_t, uint32_t, int32_t ErrorCode)
{
    if (tcpWanted_) {
        // A connection that was made and broke (or an attempt to make it again that failed) is
        // made again by itself, quietly: the status line tells, "Atjungti" stops it.
        MB->Disconnect();
        ShowPages(true);
        LinkChanged();
        const int delayMs = TcpReconnectDelayMs(tcpReconnectAttempts_);
        ++tcpReconnectAttempts_;
        TcpReconnectTimer->start(delayMs);
        ConnectBt->setText(tr("Atjungti"));
        ConnectBt->setVisible(true);
        portProblem_ = tr("ryšys nutrūko (klaida %1); jungiamasi iš naujo po %2 s").arg(ErrorCode).arg((delayMs + 999) / 1000);
        UpdateLinkView();
        if (tcpReconnectAttempts_ == 1)
            SetWriteStatus(tr("Ryšys su %1 nutrūko %2; jungiamasi iš naujo").arg(MB->ClientIP, TimeOfDayNow()), true);
        return;
    }
    ConnectBt->setText(tr("Sujungti"));
    ConnectBt->setVisible(true);
    MB->Disconnect();
    // With the link closed no answer can bring the pages back, and the operator needs the
    // connect button on them.
    ShowPages(true);
    LinkChanged();
    portProblem_ = tr("klaida %1").arg(ErrorCode);
    UpdateLinkView();
    ShowErrorOnce(QStringLiteral("tcp:%1:%2").arg(MB->ClientIP).arg(ErrorCode),
                  tr("Negalimas sujungimas su %1  Klaida %2").arg(MB->ClientIP).arg(ErrorCode),
                  TcpErrorExplanation(ErrorCode, MB->ClientIP, MB->TCPPort()));
}

void TForm1::ReconnectTcp()
{
    if (!tcpWanted_ || Settings.LinkType != mtTCPIP || MB->Connected())
        return;
    MB->SetTCPPort(Settings.TcpPort);
    MB->SetIP(Settings.IpText);
    MB->Connect();
    portProblem_ = tr("jungiamasi iš naujo");
    UpdateLinkView();
}

void TForm1::StopTcpReconnect()
{
    tcpWanted_ = false;
    tcpReconnectAttempts_ = 0;
    TcpReconnectTimer->stop();
}

void TForm1::MBTimeOut(uint32_t Tag, uint32_t StartRegister)
{
    ShowPages(false);
    // The request's OnNoReply runs right after this: it timed out, it was not left unsent.
    timedOut_ = {true, Tag, StartRegister};
    converterAnswering_ = false;
    ++timeOutsInRow_;
    // One reply lost on the line is no silence: the next request is answered. Two in a row, or
    // any after a restart command, and the converter may have restarted or been swapped: what
    // was read stays on screen, marked as read before, and is read again when it answers.
    if (!silenceMarked_ && (timeOutsInRow_ >= 2 || restartCommandSent_)) {
        silenceMarked_ = true;
        ++linkEpoch_;
        ShowGroupReadStates();
    }
    // The moment the converter stopped answering: later time-outs of the same silence keep it.
    if (silentSinceSecond_ < 0)
        silentSinceSecond_ = QDateTime::currentSecsSinceEpoch();
    UpdateLinkView();
}

void TForm1::AnswerRefused(uint32_t Tag, uint32_t StartRegister, FrameFault fault)
{
    const bool wasAnswering = converterAnswering_;
    MBTimeOut(Tag, StartRegister);
    // Told once per cause, not for every refused frame of the same kind.
    const bool news = !answersRefused_ || refusedFault_ != fault || wasAnswering;
    answersRefused_ = true;
    refusedFault_ = fault;
    UpdateAnswerTime();
    if (news)
        SetWriteStatus(tr("Atsakymai ateina, bet atmetami: %1 (%2); kiekvieną kadrą rodo ryšio žurnalas")
                           .arg(RefusalReason(fault), TimeOfDayNow()),
                       true);
}

bool TForm1::EndedUnsent(const MODBUS_BODY *Reply)
{
    if (timedOut_.pending && timedOut_.tag == Reply->Tag && timedOut_.start == Reply->StartRegister) {
        timedOut_.pending = false;
        return false;
    }
    // Ended while the converter was silent: the component never sent it. (An unusable reply
    // while the converter answers is a failure of the request itself.)
    return !converterAnswering_;
}

void TForm1::MBReceived(uint32_t, uint32_t)
{
    answersRefused_ = false;
    ShowPages(true);
    // The status line shows the answer's time to the second: the local time is looked up (and the
    // text made) once a second, not for every one of a burst of replies.
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    const bool newSecond = second != lastAnswerSecond_;
    lastAnswerSecond_ = second;
    silentSinceSecond_ = -1;
    const bool wasAnswering = converterAnswering_;
    converterAnswering_ = MB->Connected();
    timedOut_.pending = false;
    timeOutsInRow_ = 0;
    portProblem_.clear();
    if (!wasAnswering)
        UpdateLinkView();
    else if (newSecond)
        UpdateAnswerTime();
    if (silenceMarked_ && converterAnswering_) {
        // Answering again after a silence (a restart, a converter swapped): read as at start-up.
        silenceMarked_ = false;
        restartCommandSent_ = false;
        Configuration->ForgetRetries();
        SetWriteStatus(tr("Keitiklis vėl atsako (%1); konfigūracija skaitoma iš naujo").arg(TimeOfDayNow()));
        NuskaitytiKonfiguracija();
        return;
    }
    Configuration->RetryIncompleteReadBack();
}

// ---- The link as the operator sees it ----

void TForm1::LinkChanged()
{
    ResetLinkState();
    ShowGroupReadStates();
    UpdateLinkView();
}

void TForm1::ResetLinkState()
{
    ++linkEpoch_;
    converterAnswering_ = false;
    silentSinceSecond_ = -1;
    answersRefused_ = false;
    Configuration->ForgetRetries();
    timeOutsInRow_ = 0;
    silenceMarked_ = false;
    restartCommandSent_ = false;
}

QString TForm1::LinkDescription() const
{
    if (Settings.LinkType == mtTCPIP)
        return tr("TCP %1:%2, unit %3").arg(Settings.IpText).arg(Settings.TcpPort).arg(Settings.Address & 0xFF);
    const int comIndex = std::clamp<int>(Settings.ComIndex, 0, 3);
    const char parity = Settings.SerialLineParity == SerialParity::Even  ? 'E'
                        : Settings.SerialLineParity == SerialParity::Odd ? 'O'
                                                                          : 'N';
    return tr("COM%1 → %2, %3 8%4%5, slave %6")
        .arg(comIndex + 1)
        .arg(Settings.SerialDevices[comIndex])
        .arg(Settings.SerialBaudRate)
        .arg(QLatin1Char(parity))
        .arg(1)
        .arg(RtuSlaveAddress);
}

void TForm1::UpdateLinkView()
{
    if (DeferPageWork(PageWork::LinkView))
        return;
    const bool open = MB->Connected();
    ConnectInd->SetLit(open && converterAnswering_);

    QString state;
    if (Settings.LinkType == mtTCPIP)
        state = open ? tr("prijungta") : !ConnectBt->isVisibleTo(this) ? tr("jungiamasi")
                                                                                  : tr("neprijungta");
    else
        state = open ? tr("atidarytas") : tr("neatidarytas");
    if (!portProblem_.isEmpty() && !open)
        state += QStringLiteral(": ") + portProblem_;
    LbRysys->SetFullText(LinkDescription() + QStringLiteral(" — ") + state);

    const QString where = Settings.LinkType == mtTCPIP
        ? QStringLiteral("TCP %1").arg(Settings.IpText)
        : QStringLiteral("COM%1").arg(std::clamp<int>(Settings.ComIndex, 0, 3) + 1);
    setWindowTitle(tr("MV-3 konfigūravimas — %1").arg(where));
    UpdateAnswerTime();
}

void TForm1::UpdateAnswerTime()
{
    if (DeferPageWork(PageWork::AnswerTime))
        return;
    QString text;
    if (MB->Connected() && !converterAnswering_ && silentSinceSecond_ >= 0)
        text = answersRefused_ ? tr("Atsakymai atmetami nuo %1").arg(TimeOfDayText(silentSinceSecond_))
                               : tr("Keitiklis neatsako nuo %1").arg(TimeOfDayText(silentSinceSecond_));
    else if (lastAnswerSecond_ >= 0)
        text = tr("Paskutinis atsakymas %1").arg(TimeOfDayText(lastAnswerSecond_));
    else
        text = tr("Atsakymų dar nebuvo");
    LbAtsakymas->setText(text);
}

void TForm1::SetWriteStatus(const QString &text, bool problem)
{
    ++statusSerial_;
    LbIrasymas->SetFullText(text);
    LbIrasymas->setProperty("problem", problem);
    LbIrasymas->setStyleSheet(problem ? QStringLiteral("QLabel { color: #c00000; font-weight: bold; }") : QString());
}

// ---- Which configuration values were read from this converter ----

TForm1::ReadState TForm1::GroupReadState(ConfigGroup group) const
{
    if (groupFromFile_[size_t(group)])
        return ReadState::FromFile;
    const int epoch = groupReadEpoch_[size_t(group)];
    if (epoch == 0)
        return ReadState::Never;
    return epoch == linkEpoch_ ? ReadState::Current : ReadState::Earlier;
}

void TForm1::ShowGroupReadStates()
{
    if (DeferPageWork(PageWork::GroupStates))
        return;
    QWidget *const groups[int(ConfigGroup::Count)] = {RgFloatIsdestymas, GrAdresas, GrApklausosLaikai,
                                                       GrRysioParametrai, GrPerleidimoPeriodas};
    for (int g = 0; g < int(ConfigGroup::Count); ++g) {
        QWidget *group = groups[g];
        const ReadState state = GroupReadState(ConfigGroup(g));
        QString tip;
        if (state == ReadState::FromFile)
            tip = tr("Šios reikšmės įkeltos iš failo „%1“ ir dar neįrašytos į keitiklį.")
                      .arg(loadedProfileName_);
        else if (state == ReadState::Never)
            tip = tr("Šios reikšmės dar neperskaitytos iš keitiklio: rodomos programos pradinės reikšmės.");
        else if (state == ReadState::Earlier)
            tip = tr("Perskaityta %1, prieš pasikeičiant ryšiui: dabartinio keitiklio reikšmės gali "
                     "skirtis.")
                      .arg(TimeOfDayText(groupReadAtSecond_[size_t(g)]));
        if (!groupRefused_[size_t(g)].isEmpty()) {
            const QString refused = tr("Keitiklis pateikė netinkamą reikšmę (%1); ji neparodyta")
                                        .arg(groupRefused_[size_t(g)]);
            tip = tip.isEmpty() ? refused : refused + QLatin1Char('\n') + tip;
        }
        tip = PlainToolTip(tip);
        if (group->toolTip() == tip)
            continue;
        group->setToolTip(tip);
        // Greyed (the group and everything in it), in whatever palette the desktop uses; still
        // editable. Values from a file in the palette's link colour: neither the converter's nor
        // greyed.
        SetTextTone(group, state == ReadState::Current    ? TextTone::Normal
                           : state == ReadState::FromFile ? TextTone::Link
                                                          : TextTone::Greyed);
    }
    // The meter list is marked the same way.
    ShowMeterListSource();
}

bool TForm1::ConfirmWriteOfUnread(ConfigGroup group, const QString &what)
{
    // A profile write was confirmed as a whole.
    if (GroupReadState(group) != ReadState::Never || writeConfirmed_[size_t(group)] || ProfileWriteRunning())
        return true;
    if (!AskQuestion(tr("Grupės „%1“ reikšmės dar nebuvo perskaitytos iš keitiklio. Vis tiek įrašyti "
                        "rodomas reikšmes?")
                         .arg(what),
                     tr("Rodomos programos pradinės reikšmės, ne keitiklio. Norėdami pirmiau pamatyti "
                        "keitiklio reikšmes, spauskite „Ne“, tada „Nuskaityti visą konfigūraciją“.")))
        return false;
    writeConfirmed_[size_t(group)] = true;
    return true;
}
