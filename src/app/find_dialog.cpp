/*
 * Turns the window's link and the two list fields into candidate link settings, runs them through
 * a ConverterFinder, and lists each device that answered as a table row the operator can hand back
 * with "Naudoti". The constructor builds the widgets and wires the finder: DeviceFound goes to
 * Found, Progress moves the bar, and Finished goes to Over. StartScan checks the fields, builds
 * the candidates and releases the window's serial link before starting. The flag linkReleased_ is
 * the one piece of shared state. It is set when a serial scan takes the port and cleared by
 * GiveBackLink, which calls restoreLink. "Naudoti" clears it without restoring, because the window
 * then sets up the found link itself.
 */
#include "app/find_dialog.h"

#include "core/link_texts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// "1-247,255" as numbers within low..high; nullopt when it is not such a list. An empty text is
// an empty list.
std::optional<QList<int>> NumberList(const QString &text, int low, int high, int most)
{
    QList<int> list;
    // Empty parts are skipped, so "1,,3" and a trailing comma both pass. Each part is either one
    // number or a "low-high" range.
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList ends = part.trimmed().split(u'-');
        // okB starts true so that a part with no dash passes the check below, with b taken equal
        // to a.
        bool okA = false, okB = true;
        const int a = ends.value(0).trimmed().toInt(&okA);
        const int b = ends.size() == 2 ? ends.at(1).trimmed().toInt(&okB) : a;
        // Rejects a part that is not a number, that has more than one dash ("1-2-3"), that falls
        // out of range, or that is reversed ("9-3"). A leading minus ("-5") leaves an empty first
        // end, which fails toInt. The size test counts the whole range before duplicates are
        // dropped: with most 256, "1-200,1-100" gives 200 + 100 = 300 > 256 and is refused, though
        // only 200 distinct numbers would result.
        if (!okA || !okB || ends.size() > 2 || a < low || b > high || a > b || list.size() + (b - a + 1) > most)
            return std::nullopt;
        // Duplicates are dropped and the order of first appearance is kept, so "5,1-3,2" gives 5,
        // 1, 2, 3.
        for (int v = a; v <= b; ++v) {
            if (!list.contains(v))
                list.append(v);
        }
    }
    return list;
}

QString SecondsText(qint64 ms)
{
    // Rounds up to whole seconds: 1001 ms gives "2", 999 ms gives "1" and 0 gives "0", so the time
    // shown never understates what may remain.
    return QString::number((ms + 999) / 1000);
}

} // namespace

