// What the operator is told about the link: the lamp, the status line, the window title, the
// no-link notice with the link named and the link controls under it, and the boxes. Texts and
// boxes only: the link itself is the converter's, supervised by its link supervisor.

#include "app/connection_control.h"

#include "app/main_window.h"
#include "app/page_refresh.h"
#include "core/device_time.h"
#include "core/link_texts.h"
#include "monitor/traffic_log.h"
#include "session/converter.h"
#include "widgets/elided_label.h"
#include "widgets/indicator_lamp.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

// Whole seconds, truncated, of the supervisor's reopen interval. This is the number every "bandoma
// kas … s" text shows.
constexpr int ReopenSeconds = LinkSupervisor::ReopenIntervalMs / 1000;

#ifdef Q_OS_LINUX
// The group that may open a serial device: usually "dialout", but not on every system.
QString SerialPortGroup(const QString &device)
{
    // Reads the device file's owner group. An empty group or "root" gives "dialout" as the group
    // named in the advice.
    const QString group = QFileInfo(device).group();
    return group.isEmpty() || group == u"root" ? QStringLiteral("dialout") : group;
}
#endif

// A command the operator may copy from a box: kept on one line.
QString Command(const QString &command)
{
    // Escaped first, then wrapped in nobr/code, so the box shows the command literally and on one
    // line.
    return QStringLiteral("<nobr><code>%1</code></nobr>").arg(command.toHtmlEscaped());
}

// What a TCP error number means and what to do, for the line under the box's main text.
QString TcpErrorExplanation(int code, const QString &address, uint16_t port)
{
    // The host:port form is for messages about the endpoint. Unreachable and not-found texts name
    // only the address.
    const QString where = QStringLiteral("%1:%2").arg(address).arg(port);
    switch (code) {
    case SocketErrorNumber::Refused:
        return QCoreApplication::translate("ConnectionControl", "Jungtis atmesta: adresu %1 niekas nelaukia ryšio. Patikrinkite IP adresą ir ar "
                  "keitiklio Modbus TCP prievadas yra %2.")
            .arg(where)
            .arg(port);
    case SocketErrorNumber::TimedOut:
        return QCoreApplication::translate("ConnectionControl", "Adresas %1 neatsako (baigėsi laukimo laikas). Patikrinkite, ar keitiklis įjungtas, "
                  "prijungtas prie tinklo ir ar IP adresas teisingas.")
            .arg(where);
    case SocketErrorNumber::HostUnreachable:
        return QCoreApplication::translate("ConnectionControl", "Mazgas %1 nepasiekiamas. Patikrinkite tinklo kabelį ir IP adresą.").arg(address);
    case SocketErrorNumber::NetworkUnreachable:
        return QCoreApplication::translate("ConnectionControl", "Tinklas iki %1 nepasiekiamas. Patikrinkite kompiuterio tinklo nustatymus.").arg(address);
    case SocketErrorNumber::ConnectionReset:
        return QCoreApplication::translate("ConnectionControl", "Ryšį su %1 nutraukė kita pusė. Spauskite „Sujungti“, kad prisijungtumėte iš naujo.").arg(where);
    case SocketErrorNumber::HostNotFound:
        return QCoreApplication::translate("ConnectionControl", "Mazgas %1 nerastas. Įveskite keitiklio IP adresą skaičiais.").arg(address);
    // Any other error code gets generic advice.
    default:
        return QCoreApplication::translate("ConnectionControl", "Patikrinkite IP adresą ir tinklo ryšį, tada spauskite „Sujungti“.");
    }
}

QString TimeOf(qint64 ms)
{
    return TimeOfDayText(ms / 1000);
}

} // namespace

