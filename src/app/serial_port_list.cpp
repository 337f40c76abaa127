// The list of serial ports present, from which the operator maps one onto the chosen COM item.

#include "app/connection_control.h"
#include "app/main_window.h"
#include "session/serial_ports.h"
#include "widgets/radio_group.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

QDialog *TForm1::SerialPortDialog()
{
    SuggestSerialDevices();
    const int comIndex = std::clamp<int>(Settings.ComIndex, 0, 3);
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("SerialPortDialog"));
    dialog->setWindowTitle(tr("Nuosekliieji prievadai"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(tr("Šiuo metu COM%1 atidaro %2.\nPasirinkite prievadą, kurį priskirti "
                                    "COM%1:")
                                     .arg(comIndex + 1)
                                     .arg(Settings.SerialDevices[size_t(comIndex)]),
                                 dialog));
    auto *list = new QListWidget(dialog);
    list->setObjectName(QStringLiteral("SerialPortList"));
    const QList<SerialPortChoice> choices = SerialPortChoices(serialByIdDirectory_);
    for (const SerialPortChoice &choice : choices) {
        QString text = choice.path;
        if (choice.path != choice.device)
            text += QStringLiteral("  (%1)").arg(choice.device);
        if (!choice.description.isEmpty())
            text += QStringLiteral("\n    ") + choice.description;
        auto *item = new QListWidgetItem(text, list);
        item->setData(Qt::UserRole, choice.path);
        if (choice.path == Settings.SerialDevices[size_t(comIndex)]
            || choice.device == Settings.SerialDevices[size_t(comIndex)])
            list->setCurrentItem(item);
    }
    if (choices.isEmpty())
        layout->addWidget(new QLabel(tr("Nuosekliųjų prievadų nerasta. Prijunkite USB–RS485 adapterį ir "
                                        "atidarykite šį sąrašą dar kartą."),
                                     dialog));
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *assign =
        buttons->addButton(tr("Priskirti COM%1").arg(comIndex + 1), QDialogButtonBox::AcceptRole);
    assign->setObjectName(QStringLiteral("AssignPort"));
    buttons->addButton(tr("Atšaukti"), QDialogButtonBox::RejectRole);
    assign->setEnabled(list->currentItem() != nullptr);
    connect(list, &QListWidget::currentItemChanged, assign,
            [assign](QListWidgetItem *current) { assign->setEnabled(current != nullptr); });
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, list, comIndex] {
        if (QListWidgetItem *item = list->currentItem()) {
            const QString path = item->data(Qt::UserRole).toString();
            dialog->accept();
            Guarded([&] { AssignSerialDevice(comIndex, path); });
        }
    });
    layout->addWidget(buttons);
    dialog->resize(560, 320);
    return dialog;
}

void TForm1::ListSerialPorts()
{
    // Window-modal but not a nested loop of ours: replies keep flowing while it is open.
    SerialPortDialog()->open();
}

void TForm1::AssignSerialDevice(int comIndex, const QString &path)
{
    if (comIndex < 0 || comIndex > 3 || path.isEmpty())
        return;
    Settings.SerialDevices[size_t(comIndex)] = path;
    QString why;
    if (!Settings.SaveSerialDevice(comIndex, &why))
        ReportSettingsNotSaved(why);
    // The item is the one in use: open the device now, as a pick of the item would.
    if (Settings.LinkType == mtRTU && comIndex == Settings.ComIndex) {
        Keitiklis->SetLink(LinkOfSettings());
        Keitiklis->Open();
    }
    Connection->Update();
}