FindDialog::FindDialog(Setup setup, QWidget *parent) : QDialog(parent), setup_(std::move(setup))
{
    setObjectName(QStringLiteral("FindConverterDialog"));
    setWindowTitle(tr("Rasti keitiklį"));
    // The dialog deletes itself once closed, so the caller can hand out the bare pointer and keep
    // no owner.
    setAttribute(Qt::WA_DeleteOnClose);
    // The finder is a child of the dialog, so it outlives the destructor body, where it is
    // cancelled.
    finder_ = new ConverterFinder(setup_.factory, this);
    const ConverterLinkSettings &link = setup_.link;
    auto *layout = new QVBoxLayout(this);
    QString what;
    switch (link.link) {
    case LinkKind::Serial:
        what = tr("%1: kiekvienas keitiklio prievado greitis su kiekvienu paritetu (8 duomenų bitai, 1 stop bitas), "
                  "adresas 254, paskui – kiti nurodyti adresai.")
                   .arg(setup_.where);
        break;
    case LinkKind::Tcp:
        what = tr("%1: kiekvienas nurodytas Modbus adresas (unit id) kiekviename nurodytame prievade.").arg(link.host);
        break;
    case LinkKind::RtuTcp:
        what = tr("%1 (RTU per TCP/IP): RTU adresas 254, paskui – kiti nurodyti, kiekviename nurodytame prievade.")
                   .arg(link.host);
        break;
    }
    what_ = new QLabel(what + QLatin1Char(' ') + tr("Siunčiami tik skaitymai; kiekvienas atsakęs įrenginys patikrinamas, ar tai MV-3."), this);
    what_->setWordWrap(true);
    layout->addWidget(what_);
    auto *form = new QFormLayout;
    addresses_ = new QLineEdit(this);
    addresses_->setObjectName(QStringLiteral("EdFindAddresses"));
    // Over Modbus TCP the list is every unit id to try, so it starts filled in and may not be
    // empty. For serial and RTU links, address 254 is always tried and the field holds only the
    // others, so it starts empty.
    addresses_->setPlaceholderText(link.Tcp() ? QString() : tr("pvz. 1-247"));
    addresses_->setText(link.Tcp() ? QStringLiteral("1-247,255") : QString());
    form->addRow(link.Tcp() ? tr("&Adresai (unit id):") : tr("&Kiti RTU adresai:"), addresses_);
    // Only socket links get a ports field. ports_ stays null for serial, and StartScan reads a
    // null field as "no ports".
    if (link.OverSocket()) {
        ports_ = new QLineEdit(QString::number(link.port), this);
        ports_->setObjectName(QStringLiteral("EdFindPorts"));
        form->addRow(tr("&Prievadai:"), ports_);
    }
    layout->addLayout(form);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("FindProgress"));
    // A range of 0..1 at 0 shows an empty bar before any scan, not a busy indicator.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    layout->addWidget(progress_);
    left_ = new QLabel(this);
    left_->setObjectName(QStringLiteral("LbFindLeft"));
    layout->addWidget(left_);
    table_ = new QTableWidget(0, 4, this);
    table_->setObjectName(QStringLiteral("FindResults"));
    table_->setHorizontalHeaderLabels({tr("Įrenginys"), tr("Gamyklinis nr."), tr("Versija"), tr("Ryšys")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_, 1);

    auto *buttons = new QDialogButtonBox(this);
    start_ = buttons->addButton(tr("&Ieškoti"), QDialogButtonBox::ActionRole);
    start_->setObjectName(QStringLiteral("BtFindStart"));
    use_ = buttons->addButton(tr("&Naudoti"), QDialogButtonBox::AcceptRole);
    use_->setObjectName(QStringLiteral("BtFindUse"));
    use_->setEnabled(false);
    cancel_ = buttons->addButton(tr("Atšaukti"), QDialogButtonBox::RejectRole);
    cancel_->setObjectName(QStringLiteral("BtFindCancel"));
    start_->setDefault(true);
    layout->addWidget(buttons);
    connect(start_, &QPushButton::clicked, this, [this] { StartScan(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &FindDialog::reject);
    connect(use_, &QPushButton::clicked, this, [this] {
        // Checked again here because cellActivated can also click the button. The row must exist,
        // hold a converter, and the scan must be over.
        const int row = table_->currentRow();
        if (row < 0 || row >= rows_.size() || !rows_.at(row).converter || finder_->Running())
            return;
        // The found settings are copied before accept(), so use() is handed a value that no longer
        // depends on rows_.
        const ConverterLinkSettings found = rows_.at(row).link;
        // The window takes the link itself: nothing to give back.
        linkReleased_ = false;
        accept();
        if (setup_.use)
            setup_.use(found);
    });
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
        const int row = table_->currentRow();
        // rows_ and the table rows share indices, because Found appends to both in the same order
        // and the table is never sorted.
        use_->setEnabled(!finder_->Running() && row >= 0 && row < rows_.size() && rows_.at(row).converter);
    });
    connect(table_, &QTableWidget::cellActivated, this, [this] {
        if (use_->isEnabled())
            use_->click();
    });
    connect(finder_, &ConverterFinder::DeviceFound, this, &FindDialog::Found);
    connect(finder_, &ConverterFinder::Progress, this, [this](int done, int total) {
        // The total is floored at 1, so the range is never 0..0, which a QProgressBar draws as a
        // busy bar.
        progress_->setRange(0, std::max(total, 1));
        progress_->setValue(done);
        ShowLeft();
    });
    connect(finder_, &ConverterFinder::Finished, this, &FindDialog::Over);
    tick_ = new QTimer(this);
    // The tick redraws the remaining time every half second, so the countdown moves even while no
    // candidate finishes.
    tick_->setInterval(500);
    connect(tick_, &QTimer::timeout, this, &FindDialog::ShowLeft);
    resize(640, 420);
}