// Adds the detail label and an area for the link controls under the notice's red line. It also
// remembers where PnRysys sits on the pages so ShowPages can put it back, then subscribes to
// status and answers. It expects PnNeraRysio to have a box layout that holds LbNeraRysio.
ConnectionView::ConnectionView(TForm1 *form) : QObject(form), f_(form)
{
    // The notice's own line: the link named, since when it is silent, and what to do.
    auto *notice = qobject_cast<QBoxLayout *>(f_->PnNeraRysio->layout());
    detail_ = new QLabel(f_->PnNeraRysio);
    detail_->setObjectName(QStringLiteral("LbNeraRysioPriezastis"));
    detail_->setWordWrap(true);
    detail_->setAlignment(Qt::AlignCenter);
    detail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detail_->setMaximumWidth(720);
    noticeLinkArea_ = new QHBoxLayout;
    // Two stretches with nothing between them yet; ShowPages inserts PnRysys at index 1, centring
    // it.
    noticeLinkArea_->addStretch(1);
    noticeLinkArea_->addStretch(1);
    auto *detailRow = new QHBoxLayout;
    detailRow->addStretch(1);
    // Stretch factors 1:4:1 give the label two thirds of the row, up to its 720-pixel maximum.
    detailRow->addWidget(detail_, 4);
    detailRow->addStretch(1);
    // Under the notice's big red line: the detail, then the link controls.
    const int at = notice->indexOf(f_->LbNeraRysio) + 1;
    notice->insertLayout(at, detailRow);
    notice->insertSpacing(at + 1, 12);
    notice->insertLayout(at + 2, noticeLinkArea_);
    // Where the link panel lives while the pages are shown.
    linkHome_ = qobject_cast<QBoxLayout *>(f_->PnRysys->parentWidget()->layout());
    // -1 when the panel's parent has no box layout; ShowPages then leaves the panel where it is.
    linkHomeIndex_ = linkHome_ ? linkHome_->indexOf(f_->PnRysys) : -1;

    Converter *converter = f_->Keitiklis;
    // Seeded with the current status, so the first StatusChanged compares against a real previous
    // state.
    was_ = converter->Status();
    connect(converter, &Converter::StatusChanged, this, &ConnectionView::StatusChanged);
    connect(converter, &Converter::Answered, this, &ConnectionView::Answered);
}

QString ConnectionView::Device() const
{
    return f_->Keitiklis->Link().device;
}

QString ConnectionView::LinkDescription() const
{
    const ConverterLinkSettings &link = f_->Keitiklis->Link();
    // Checked first, so a secured link always gets the TLS description with its role.
    if (link.Secured()) {
        // The role is what the converter decides by: shown whenever there is one.
        const QString role = f_->Keitiklis->Role();
        return role.isEmpty()
                   ? QCoreApplication::translate("TForm1", "TLS %1:%2, unit %3, be vaidmens").arg(link.host).arg(link.port).arg(link.unit & 0xFF)
                   : QCoreApplication::translate("TForm1", "TLS %1:%2, unit %3, vaidmuo %4")
                         .arg(link.host)
                         .arg(link.port)
                         .arg(link.unit & 0xFF)
                         .arg(role);
    }
    if (link.Tcp())
        return QCoreApplication::translate("TForm1", "TCP %1:%2, unit %3").arg(link.host).arg(link.port).arg(link.unit & 0xFF);
    // A socket link that is not Modbus TCP carries RTU frames, so it is described by slave
    // address.
    if (link.OverSocket())
        return QCoreApplication::translate("TForm1", "RTU per TCP %1:%2, slave %3").arg(link.host).arg(link.port).arg(link.slave & 0xFF);
    // comIndex is zero-based and shown one-based: 0 prints as COM1.
    return QCoreApplication::translate("TForm1", "COM%1 → %2, %3, slave %4")
        .arg(link.comIndex + 1)
        .arg(link.device, SerialLineText(link.baudRate, link.parity))
        .arg(link.slave & 0xFF);
}

// Short text for the status line. Lost takes precedence over any recorded open failure.
QString ConnectionView::PortProblemText() const
{
    const LinkStatus &s = f_->Keitiklis->Status();
    const QString device = Device();
    if (s.state == LinkState::Lost)
        return QCoreApplication::translate("TForm1", "%1 atjungtas; bandoma atidaryti kas %2 s").arg(device).arg(ReopenSeconds);
    switch (s.openFailure) {
    case OpenFailure::NoSuchDevice:
        return QCoreApplication::translate("TForm1", "%1 nėra; bandoma atidaryti kas %2 s").arg(device).arg(ReopenSeconds);
    case OpenFailure::PermissionDenied:
#ifdef Q_OS_LINUX
        return QCoreApplication::translate("TForm1", "nėra teisės atidaryti %1: įtraukite naudotoją į grupę „%2“ ir prisijunkite iš naujo; "
                  "bandoma kas %3 s")
            .arg(device, SerialPortGroup(device))
            .arg(ReopenSeconds);
#else
        return QCoreApplication::translate("TForm1", "nėra teisės atidaryti %1: uždarykite kitas jį naudojančias programas; bandoma kas %2 s")
            .arg(device)
            .arg(ReopenSeconds);
#endif
    case OpenFailure::Busy:
        return QCoreApplication::translate("TForm1", "%1 naudoja kita programa: uždarykite ją; bandoma kas %2 s").arg(device).arg(ReopenSeconds);
    case OpenFailure::Other:
    case OpenFailure::None:
        break;
    }
    // Other and None fall through to the generic "does not open" text.
    return QCoreApplication::translate("TForm1", "%1 neatsidaro; bandoma kas %2 s").arg(device).arg(ReopenSeconds);
}