FindDialog::~FindDialog()
{
    // Gone with the window: the port is closed with the finder, and the window's own link needs
    // nothing back.
    disconnect(finder_, nullptr, this, nullptr);
    finder_->Cancel();
}

bool FindDialog::StartScan()
{
    // Returns false while a scan runs, without touching the message line.
    if (finder_->Running())
        return false;
    const ConverterLinkSettings &link = setup_.link;
    // Unit ids may start at 0 over TCP. RTU and serial addresses start at 1. At most 256 addresses
    // and 4096 ports are accepted.
    const auto addresses = NumberList(addresses_->text(), link.Tcp() ? 0 : 1, 255, 256);
    const auto ports = ports_ ? NumberList(ports_->text(), 1, 65535, 4096) : std::optional<QList<int>>(QList<int>{});
    // Refused when either list fails to parse, when a socket link has no port, or when a TCP scan
    // has no unit id. Serial and RTU scans may run with no extra addresses, since 254 is tried
    // anyway.
    if (!addresses || !ports || (ports_ && ports->isEmpty()) || (link.Tcp() && addresses->isEmpty())) {
        left_->setText(tr("Adresai ir prievadai rašomi skaičiais ir intervalais, pvz. 1-247,255."));
        return false;
    }
    // The +1 counts address 254 on top of the listed ones. For example, "1-10" with ports
    // "502,503" gives (10 + 1) × 2 = 22 tries, which are compared with MaxFindCandidates.
    if (qsizetype(addresses->size() + 1) * std::max<qsizetype>(1, ports->size()) > MaxFindCandidates) {
        left_->setText(tr("Per daug bandymų: daugiausia %1 (adresų × prievadų).").arg(MaxFindCandidates));
        return false;
    }
    QList<FindCandidate> candidates;
    if (link.link == LinkKind::Serial) {
        candidates = SerialCandidates(link.device, *addresses);
        for (FindCandidate &c : candidates)
            c.link.comIndex = link.comIndex;
    } else {
        QList<int> units = *addresses;
        // Over RTU per TCP/IP, RtuSlaveAddress is put first unless it is already listed, so it is
        // tried before the others. A TCP scan uses the list as given.
        if (link.link == LinkKind::RtuTcp && !units.contains(RtuSlaveAddress))
            units.prepend(RtuSlaveAddress);
        candidates = SocketCandidates(link.link, {link.host}, *ports, units);
    }
    // Results of an earlier scan are cleared from rows_ and the table together, which keeps their
    // indices aligned.
    rows_.clear();
    table_->setRowCount(0);
    use_->setEnabled(false);
    start_->setEnabled(false);
    addresses_->setEnabled(false);
    if (ports_)
        ports_->setEnabled(false);
    // With the fields disabled, the focus goes to the cancel button, so Enter or Esc cancels the
    // scan under way.
    cancel_->setFocus();
    // Only a serial scan needs the window's port. The flag makes restoreLink run once for each
    // releaseLink, even across repeated scans.
    if (link.link == LinkKind::Serial && setup_.releaseLink && !linkReleased_) {
        setup_.releaseLink();
        linkReleased_ = true;
    }
    finder_->Start(candidates);
    progress_->setRange(0, std::max(1, int(candidates.size())));
    progress_->setValue(0);
    // The tick is stopped in Over.
    tick_->start();
    ShowLeft();
    return true;
}