// Shows the port box, keyed by cause so each cause is boxed once. StatusChanged closes these boxes
// by the "lost:" and "open:" prefixes when the port opens again.
void ConnectionView::ShowPortError()
{
    const LinkStatus &s = f_->Keitiklis->Status();
    const QString device = Device();
    const int comIndex = f_->Keitiklis->Link().comIndex;
    QString why;
    QString cause;
    if (s.state == LinkState::Lost) {
        cause = QStringLiteral("lost:") + device;
        // The system's words (English) go to the log; the operator reads what happened and what to do.
        qInfo("mv3konfig: %s lost: %s", qUtf8Printable(device), qUtf8Printable(s.reason));
        why = QCoreApplication::translate("TForm1", "Prievadas %1 dingo: adapteris greičiausiai ištrauktas. Prijunkite jį vėl; programa bando "
                 "atidaryti prievadą kas %2 s ir tada vėl nuskaitys konfigūraciją.")
                  .arg(device.toHtmlEscaped())
                  .arg(ReopenSeconds);
    } else {
        // The key carries the failure code, so a different failure on the same device gets its own
        // box. The "open:<device>:" prefix is what StatusChanged closes.
        cause = QStringLiteral("open:%1:%2").arg(device).arg(int(s.openFailure));
        switch (s.openFailure) {
        case OpenFailure::NoSuchDevice:
            why = QCoreApplication::translate("TForm1", "Prievado %1 nėra. Prijunkite USB–RS485 adapterį (programa bando atidaryti prievadą "
                     "kas %2 s) arba pasirinkite kitą COM prievadą; mygtukas „…“ šalia prievadų parodo "
                     "esamus ir leidžia priskirti vieną iš jų.")
                      .arg(device.toHtmlEscaped())
                      .arg(ReopenSeconds);
            break;
        case OpenFailure::PermissionDenied: {
#ifdef Q_OS_LINUX
            const QString needed = SerialPortGroup(device);
            why = QCoreApplication::translate("TForm1", "Nėra teisės atidaryti %1. Įtraukite naudotoją į grupę „%2“: %3, tada atsijunkite ir "
                     "vėl prisijunkite prie kompiuterio.")
                      .arg(device.toHtmlEscaped(), needed.toHtmlEscaped(),
                           Command(QStringLiteral("sudo usermod -aG %1 $USER").arg(needed)));
#else
            why = QCoreApplication::translate("TForm1", "Nėra teisės atidaryti %1. Uždarykite kitas programas, kurios galėtų jį naudoti, "
                     "arba pasirinkite kitą COM prievadą.")
                      .arg(device.toHtmlEscaped());
#endif
            break;
        }
        case OpenFailure::Busy:
            why = QCoreApplication::translate("TForm1", "Prievadą %1 jau naudoja kita programa. Uždarykite ją arba pasirinkite kitą COM "
                     "prievadą.")
                      .arg(device.toHtmlEscaped());
            break;
        case OpenFailure::Other:
        case OpenFailure::None:
            why = QCoreApplication::translate("TForm1", "Prievado %1 atidaryti nepavyko (%2). Patikrinkite adapterį arba pasirinkite kitą COM "
                     "prievadą.")
                      .arg(device.toHtmlEscaped(), s.reason.toHtmlEscaped());
            break;
        }
    }
    f_->ShowErrorOnce(cause, QCoreApplication::translate("TForm1", "Blogas portas COM%1").arg(comIndex + 1), why, true);
}

void ConnectionView::ShowTcpError(int code)
{
    const ConverterLinkSettings &link = f_->Keitiklis->Link();
    // In words: the number of another system's sockets tells an operator nothing.
    f_->ShowErrorOnce(QStringLiteral("tcp:%1:%2").arg(link.host).arg(code),
                      QCoreApplication::translate("TForm1", "Negalimas sujungimas su %1  Klaida: %2").arg(link.host, SocketErrorWords(code)),
                      TcpErrorExplanation(code, link.host, link.port));
}

// Empty for every state but Lost, Refused and Silent. Update puts this text in the detail label,
// which then clears.
QString ConnectionView::NoticeText() const
{
    const Converter *converter = f_->Keitiklis;
    const LinkStatus &s = converter->Status();
    const ConverterLinkSettings &link = converter->Link();
    const QString where = LinkDescription();
    switch (s.state) {
    case LinkState::Lost:
        return QCoreApplication::translate("TForm1", "%1: prievadas dingo %2, adapteris greičiausiai ištrauktas. Prijunkite jį vėl; programa "
                  "bando atidaryti prievadą kas %3 s.")
            .arg(where, TimeOf(s.sinceMs))
            .arg(ReopenSeconds);
    case LinkState::Refused:
        return QCoreApplication::translate("TForm1", "%1: atsakymai ateina, bet atmetami (%2) nuo %3. Kiekvieną kadrą rodo ryšio žurnalas.")
            .arg(where, RefusalReason(s.fault), TimeOf(s.sinceMs));
    case LinkState::Silent:
        // A TCP link on which nothing has ever answered points to a wrong unit id, so the advice
        // is about the Unit ID field.
        if (link.Tcp() && !s.answeredOnLink)
            return QCoreApplication::translate("TForm1", "%1: šiuo Modbus adresu (unit id %2) niekas neatsako. Jei keitiklio adresas kitas, "
                      "įveskite jį lauke „Unit ID“ žemiau (dažnai tai 1; adresą rodo per RTU perskaityta "
                      "konfigūracija) arba spauskite „Atjungti“.")
                .arg(where)
                .arg(link.unit & 0xFF);
        // Reached by RTU-over-TCP links and by TCP links that have answered before.
        if (link.OverSocket())
            return QCoreApplication::translate("TForm1", "%1: keitiklis neatsako nuo %2. Programa klausia toliau; „Atjungti“ grąžina puslapius.")
                .arg(where, TimeOf(s.sinceMs));
        return QCoreApplication::translate("TForm1", "%1: keitiklis neatsako nuo %2. Patikrinkite laidus, ar pasirinktas tas prievadas ir ar "
                  "keitiklio prievado greitis ir paritetas tokie patys.")
            .arg(where, TimeOf(s.sinceMs));
    default:
        break;
    }
    return QString();
}