void FindDialog::reject()
{
    // The first Esc during a scan only cancels it. The dialog stays open, and Over gives the link
    // back and reports; a second Esc closes it.
    if (finder_->Running()) {
        finder_->Cancel();
        return;
    }
    // The window's link is restored before the dialog closes, so the port is not left closed
    // behind it.
    GiveBackLink();
    QDialog::reject();
}

void FindDialog::Found(const FoundDevice &device)
{
    const int row = table_->rowCount();
    // rows_ grows before the row is inserted, so handlers that fire on the new row find its
    // device.
    rows_.append(device);
    table_->insertRow(row);
    QString kind = device.converter ? QStringLiteral("MV-3")
                   : device.exceptionCode ? tr("ne MV-3 (klaida %1)").arg(device.exceptionCode)
                                          : tr("ne MV-3");
    QString where;
    const ConverterLinkSettings &l = device.link;
    if (l.link == LinkKind::Serial)
        where = tr("%1, adresas %2").arg(SerialLineText(l.baudRate, l.parity)).arg(l.slave & 0xFF);
    else
        where = l.LinkTextWithUnit();
    const QStringList cells{kind, device.converter ? QString::number(device.factoryNumber) : QString(),
                            device.converter ? device.FirmwareText() : QString(), where};
    for (int c = 0; c < cells.size(); ++c)
        table_->setItem(row, c, new QTableWidgetItem(cells.at(c)));
    table_->resizeColumnsToContents();
    // Only the first converter found is selected, so later finds do not move the operator's
    // choice. The selection handler still keeps "Naudoti" disabled while the scan runs.
    if (device.converter && table_->currentRow() < 0)
        table_->selectRow(row);
}

void FindDialog::Over(bool cancelled)
{
    tick_->stop();
    // The link is given back before the report, whether the scan ended, failed or was cancelled.
    GiveBackLink();
    start_->setEnabled(true);
    addresses_->setEnabled(true);
    if (ports_)
        ports_->setEnabled(true);
    int converters = 0;
    for (const FoundDevice &d : rows_)
        converters += d.converter ? 1 : 0;
    // A problem the finder reports takes precedence over cancellation, and cancellation over
    // "nothing found".
    if (!finder_->Problem().isEmpty())
        left_->setText(tr("Paieška nutraukta: %1").arg(finder_->Problem()));
    else if (cancelled)
        left_->setText(tr("Paieška atšaukta; ryšys paliktas toks, koks buvo."));
    else if (converters == 0)
        left_->setText(tr("Keitiklis nerastas: išbandyta %n ryšio nustatymų.", nullptr, finder_->Total()));
    else
        left_->setText(tr("Rasta keitiklių: %1. Pasirinkite ir spauskite „Naudoti“.").arg(converters));
    const int row = table_->currentRow();
    const bool usable = row >= 0 && row < rows_.size() && rows_.at(row).converter;
    use_->setEnabled(usable);
    // When a converter is selected, Enter uses it. Otherwise, Enter starts a new scan.
    if (usable) {
        use_->setDefault(true);
        table_->setFocus();
    } else {
        start_->setDefault(true);
        start_->setFocus();
    }
}

void FindDialog::ShowLeft()
{
    // Once the scan has ended, a late tick or Progress leaves in place the message that Over
    // wrote.
    if (!finder_->Running())
        return;
    left_->setText(tr("Išbandyta %1 iš %2; liko ne daugiau kaip %3 s")
                       .arg(finder_->Done())
                       .arg(finder_->Total())
                       .arg(SecondsText(finder_->MostLeftMs())));
}

void FindDialog::GiveBackLink()
{
    if (!linkReleased_)
        return;
    // The flag is cleared before the call, so Over followed by reject restores the link only once.
    linkReleased_ = false;
    if (setup_.restoreLink)
        setup_.restoreLink();
}