// Redraws the lamp, the status line with its severity, the window title, the notice detail and the
// answer time. It does nothing while the page refresh defers LinkView.
void ConnectionView::Update()
{
    if (f_->Refresh->Defer(PageWork::LinkView))
        return;
    const Converter *converter = f_->Keitiklis;
    const LinkStatus &s = converter->Status();
    // True for any socket link, including RTU over TCP.
    const bool tcp = converter->Link().OverSocket();
    const bool open = converter->IsOpen();
    // The lamp is lit only when the link is open and the status says it is answering.
    f_->ConnectInd->SetLit(open && s.Answering());

    QString state;
    if (tcp)
        state = open ? QCoreApplication::translate("TForm1", "prijungta")
                : (s.state == LinkState::Opening || (s.state == LinkState::Reconnecting && s.retryInMs == 0))
                    ? QCoreApplication::translate("TForm1", "jungiamasi")
                    : QCoreApplication::translate("TForm1", "neprijungta");
    else
        state = open ? QCoreApplication::translate("TForm1", "atidarytas") : QCoreApplication::translate("TForm1", "neatidarytas");
    QString problem;
    switch (s.state) {
    case LinkState::Unavailable:
    case LinkState::Lost:
        problem = PortProblemText();
        break;
    case LinkState::Reconnecting:
        problem = s.retryInMs > 0 ? QCoreApplication::translate("TForm1", "ryšys nutrūko (%1); jungiamasi iš naujo po %2 s")
                                        .arg(SocketErrorWords(s.errorCode))
                                        .arg((s.retryInMs + 999) / 1000)
                                  : QCoreApplication::translate("TForm1", "jungiamasi iš naujo");
        break;
    case LinkState::Failed:
        problem = SocketErrorWords(s.errorCode);
        break;
    case LinkState::Slow:
        // One decimal place: 2340 ms shows as 2.3.
        problem = QCoreApplication::translate("TForm1", "keitiklis atsako lėtai (per %1 s)").arg(s.answerMs / 1000.0, 0, 'f', 1);
        break;
    default:
        break;
    }
    // The problem is appended only on a closed link or a slow one. An open silent or refused link
    // is told by its severity and the notice instead.
    if (!problem.isEmpty() && (!open || s.state == LinkState::Slow))
        state += QStringLiteral(": ") + problem;
    // The state is what matters: a long device name is cut in its middle, never the state.
    const QString described = LinkDescription() + QStringLiteral(" — ");
    // The prefix length marks the part that may be elided, so the state text after the dash always
    // stays whole.
    f_->LbRysys->SetFullText(described + state, described.size());
    Severity severity = Severity::None;
    // Severity by case. Closed gives none. Not open while opening or mid-reconnect gives a
    // warning, and any other not-open state a problem. Open but silent, refused or lost gives a
    // problem, and open but slow a warning.
    if (!open && s.state != LinkState::Closed)
        severity = s.state == LinkState::Opening || (s.state == LinkState::Reconnecting && s.retryInMs == 0)
                       ? Severity::Warning
                       : Severity::Problem;
    else if (open && (s.state == LinkState::Silent || s.state == LinkState::Refused || s.state == LinkState::Lost))
        severity = Severity::Problem;
    else if (open && s.state == LinkState::Slow)
        severity = Severity::Warning;
    f_->LbRysys->SetSeverity(severity);

    const ConverterLinkSettings &link = converter->Link();
    // The title names only the host or the COM number; the port is left out.
    const QString where = tcp ? QStringLiteral("%1 %2").arg(link.Secured() ? QStringLiteral("TLS") : QStringLiteral("TCP"), link.host) : QStringLiteral("COM%1").arg(link.comIndex + 1);
    QString title = QCoreApplication::translate("TForm1", "MV-3 konfigūravimas — %1").arg(where);
    if (f_->ReadOnly())
        title += QCoreApplication::translate("TForm1", " — tik skaitymas");
    f_->setWindowTitle(title);
    detail_->setText(NoticeText());
    UpdateAnswerTime();
}

// Order of precedence: a lost adapter, then silence or refusal on an open link with a known start,
// then the last answer, else "no answers yet".
void ConnectionView::UpdateAnswerTime()
{
    if (f_->Refresh->Defer(PageWork::AnswerTime))
        return;
    const Converter *converter = f_->Keitiklis;
    const LinkStatus &s = converter->Status();
    QString text;
    if (s.state == LinkState::Lost)
        text = QCoreApplication::translate("TForm1", "Adapteris dingo %1").arg(TimeOf(s.sinceMs));
    else if (converter->IsOpen() && (s.state == LinkState::Silent || s.state == LinkState::Refused) && s.sinceMs >= 0)
        text = s.state == LinkState::Refused ? QCoreApplication::translate("TForm1", "Atsakymai atmetami nuo %1").arg(TimeOf(s.sinceMs))
                                             : QCoreApplication::translate("TForm1", "Keitiklis neatsako nuo %1").arg(TimeOf(s.sinceMs));
    else if (s.lastAnswerMs >= 0)
        text = QCoreApplication::translate("TForm1", "Paskutinis atsakymas %1").arg(TimeOf(s.lastAnswerMs));
    else
        text = QCoreApplication::translate("TForm1", "Atsakymų dar nebuvo");
    f_->LbAtsakymas->setText(text);
}

void ConnectionView::ShowPages(bool pages)
{
    // When the view already shown is the target, the early return below keeps the panel from being
    // moved again.
    QWidget *target = pages ? static_cast<QWidget *>(f_->PgMain) : f_->PnNeraRysio;
    if (f_->PgStack->currentWidget() == target)
        return;
    // The link controls go with whichever view is shown.
    if (pages) {
        if (linkHome_)
            linkHome_->insertWidget(linkHomeIndex_, f_->PnRysys);
    } else {
        // Index 1 is between the notice area's two stretches.
        noticeLinkArea_->insertWidget(1, f_->PnRysys);
    }
    f_->PgStack->setCurrentWidget(target);
}

bool ConnectionView::NoLinkShown() const
{
    return f_->PgStack->currentWidget() == f_->PnNeraRysio;
}

void ConnectionView::Answered(bool)
{
    f_->MBReceived();
    // The answer's time to the second: the local time is looked up (and the text made) once a
    // second, not for every one of a burst of replies.
    const qint64 second = f_->Keitiklis->Status().lastAnswerMs / 1000;
    if (second != lastAnswerSecond_) {
        lastAnswerSecond_ = second;
        UpdateAnswerTime();
    }
}

// Compares the previous status with the current one. State changes decide which boxes and status
// lines appear. The read states, heard state and link view are redrawn every time.
void ConnectionView::StatusChanged()
{
    // Copied before was_ is overwritten, since now refers to the converter's live status.
    const LinkStatus was = was_;
    const LinkStatus &now = f_->Keitiklis->Status();
    was_ = now;
    const bool tcp = f_->Keitiklis->Link().OverSocket();
    // False when only details such as attempts, fault or retry delay changed.
    const bool changed = now.state != was.state;

    switch (now.state) {
    case LinkState::Closed:
        // "Atjungti" or another link: the pages come back, with the link controls on them.
        ShowPages(true);
        break;
    case LinkState::Waiting:
        if (tcp && changed) {
            // True tells the window the link came back from a reconnect rather than a first
            // connect.
            f_->TCP_IP_Sujungta(was.state == LinkState::Reconnecting);
        } else if (!tcp && changed && (was.state == LinkState::Lost || was.state == LinkState::Unavailable)) {
            // A box about this port, still open, has nothing more to say.
            f_->CloseMessagesAbout(QStringLiteral("lost:") + Device());
            // The trailing colon limits the match to this device's "open:<device>:<code>" keys, so
            // COM1 does not close COM10's boxes.
            f_->CloseMessagesAbout(QStringLiteral("open:") + Device() + QLatin1Char(':'));
            ShowPages(true);
            // A status line is written only after a loss or at least one failed try; a plain first
            // open says nothing here.
            if (was.attempts > 0 || was.state == LinkState::Lost) {
                // A lost or missing device reads as the adapter plugged back in; other failures
                // read as the port opened.
                if (was.state == LinkState::Lost || was.openFailure == OpenFailure::NoSuchDevice)
                    f_->ShowStatus(QCoreApplication::translate("TForm1", "Adapteris vėl prijungtas %1; skaitoma konfigūracija").arg(TimeOfDayNow()),
                                       Severity::Good);
                else
                    f_->SetWriteStatus(QCoreApplication::translate("TForm1", "Prievadas %1 atidarytas %2; skaitoma konfigūracija").arg(Device(), TimeOfDayNow()));
            }
        }
        break;
    case LinkState::Unavailable:
        // The operator's own choice is told in a box; the tries after it on the status line.
        if (changed || now.attempts <= 1)
            ShowPortError();
        break;
    case LinkState::Lost:
        // Shown as a silent converter is: the notice in place of the pages, until the port is back.
        f_->MBTimeOut();
        if (changed)
            ShowPortError();
        break;
    case LinkState::Failed:
    case LinkState::Reconnecting:
        // Failed is reported every time. Reconnecting is reported on entry or when a retry is
        // scheduled, not while an attempt is in progress.
        if (changed || now.state == LinkState::Failed || now.retryInMs > 0)
            f_->TCP_IP_Nesujungta(now.errorCode);
        break;
    case LinkState::Silent:
        f_->MBTimeOut();
        break;
    case LinkState::Refused:
        f_->MBTimeOut();
        // Told once per cause, not for every refused frame of the same kind.
        if (changed || was.fault != now.fault)
            f_->SetWriteStatus(QCoreApplication::translate("TForm1", "Atsakymai ateina, bet atmetami: %1 (%2); kiekvieną kadrą rodo ryšio žurnalas")
                                   .arg(RefusalReason(now.fault), TimeOfDayNow()),
                               true);
        break;
    case LinkState::Opening:
    case LinkState::Answering:
    case LinkState::Slow:
        break;
    }
    // What was read may belong to an earlier epoch now; the values and the clock show whether
    // the converter is heard.
    f_->ShowGroupReadStates();
    f_->ShowHeardState();
    Update();
}
